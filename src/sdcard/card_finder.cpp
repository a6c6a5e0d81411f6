/*
 * Finds the register's SD card in the drive table and reports where its files lie. ScanDrives
 * walks the occupied drives in number order, printing each root in debug mode, and accepts the
 * first whose label starts with the wanted label and whose root holds a SHARP directory.
 * LocateCard searches only when the command-file header names a label; it appends the header's
 * path to the found root and stores the result back in the header. FindCard and RunCardFindMode
 * search with the fixed label and write the root, or "0", to "cardf".
 */
#include "sdcard/card_finder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/file_names.h"
#include "core/part_file.h"
#include "core/session.h"
#include "core/text_format.h"

namespace kaskom {
namespace {

constexpr const char* kCardLabel = "SHARP";
constexpr const char* kResultFile = "cardf";

std::string RootOf(const Volume& volume) {
    std::string root = volume.MountPath;
    if (!root.ends_with('/')) root += '/';
    return root;
}

/// Card paths come from command files written for drive letters: "\" separates directories.
std::string WithSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

bool CheckSharpDirectory(Session& session, std::string_view root) {
    const std::string path = ResolveFileName(std::string(root) + kCardLabel);
    struct stat st {};
    // Any stat failure rejects the drive, but debug mode explains only a missing path (ENOENT);
    // other errors, such as a denied permission, stay silent.
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            ShowMessageIfDebug(session, Sprintf("Nenalezl jsem adresář %s.\r", path.c_str()));
        }
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        ShowMessageIfDebug(session, Sprintf("%s není adresář!.\r", path.c_str()));
        return false;
    }
    return true;
}

std::optional<FoundDrive> ScanDrives(Session& session, const DriveTable& table,
                                     std::string_view label) {
    // NextDrive returns 0 after the last occupied slot, which ends the loop. Drive numbers start
    // at 1, so number - 1 indexes the table.
    for (int number = NextDrive(table, 0); number != 0; number = NextDrive(table, number)) {
        const Volume& volume = *table[static_cast<std::size_t>(number - 1)];
        const std::string root = RootOf(volume);
        PrintStatusIfDebug(session, root, true);
        if (!volume.Label || !volume.Label->starts_with(label)) continue;
        if (!CheckSharpDirectory(session, root)) continue;
        return FoundDrive{number, root};
    }
    return std::nullopt;
}

std::optional<std::string> LocateCard(Session& session, const DriveTable& table) {
    const std::string label = session.commandFile.CardLabel;
    const std::string path = WithSlashes(session.commandFile.CardPath);
    // Without a label there is no drive search: the path goes back as written, with its
    // backslashes already turned into slashes.
    if (label.empty()) return path;  // an empty path too: no card check
    if (path.size() >= 2 && path[1] == ':') RaiseError(kErrCardDriveLetter, 1);
    const std::optional<FoundDrive> drive = ScanDrives(session, table, label);
    if (!drive) return std::nullopt;
    std::string location = drive->Root;
    // Example: root "/media/card/" and path "/DATA/x" give "/media/card/DATA/x"; the path's
    // leading slash is dropped so that it does not double the root's trailing one.
    location += path.starts_with('/') ? path.substr(1) : path;
    session.commandFile.CardPath = location;
    return location;
}

std::optional<std::string> LocateCard(Session& session) {
    const std::string& label = session.commandFile.CardLabel;
    // Without a label the search is skipped anyway, so the system's drive table is not loaded.
    if (label.empty()) return LocateCard(session, DriveTable{});
    return LocateCard(session, LoadDriveTable(session));
}

int FindCard(Session& session, const DriveTable& table) {
    const std::optional<FoundDrive> drive = ScanDrives(session, table, kCardLabel);
    // A failed search still writes the file, holding "0".
    ReplaceOwnFile(ResolveFileName(ProgramPath(session, kResultFile)),
                   (drive ? drive->Root : std::string("0")) + "\r\n");
    return drive ? drive->Number : 0;
}

int RunCardFindMode(Session& session) {
    // The old result is removed first, so a stale "cardf" does not survive when loading the table
    // or the search raises before FindCard writes it.
    DeleteFile(ProgramPath(session, kResultFile));
    return FindCard(session, LoadDriveTable(session));
}

}  // namespace kaskom
