// ResultLog and StatusFiles: the traces every command leaves for the calling program.
//
// After each command (and once more when a failure ends the run) WriteResultLog appends one
// CR LF line to the result log named by the command-file header ("error.log" before a header
// was read) and rewrites "err" (0 success, 1 failure, 2 register silent) and "error.txt"
// ("151" or "9"). The log keeps the register maker's layout up to ";", then the link (port
// number, or "C" for the SD card) and the ErrorPlace. TrimResultLog, run once before the
// first command of a job, shortens a log of 40000 bytes or more, keeping the old one as
// "log.bak". Texts pass as bytes: the log holds what the command file held.
#pragma once

#include <ctime>
#include <string>

namespace kaskom {

struct Session;

/// Size from which TrimResultLog shortens the log.
inline constexpr unsigned long kResultLogLimit = 40000;

/// Appends the log line of the current command and ErrorCode, then (unless a successful
/// KeepConnection command) rewrites the status files. A log that cannot be opened or written
/// is reported only when Debug or WindowShown asks for it; the status files are written
/// all the same (and may raise as WriteStatusFiles does).
void WriteResultLog(Session& session);

/// The log line for the link of the current command file at `when`; empty when the header
/// selected no link (network, USB).
std::string FormatResultLogLine(const Session& session, const std::tm& when);

/// Rewrites "err" and "error.txt" for session.settings.ErrorCode, each through a temporary
/// file renamed into place. A file that cannot be created stays as it was; one whose bytes
/// cannot be written (a full disk) raises 26/4 and stays as it was.
void WriteStatusFiles(Session& session);

/// Drops the first 500 lines of a log of 40000 bytes or more (keeping at most 1999 after
/// them); the old log becomes "log.bak". Raises 57/2 on a line over 1024 bytes, 31/8 when
/// more lines follow, 61/2 and 61/3 when a rename fails.
void TrimResultLog(Session& session);

}  // namespace kaskom
