// Finding the register's SD card among the drives of the drive table (sdcard/volumes.h).
//
// A card is a drive whose volume label starts with the wanted label (case-sensitive) and
// whose root holds a directory named SHARP (any letter case). Drives are tried from A
// upwards; the first that qualifies wins. A drive's root is its mount path followed by "/".
// LocateCard serves the SD-card link before its first command; FindCard and
// RunCardFindMode serve the single-action mode /cardfind (/hledejkartu), which reports the
// drive in the file "cardf" and as its exit code (A = 1 ... Z = 26, 0 when none).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdcard/volumes.h"

namespace kaskom {

struct Session;

/// A drive that the scan accepted.
struct FoundDrive {
    int Number = 0;    ///< 1 (A) to 26 (Z)
    std::string Root;  ///< mount path with a trailing "/"
};

/// True when `root` + "SHARP" exists and is a directory. Debug mode shows why not.
bool CheckSharpDirectory(Session& session, std::string_view root);

/// The first drive whose label starts with `label` and which holds a SHARP directory.
std::optional<FoundDrive> ScanDrives(Session& session, const DriveTable& table,
                                     std::string_view label);

/// Where the card files of the current SD-card command file lie, from the card label and
/// path of its header:
///   neither given       -> an empty text: no card check, the program directory is used;
///   only a path         -> the path as written (no search);
///   label and path      -> the found drive's root followed by the path (a leading "/" is
///                          dropped); the location is also stored as the header's CardPath.
/// Backslashes in the path count as "/". A path that starts with a drive letter and ":"
/// together with a label raises 202/1: with a label the path is relative to the card root.
/// Nothing when no drive qualifies.
std::optional<std::string> LocateCard(Session& session, const DriveTable& table);
/// The same with the drive table of the system (or KASKOM_DRIVES).
std::optional<std::string> LocateCard(Session& session);

/// Searches a card labelled SHARP..., writes "cardf" (the root, or "0", then CR LF; replaced
/// whole as ReplaceOwnFile does: 30/1, 26/4) and
/// returns the drive number, 0 when none was found.
int FindCard(Session& session, const DriveTable& table);

/// The single-action mode /cardfind: deletes "cardf", runs FindCard on the system's drive
/// table and returns the drive number as the exit code.
int RunCardFindMode(Session& session);

}  // namespace kaskom
