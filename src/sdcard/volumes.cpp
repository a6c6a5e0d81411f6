/*
 * Builds the drive table of lettered volumes that the card search walks. It comes either from the
 * drive-table environment variable or from the system. For the system table, /proc/self/mountinfo
 * is parsed and the mounts of a filesystem root that are not optical discs are kept. Each kept
 * mount is matched to a label link in /dev/disk/by-label, by device number or by the canonical
 * path of its source. The matched mounts are sorted by mount path and take slots from A onwards, a
 * device mounted twice taking one slot. NextDrive and DriveLetter turn slot numbers into iteration
 * and letters.
 */
#include "sdcard/volumes.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "blocks/hex.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/file_system.h"
#include "core/program_file.h"
#include "core/session.h"

namespace kaskom {
namespace {

constexpr const char* kMountInfo = "/proc/self/mountinfo";
constexpr const char* kByLabelDir = "/dev/disk/by-label";

/// A label link: the label it is named after and the block device it points to.
struct LabelLink {
    std::string label;
    std::string device;  ///< canonical path of the device node
    dev_t number = 0;    ///< its device number
};

/// One line of mountinfo, the fields KASKOM needs.
struct Mount {
    dev_t number = 0;
    std::string root;
    std::string mountPath;
    std::string fsType;
    std::string source;
};

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // When no separator is left, end is npos and substr takes the rest of the text. Empty text
        // therefore gives one empty part, and "a;;b" gives an empty middle part.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

/// mountinfo writes space, tab, newline and backslash as a backslash and three octal digits.
std::string DecodeOctalEscapes(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto isOctal = [&](std::size_t k) {
            return k < text.size() && text[k] >= '0' && text[k] <= '7';
        };
        if (text[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            // Example: "\040" gives 4*8 + 0 = 32, a space; i then skips the three digits.
            out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                            (text[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

/// udev names label links with unsafe bytes written as "\xHH".
std::string DecodeHexEscapes(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The check i + 3 < size makes sure both hex digits exist. Example: "\x2f" becomes '/'.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            IsHexDigit(text[i + 2]) && IsHexDigit(text[i + 3])) {
            out.push_back(
                static_cast<char>(HexDigitValue(text[i + 2]) * 16 + HexDigitValue(text[i + 3])));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string CanonicalPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    // A failed realpath, such as on a dangling link, gives an empty path, which later counts as no
    // device.
    return resolved ? std::string(resolved.get()) : std::string();
}

std::optional<Mount> ParseMountLine(std::string_view line) {
    const std::vector<std::string_view> fields = Split(line, ' ');
    const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
    // The fields before the "-" separator hold at least the IDs, major:minor, root, mount point
    // and options. Because optional fields may come between them and the separator, the dash is
    // searched for rather than counted. After the dash come the filesystem type and the source.
    if (fields.size() < 6 || dash == fields.end() || fields.end() - dash < 3) return std::nullopt;
    const std::vector<std::string_view> numbers = Split(fields[2], ':');
    if (numbers.size() != 2) return std::nullopt;
    Mount mount;
    const unsigned major =
        static_cast<unsigned>(std::strtoul(std::string(numbers[0]).c_str(), nullptr, 10));
    const unsigned minor =
        static_cast<unsigned>(std::strtoul(std::string(numbers[1]).c_str(), nullptr, 10));
    // The result is built with makedev so that it compares directly with st_rdev of a label link's
    // device node.
    mount.number = makedev(major, minor);
    mount.root = DecodeOctalEscapes(fields[3]);
    mount.mountPath = DecodeOctalEscapes(fields[4]);
    mount.fsType = std::string(dash[1]);
    mount.source = DecodeOctalEscapes(dash[2]);
    return mount;
}

std::vector<LabelLink> ReadLabelLinks(const std::string& byLabelDir) {
    std::vector<LabelLink> links;
    std::vector<std::string> names;
    ListDirectory(byLabelDir, names);
    for (const std::string& name : names) {
        LabelLink link;
        link.label = DecodeHexEscapes(name);
        link.device = CanonicalPath(byLabelDir + "/" + name);
        struct stat st {};
        if (!link.device.empty() && ::stat(link.device.c_str(), &st) == 0) {
            // Only block devices get a number. The others keep 0, which LinkOfMount never matches
            // by number.
            link.number = S_ISBLK(st.st_mode) ? st.st_rdev : 0;
        }
        links.push_back(std::move(link));
    }
    return links;
}

const LabelLink* LinkOfMount(const std::vector<LabelLink>& links, const Mount& mount) {
    // Only sources that are paths are resolved. A source such as "tmpfs" can match by device
    // number alone.
    const std::string source = mount.source.starts_with('/') ? CanonicalPath(mount.source) : "";
    for (const LabelLink& link : links) {
        // The first matching link wins, in the order the directory listing gave.
        if (link.number != 0 && link.number == mount.number) return &link;
        if (!source.empty() && source == link.device) return &link;
    }
    return nullptr;
}

bool IsOpticalDisc(std::string_view fsType) {
    return fsType == "iso9660" || fsType == "udf";
}

}  // namespace

DriveTable ParseDriveTable(std::string_view text) {
    DriveTable table;
    for (const std::string_view entry : Split(text, ';')) {
        // Entries look like "X=path" or "X=path:label". Example: "e=/media/card:SHARP01" fills
        // slot E (index 4) with path "/media/card" and label "SHARP01".
        if (entry.size() < 3 || entry[1] != '=') continue;
        // Clearing bit 0x20 turns a lower-case letter into upper case, so 'e' and 'E' name the
        // same slot.
        const char letter = static_cast<char>(entry[0] & ~0x20);
        if (letter < 'A' || letter > 'Z') continue;
        std::optional<Volume>& slot = table[static_cast<std::size_t>(letter - 'A')];
        // When a letter repeats, its first entry is kept.
        if (slot) continue;
        const std::string_view rest = entry.substr(2);
        // The label follows the last colon, so a path may contain colons itself. "X=/p:" gives no
        // label, and "X=:L" leaves the path empty and is skipped below.
        const std::size_t colon = rest.rfind(':');
        Volume volume;
        volume.MountPath = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos && colon + 1 < rest.size()) {
            volume.Label = std::string(rest.substr(colon + 1));
        }
        if (volume.MountPath.empty()) continue;
        slot = std::move(volume);
    }
    return table;
}

DriveTable MountedVolumes(std::string_view mountinfo, const std::string& byLabelDir) {
    const std::vector<LabelLink> links = ReadLabelLinks(byLabelDir);
    std::vector<std::pair<Mount, const LabelLink*>> labelled;
    for (const std::string_view line : Split(mountinfo, '\n')) {
        const std::optional<Mount> mount = ParseMountLine(line);
        // Bind mounts of subdirectories (root other than "/") and optical discs never get a drive.
        if (!mount || mount->root != "/" || IsOpticalDisc(mount->fsType)) continue;
        if (const LabelLink* link = LinkOfMount(links, *mount)) {
            labelled.emplace_back(*mount, link);
        }
    }
    // The stable sort keeps the mountinfo order among equal paths. Example: "/media/a" gets A
    // before "/mnt/b" gets B.
    std::stable_sort(labelled.begin(), labelled.end(), [](const auto& a, const auto& b) {
        return a.first.mountPath < b.first.mountPath;
    });
    DriveTable table;
    std::vector<const LabelLink*> devicesTaken;  // a device mounted twice counts once
    std::size_t next = 0;
    for (const auto& [mount, link] : labelled) {
        // Mounts beyond the table's slots are dropped.
        if (next == table.size()) break;
        if (std::find(devicesTaken.begin(), devicesTaken.end(), link) != devicesTaken.end()) {
            continue;
        }
        devicesTaken.push_back(link);
        table[next++] = Volume{mount.mountPath, link->label};
    }
    return table;
}

DriveTable LoadDriveTable(Session& session) {
    // A set variable replaces the system scan entirely; an empty value gives an empty table.
    if (const char* text = std::getenv(kDriveTableVariable)) return ParseDriveTable(text);
    ProgramFile mounts = OpenProgramFile(session, kMountInfo, 'R', true);
    // Unreadable mountinfo gives an empty table, so the search finds no drive instead of raising.
    if (!mounts) return {};
    return MountedVolumes(mounts.ReadRest(), kByLabelDir);
}

int NextDrive(const DriveTable& table, int start) {
    // A start of 0 begins at slot 1. The result is the next occupied number above start, or 0 when
    // none is left.
    if (start < 0 || start > 30) RaiseError(kErrInternalFunction, 3234);
    for (int number = start + 1; number <= static_cast<int>(table.size()); ++number) {
        if (table[static_cast<std::size_t>(number - 1)]) return number;
    }
    return 0;
}

char DriveLetter(int number) {
    if (number > 26) RaiseError(kErrInternalFunction, 3235);
    if (number < 0) RaiseError(kErrInternalFunction, 3236);
    // 64 is the ASCII code just below 'A', so 1 gives 'A' and 26 gives 'Z'.
    return static_cast<char>(number + 64);
}

}  // namespace kaskom
