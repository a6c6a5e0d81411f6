// The drive table: mounted volumes standing in for the drive letters A to Z.
//
// The register's SD card reaches the PC as a mounted volume with a label. KASKOM numbers the
// volumes like drive letters so that a search can report "drive 5" (E) as an exit code:
// every mounted volume with a label, taken once per device and only where its root is
// mounted, is sorted by mount path (byte order) and gets the next letter from A; volumes
// beyond the 26th are not visible. Optical discs (iso9660, udf) are left out, as CD-ROM
// drives are not searched. The environment variable KASKOM_DRIVES replaces the whole table:
//
//     KASKOM_DRIVES="E=/media/card:SHARP1;F=/mnt/other:DATA;G=/mnt/nolabel"
//
// Entries are separated by ";"; each is a letter (either case), "=", the mount path and,
// after the last ":", the volume label (no ":" or an empty label: a volume without label).
// Set but empty, it means "no drives at all". Entries that do not follow this form are
// skipped; the first entry for a letter wins.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kaskom {

struct Session;

/// One entry of the drive table.
struct Volume {
    std::string MountPath;             ///< where the volume's root is mounted
    std::optional<std::string> Label;  ///< the volume label; none when it cannot be read
};

/// Index 0 is drive A (number 1), index 25 drive Z (number 26).
using DriveTable = std::array<std::optional<Volume>, 26>;

/// Name of the environment variable that replaces the table.
inline constexpr const char* kDriveTableVariable = "KASKOM_DRIVES";

/// The table as KASKOM_DRIVES describes it.
DriveTable ParseDriveTable(std::string_view text);

/// The table of the system: `mountinfo` is the text of /proc/self/mountinfo, `byLabelDir`
/// the directory of label links (/dev/disk/by-label), each link named after its label.
DriveTable MountedVolumes(std::string_view mountinfo, const std::string& byLabelDir);

/// KASKOM_DRIVES when set, otherwise the mounted volumes of this system.
DriveTable LoadDriveTable(Session& session);

/// The lowest drive number above `start` that exists in the table, 0 when there is none.
/// `start` is the previous number, 0 for the first call; outside 0..30 raises 100/3234.
int NextDrive(const DriveTable& table, int start);

/// The letter of a drive number (number + 64). Above 26 raises 100/3235, negative 100/3236.
char DriveLetter(int number);

}  // namespace kaskom
