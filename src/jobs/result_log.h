// ResultLog and StatusFiles: the traces every command leaves for the calling program.
//
// After each command (and once more when a failure ends the run) WriteResultLog appends one
// CR LF line to the result log named by the command-file header ("error.log" before a header
// was read) and rewrites "err" (0 success, 1 failure, 2 register silent) and "error.txt"
// ("151" or "9"). The log keeps the register maker's layout up to ";", then the link (port
// number, or "C" for the SD card) and the ErrorPlace. TrimResultLog, run once before the
// first command of a job, shortens a log of 40000 bytes or more, keeping the old one as
// "log.bak". Texts pass as bytes: the log holds what the command file held.
//
// A caller trusts three things, and each tells the truth on a full disk or in a shared
// directory:
// - A log line is appended whole or not at all (AppendWhole in core/file_system.h: one
//   write, cut back on a short write), so no line is ever torn or glued to the next.
// - The status files are written last, each replaced whole. One that cannot be written is
//   written in place when the directory refuses the replacement (another user's file in a
//   sticky directory) or else removed, so that no earlier outcome survives a failed write.
// - After a command, a log or status file that cannot be written raises (below): the run
//   ends with a non-zero code instead of a success nobody can see. The error end then logs
//   the failure of a status file under the file's name in the command column
//   ("...,26,000001,err;1,0031"), so the command keeps its one line and nothing contradicts it.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kaskom {

struct Session;

/// Size from which TrimResultLog shortens the log.
inline constexpr unsigned long kResultLogLimit = 40000;

/// Places of the log's and the status files' failures: 30/30 the log cannot be opened for
/// appending (a directory, no permission), 26/30 its line cannot be stored whole (a full
/// disk), 26/31 "err" and 26/32 "error.txt" cannot be written.
inline constexpr std::uint32_t kLogPlace = 30;
inline constexpr std::uint32_t kErrFilePlace = 31;
inline constexpr std::uint32_t kErrorTextPlace = 32;

/// True for the failure of a status file (26/31, 26/32).
bool IsStatusFileFailure(std::uint32_t code, std::uint32_t place);

/// Appends the log line of the current command and ErrorCode, then (unless a successful
/// KeepConnection command) rewrites the status files. A log that cannot take the line raises
/// 30/30 or 26/30 (shown first, as "Nepodarilo se otevrit logovy soubor." or "\nNepodarilo
/// se zapsat do logoveho souboru.", when Debug or a window asks for it) and leaves the status
/// files to the error end; a status file that cannot be written raises 26/31 or 26/32 (the
/// file then holds the new content, written in place, or is gone).
void WriteResultLog(Session& session);

/// The log line for the link of the current command file at `when`; empty when the header
/// selected no link (network, USB). `commandColumn` stands in for the command's text when
/// given.
std::string FormatResultLogLine(const Session& session, const std::tm& when,
                                std::optional<std::string_view> commandColumn = std::nullopt);

/// The outcome of appending one log line.
struct LogAppend {
    bool written = true;  ///< appended, or nothing to write (no link selected)
    bool opened = true;   ///< false when the log could not be opened at all
    int error = 0;        ///< errno of the failure
    std::string path;     ///< the log's path
};

/// Appends the line of the current ErrorCode (`commandColumn` in place of the command's
/// text when given), whole or not at all. Never raises; shows the log's messages as
/// WriteResultLog does.
LogAppend AppendResultLogLine(Session& session,
                              std::optional<std::string_view> commandColumn = std::nullopt);

/// A status file that could not be written.
struct StatusFileFailure {
    std::string path;       ///< the file
    std::uint32_t place;    ///< kErrFilePlace or kErrorTextPlace
    int error;              ///< errno of the failed write
    bool oldGone;           ///< no earlier content is left under the name
    std::string ownerNote;  ///< who owns the entry that stayed (empty when gone)
};

/// Rewrites "err" and "error.txt" for session.settings.ErrorCode (both are tried, each
/// replaced whole; see above for one that cannot be). Never raises; returns the first
/// failure.
std::optional<StatusFileFailure> TryWriteStatusFiles(Session& session);

/// As TryWriteStatusFiles, raising 26/31 or 26/32 for a failure.
void WriteStatusFiles(Session& session);

/// Raises the failure of a status file (26/31 or 26/32, naming the file).
[[noreturn]] void RaiseStatusFileFailure(const StatusFileFailure& failure);

/// Drops the first 500 lines of a log of 40000 bytes or more (keeping at most 1999 after
/// them); the old log becomes "log.bak". Both are replaced whole, so the log exists at every
/// moment. Raises 57/2 on a line over 1024 bytes, 31/8 when more lines follow, 61/2 when
/// "log.bak" and 61/3 when the log cannot be replaced.
void TrimResultLog(Session& session);

}  // namespace kaskom
