// The command line: the command file to run and the options that switch behaviour.
//
// kaskom [options] [command-file] [options]. An argument is an option when it starts with
// "/" and holds no other "/"; each option of the system's table that occurs as a substring
// of such an argument takes effect, in the table's order (so "/window-" also contains
// "/window" and, tested later, wins; "/dd" also switches Debug on). Options are
// case-sensitive; unknown ones are ignored. The command file is the last other argument,
// of which only the name after its last "/" counts: command files always live in the
// program directory (core/program_directory.h).
//
// Arguments that start with "-" are the Linux options, read as GNU getopt_long reads them
// (core/long_options.h: "-hV", "--vers", "--directory DIR", "-CDIR", anywhere on the line):
// -h/--help, -V/--version, --ports, -C DIR/--directory=DIR, --verify-journal FILE...,
// --status [DIR...] with --json; "--" makes every later argument a plain one. The table
// modes (--export, --import, --plu-sales and their --excel, --from, --to; app/table_modes.h)
// are read before this from the same table of options, so that a shortened option means the
// same on every command line; here they are errors. Any other
// argument that starts with "-" is an error (UsageError: the caller prints `error` and the
// usage on standard error and ends with exit code 2, having written nothing), and so is a
// -C DIR or a KASKOM_DIR that names no directory.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/long_options.h"

namespace kaskom {

struct Session;

enum class CommandLineAction {
    Run,            ///< go on with the start-up
    Help,           ///< "--help": print the usage, exit 0
    Version,        ///< "--version": print the version, exit 0
    Ports,          ///< "--ports": list the serial ports (ProgramDir is set), exit 0
    Exit,           ///< end at once with `exitCode` (501, 502)
    UsageError,     ///< unknown option or missing value: `error`, the usage, exit 2
    VerifyJournal,  ///< "--verify-journal FILE...": check the journal files in `operands`
    Status,         ///< "--status [DIR...]": the last runs of the directories in `operands`
};

struct CommandLineOutcome {
    CommandLineAction action = CommandLineAction::Run;
    int exitCode = 0;
    std::string error;  ///< UsageError: the line to print, e.g. "unrecognized option '--foo'"
    /// VerifyJournal: the journal files. Status: the directories (the program directory
    /// when none was named).
    std::vector<std::string> operands;
    bool json = false;  ///< Status: "--json", the table as JSON
};

/// The ids of LinuxOptions().
enum class LinuxOption {
    Help = 1,
    Version,
    Ports,
    Directory,
    VerifyJournal,
    Status,
    Json,
    Export,
    Import,
    PluSales,
    Excel,
    From,
    To,
};

/// Every "-" option of kaskom, the table modes' among them: one table, as getopt_long reads
/// a program's options from one ("--p" is ambiguous: --ports, --plu-sales).
std::span<const LongOption> LinuxOptions();

/// Exit code of a command line the program does not understand.
inline constexpr int kUsageExitCode = 2;

/// Longest command line accepted (program name and arguments joined by single spaces).
inline constexpr std::size_t kMaxCommandLine = 1023;

/// Fills the command-line fields of session.settings from argv (args[0] is the program).
/// A too long line shows "Prilis dlouhy prikazovy radek." and gives Exit 501; a line of
/// nothing but options (no program name either) gives Exit 502.
CommandLineOutcome ParseCommandLine(Session& session, std::span<const std::string> args);

/// Why the directory -C names (`named`), or else KASKOM_DIR, cannot be the program
/// directory ("-C DIR: not a directory"), or nothing when it can or neither names one: a run
/// must not write somewhere else.
std::optional<std::string> DirectoryProblem(const std::optional<std::string>& named);

/// The usage text printed by --help and in windowed mode without a window; `program` is the
/// name it shows ("kaskom", "kaskom-gui").
std::string UsageText(std::string_view program = "kaskom");

/// Prints "kaskom: ERROR" and the usage on standard error (`program` names the program in
/// both); returns kUsageExitCode.
int ReportUsageError(const CommandLineOutcome& outcome, std::string_view program = "kaskom");

}  // namespace kaskom
