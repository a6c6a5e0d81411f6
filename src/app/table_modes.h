// The table modes of the command line: data files as tables and PLU sales, without a window.
//
//   kaskom [-C DIR] --export [--json] [--excel] FILE.dat     table to standard output
//   kaskom [-C DIR] --import TABLE FILE.dat                  TABLE .csv, .json or - (CSV)
//   kaskom [-C DIR] --plu-sales [--from TIME] [--to TIME] [--json] JOURNAL.txt...
//
// The options are spelled as on any kaskom command line (core/command_line.h reads them from
// the same table, as GNU getopt_long does): shortened to any unambiguous prefix ("--exp",
// "--js"), "--import=TABLE" or "--import TABLE", in any order among the files, "--" ending
// them. An option these modes do not know, or one given wrongly, is reported as the normal
// command line reports it: the error and the usage on standard error, exit code 2.
//
// Relative paths are taken from the current directory, or from DIR when -C names one (as
// git -C and make -C do). The program directory (-C, KASKOM_DIR, the program's own; see
// core/program_directory.h) holds the column names file (tables/column_names.h), and for
// --plu-sales "P_PLU.DAT", "S_PLU.DAT" and "X_PLU.DAT"; --import and --plu-sales hold the
// directory's lock while they write.
//
// Exit codes: 0 done; 1 an import found faults (each reported as "TABLE:ROW: column NAME:
// reason", FILE.dat left as it was); 2 a file that cannot be read, a missing or faulty
// ".fds", a data file that does not fit its description, a faulty names file, or a command
// line these modes do not understand.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace kaskom {

/// Runs the table mode `args` (args[0] is the program) asks for and returns its exit code;
/// nothing when the arguments name no table mode. Tables go to `outFd`, messages to `err`.
std::optional<int> RunTableMode(std::span<const std::string> args, int outFd, std::FILE* err);

/// The period key (YYYYMMDDhhmm, as the journal's receipts carry) of an ISO 8601 date
/// ("2026-12-05") or date and time ("2026-12-05T09:07", also with a blank for the "T" and
/// with seconds, which the journal does not keep). A date alone is its first minute, or
/// with `endOfDay` its last. Nothing for any other text or an impossible date.
std::optional<std::string> IsoPeriodKey(std::string_view text, bool endOfDay);

}  // namespace kaskom
