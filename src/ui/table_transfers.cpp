/*
 * Builds and runs the command files behind the table window's transfers to and from the register.
 * Each command text is a header line plus one command line naming the data. The header is the
 * first line of fdsu.cmx in the program directory when it is readable, or else the first line of
 * the built-in fdsu.cmx. Run writes the text whole into its command file, runs it with
 * RunBuiltInCommandFile, and maps result 0 to Done, 1 to Stopped and anything else to Failed.
 * TableTransferName decides whether a file can be named in such a command.
 */
#include "ui/table_transfers.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/builtin_command_files.h"
#include "core/file_system.h"
#include "core/session.h"
#include "jobs/replace_file.h"
#include "jobs/transfer.h"

namespace kaskom {
namespace {

/// Longest data name of a command line.
constexpr std::size_t kLongestDataName = 260;
/// The most of "fdsu.cmx" read for its header line.
constexpr std::size_t kLongestHeader = 2048;

// An empty program directory setting means the current directory.
std::string ProgramDirectory(const Session& session) {
    return session.settings.ProgramDir.empty() ? std::string(".") : session.settings.ProgramDir;
}

std::string BuiltInHeader() {
    for (const BuiltInFile& file : BuiltInCommandFiles()) {
        // The header is the built-in file's first line, newline included. If no built-in fdsu.cmx
        // is listed, the fixed line below is used.
        if (file.name == "fdsu.cmx")
            return std::string(file.text.substr(0, file.text.find('\n') + 1));
    }
    return "000001,1,7,1,era\r\n";
}

TableTransferOutcome Run(Session& session, std::string_view commandFile, const std::string& text) {
    // The whole command file is replaced before the run, so no earlier transfer's command lines
    // are left in it.
    ReplaceFileWhole(ProgramPath(session, commandFile), text);
    switch (RunBuiltInCommandFile(session, commandFile, kTableTransferTimeout)) {
        case 0:
            return TableTransferOutcome::Done;
        case 1:
            return TableTransferOutcome::Stopped;
        default:
            return TableTransferOutcome::Failed;
    }
}

}  // namespace

std::string TableTransferName(std::string_view programDir, std::string_view path) {
    namespace fs = std::filesystem;
    std::error_code error;
    // weakly_canonical resolves ".." and links in the parts that exist, so "/dir/../dir/P_PLU.dat"
    // still matches /dir. A failure gives an empty name.
    const fs::path file = fs::weakly_canonical(fs::path(path), error);
    if (error) return {};
    const fs::path dir = fs::weakly_canonical(
        fs::path(programDir.empty() ? std::string_view(".") : programDir), error);
    // Only a file directly in the program directory qualifies, not one in a subdirectory.
    if (error || file.parent_path() != dir) return {};
    std::string name = file.filename().string();
    // At least one character must come before ".dat".
    if (name.size() < 5) return {};
    std::string extension = name.substr(name.size() - 4);
    // Only the extension is lowered, so "P_PLU.DAT" is accepted and its name keeps its case.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".dat") return {};
    name.resize(name.size() - 4);
    // For example, "P_PLU.dat" gives "P_PLU", while "a.b.dat" or a name with ';' or ',' gives
    // empty.
    const bool nameable = name.find_first_of(".;,/\r\n") == std::string::npos &&
                          name.find("xxxx") == std::string::npos && name.size() <= kLongestDataName;
    return nameable ? name : std::string();
}

std::string TableCommandHeader(Session& session) {
    const std::optional<std::string> found =
        FindNameIgnoringCase(ProgramDirectory(session), "fdsu.cmx");
    if (!found) return BuiltInHeader();
    std::ifstream file(ProgramPath(session, *found), std::ios::binary);
    // At most kLongestHeader bytes are read, and gcount trims the buffer to what arrived. If no
    // newline shows up within them, the built-in header is used.
    std::string text(kLongestHeader, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    const std::size_t end = text.find('\n');
    if (end == std::string::npos) return BuiltInHeader();
    return text.substr(0, end + 1);
}

TableTransferOutcome ReadTableFromRegister(Session& session, std::string_view name,
                                           std::string_view fileCode) {
    // For example, code "11" and name "P_PLU" give the header followed by "/20-00/11/;P_PLU\r\n".
    const std::string text = TableCommandHeader(session) + "/20-00/" + std::string(fileCode) +
                             "/;" + std::string(name) + "\r\n";
    return Run(session, kTableReadCommandFile, text);
}

TableTransferOutcome SendTableToRegister(Session& session, std::string_view name) {
    // For example, name "P_PLU" gives the header followed by "/10-00/;P_PLU\r\n".
    const std::string text = TableCommandHeader(session) + "/10-00/;" + std::string(name) + "\r\n";
    return Run(session, kTableSendCommandFile, text);
}

}  // namespace kaskom
