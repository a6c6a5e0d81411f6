// "kaskom --status [--json] [DIR...]": one table of the last run in each program directory.
//
// For a person who runs nightly jobs for several registers: each directory's last run (its
// time, the command file, the outcome with the error's text) and the age of the last good
// run of each command file there, from the logs and status files (app/run_status.h). The
// directories are only read: their locks are not taken, so a run going on is not waited for.
// With --json the same as one JSON object for a monitoring system. Exit 0 when every last
// run succeeded, 1 otherwise (a failure, a register that did not answer, a directory never
// run, without status files or unreadable).
#pragma once

#include <array>
#include <cstdio>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_status.h"

namespace kaskom {

/// The table's columns, in order, as its heading line names them.
inline constexpr std::array<std::string_view, 5> kStatusColumns = {
    "DIRECTORY", "LAST RUN", "COMMAND FILE", "LAST GOOD RUN", "OUTCOME"};

/// One directory's cells in the order of kStatusColumns, as the table prints them (the
/// window shows the same cells).
using StatusRow = std::array<std::string, kStatusColumns.size()>;
StatusRow StatusRowOf(const DirectoryStatus& status, std::time_t now);

/// True when the directory's last run is known not to have succeeded (a failure, a register
/// that did not answer, a directory that cannot be read); never run is no failure.
bool LastRunFailed(const DirectoryStatus& status);

/// The table: a heading line, then one line per directory.
std::string StatusTable(std::span<const DirectoryStatus> directories, std::time_t now);

/// The same as JSON (UTF-8; bytes that are not UTF-8 become U+FFFD), ending in a line end.
std::string StatusJson(std::span<const DirectoryStatus> directories, std::time_t now);

/// 0 when every directory's last run succeeded, 1 otherwise.
int StatusExitCode(std::span<const DirectoryStatus> directories);

/// "1 h 20 min", "2 d 3 h", "4 min": how long ago `seconds` was.
std::string AgeText(std::time_t seconds);

/// The command: reads `directories`, prints the table (or JSON) to `out`; the exit code.
int RunStatusCommand(std::span<const std::string> directories, bool json, std::FILE* out,
                     std::FILE* err);

}  // namespace kaskom
