/*
 * Reads the command line in two passes. TakeDashOptions first takes out the arguments that start
 * with "-", through ParseLongOptions and kLinuxOptions, and settles Help, Version, a usage error
 * or one of the modes Ports, VerifyJournal and Status. Only a plain run goes on to the slash
 * options. For that run, ParseCommandLine measures the remaining arguments (dash.rest) against
 * kMaxCommandLine, resets the settings with SetCommandLineDefaults, and applies each rule of
 * kOptions whose text occurs in an option argument. The last other argument becomes the command
 * file, reduced by CommandFileNameOf, while ModeOutcome turns a mode run into its operands.
 */
#include "core/command_line.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "core/ascii_case.h"
#include "core/long_options.h"
#include "core/program_directory.h"
#include "core/session.h"

namespace kaskom {
namespace {

// Pairs an option text, matched as a substring of an argument, with the change it makes to the
// settings; the captureless lambdas of kOptions convert to this function pointer.
struct OptionRule {
    std::string_view text;
    void (*apply)(Settings&);
};

// Tested in this order; a later match overrides an earlier one.
constexpr std::array kOptions = {
    OptionRule{"/dd", [](Settings& s) { s.RawDebug = s.Given.RawDebug = true; }},
    OptionRule{"/d",
               [](Settings& s) {
                   // This rule also matches "/dd", "/d-" and any other option that begins with
                   // "/d", since the test is a substring test.
                   s.Debug = true;
                   s.Given.Debug = true;
               }},
    OptionRule{"/d-",
               [](Settings& s) {
                   // Tested after "/d", which "/d-" also contains, so this rule switches Debug
                   // back off; Given.Debug is set by both forms alike.
                   s.Debug = false;
                   s.Given.Debug = true;
               }},
    OptionRule{"/window", [](Settings& s) { s.WindowShown = s.Given.WindowShown = true; }},
    OptionRule{"/window-",
               [](Settings& s) {
                   s.WindowShown = false;
                   s.Given.WindowShown = true;
               }},
    OptionRule{"/quiet", [](Settings& s) { s.Quiet = s.Given.Quiet = true; }},
    OptionRule{"/quiet-",
               [](Settings& s) {
                   s.Quiet = false;
                   s.Given.Quiet = true;
               }},
    OptionRule{"/nokomun", [](Settings& s) { s.NoComm = s.Given.NoComm = true; }},
    OptionRule{"/nokomun-",
               [](Settings& s) {
                   s.NoComm = false;
                   s.Given.NoComm = true;
               }},
    OptionRule{"/nodtr", [](Settings& s) { s.NoDtr = true; }},
    OptionRule{"/nodtr-", [](Settings& s) { s.NoDtr = false; }},
    OptionRule{"/konverze", [](Settings& s) { s.CharConversion = s.Given.CharConversion = true; }},
    OptionRule{"/konverze-",
               [](Settings& s) {
                   s.CharConversion = false;
                   s.Given.CharConversion = true;
               }},
    OptionRule{"/mess", [](Settings& s) { s.ReportResult = s.Given.ReportResult = true; }},
    OptionRule{"/mess-",
               [](Settings& s) {
                   s.ReportResult = false;
                   s.Given.ReportResult = true;
               }},
    OptionRule{"/time", [](Settings& s) { s.TimeMode = s.RunCommandFile = true; }},
    OptionRule{"/firmware", [](Settings& s) { s.FirmwareMode = s.RunCommandFile = true; }},
    OptionRule{"/find", [](Settings& s) { s.FindMode = true; }},
    OptionRule{"/hledejkartu", [](Settings& s) { s.CardFindMode = true; }},
    OptionRule{"/cardfind",
               [](Settings& s) {
                   // /cardfind is tested after /window, so it turns the window off even when
                   // "/window" is also on the line; ParseCommandLine can still turn it back on
                   // when no command file is named.
                   s.CardFindMode = s.RunCommandFile = true;
                   s.WindowShown = false;
               }},
    OptionRule{"/zaves",
               [](Settings& s) {
                   // HangUpRequested is an int, set to 1 here and reset to 0 by the defaults.
                   s.HangUpRequested = 1;
                   s.RunCommandFile = true;
               }},
    OptionRule{"/extendjournal", [](Settings& s) { s.ExtendJournal = true; }},
    OptionRule{"/progress", [](Settings& s) { s.ShowProgress = true; }},
};

// An argument is an option only when it starts with "/" and holds no second "/": "/d" is one,
// while "/tmp/x.cmd" is not and can name the command file.
bool IsOption(std::string_view arg) {
    return !arg.empty() && arg.front() == '/' && arg.find('/', 1) == std::string_view::npos;
}

// Empty arguments and those made only of spaces both count as blank, since find_first_not_of finds
// nothing in either.
bool IsBlank(std::string_view arg) {
    return arg.find_first_not_of(' ') == std::string_view::npos;
}

// Resets every field the slash options can set before they are applied; ShowProgress is the only
// flag on by default, and ReceiveTimeout and CommandDelay get 10 and 1600.
void SetCommandLineDefaults(Settings& s) {
    s.Debug = s.RawDebug = s.WindowShown = s.Quiet = s.NoComm = s.NoDtr = false;
    s.CharConversion = s.ReportResult = false;
    s.TimeMode = s.FirmwareMode = s.FindMode = s.CardFindMode = false;
    s.RunCommandFile = s.ExtendJournal = false;
    s.HangUpRequested = 0;
    s.ShowProgress = true;
    s.ReceiveTimeout = 10;
    s.CommandDelay = 1600;
    s.Given = OptionGiven{};
    s.CommandFileName.clear();
}

// Keeps what follows the last "/", drops every quote, lowers A-Z and trims trailing spaces,
// leaving leading ones: "dir/Run.CMD " gives "run.cmd", and "dir/" gives an empty name, which runs
// no command file.
std::string CommandFileNameOf(std::string_view arg) {
    const auto slash = arg.rfind('/');
    if (slash != std::string_view::npos) arg.remove_prefix(slash + 1);
    std::string name;
    for (const char c : arg) {
        if (c == '"') continue;  // quotes are never part of a name
        name.push_back(LowerAscii(c));
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

/// The Linux options. A new one is one more line here and its case in TakeDashOptions (or
/// in the table modes).
constexpr LongOption kLinuxOptions[] = {
    {"help", 'h', OptionArgument::None, static_cast<int>(LinuxOption::Help)},
    {"version", 'V', OptionArgument::None, static_cast<int>(LinuxOption::Version)},
    {"ports", 0, OptionArgument::None, static_cast<int>(LinuxOption::Ports)},
    {"directory", 'C', OptionArgument::Required, static_cast<int>(LinuxOption::Directory)},
    {"verify-journal", 0, OptionArgument::None, static_cast<int>(LinuxOption::VerifyJournal)},
    {"status", 0, OptionArgument::None, static_cast<int>(LinuxOption::Status)},
    {"json", 0, OptionArgument::None, static_cast<int>(LinuxOption::Json)},
    {"export", 0, OptionArgument::None, static_cast<int>(LinuxOption::Export)},
    {"import", 0, OptionArgument::Required, static_cast<int>(LinuxOption::Import)},
    {"plu-sales", 0, OptionArgument::None, static_cast<int>(LinuxOption::PluSales)},
    {"excel", 0, OptionArgument::None, static_cast<int>(LinuxOption::Excel)},
    {"from", 0, OptionArgument::Required, static_cast<int>(LinuxOption::From)},
    {"to", 0, OptionArgument::Required, static_cast<int>(LinuxOption::To)},
};

/// The Linux options taken out of the command line; `rest` keeps the program's name and
/// every other argument in order.
struct DashOptions {
    // Stays at action Run unless the reading stops with Help, Version or a usage error; only then
    // does ParseCommandLine go on.
    CommandLineOutcome outcome;
    // Run here means no mode was named; TakeMode allows at most one other.
    CommandLineAction mode = CommandLineAction::Run;  ///< Ports, VerifyJournal, Status
    bool json = false;
    // Set by -C or --directory; a later one replaces an earlier one.
    std::optional<std::string> directory;
    std::string tableProblem;  ///< a table mode's option outside its mode
    // Holds the program's name first, then the operands ParseLongOptions left, which are moved in
    // only once every check has passed.
    std::vector<std::string> rest;
};

// Every usage error carries kUsageExitCode (2), no operands and json off.
CommandLineOutcome UsageError(std::string text) {
    return {CommandLineAction::UsageError, kUsageExitCode, std::move(text), {}, false};
}

// stat follows symbolic links, so a link to a directory passes; an empty path, or one stat cannot
// read, does not.
bool IsDirectory(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

/// Sets the run's mode; a second, different mode is an error.
bool TakeMode(DashOptions& taken, CommandLineAction mode, std::string_view spelling) {
    // Repeating the same mode is accepted; only a second, different mode fails, naming the option
    // that clashed: "--ports --status" gives a message ending "(--status)".
    if (taken.mode != CommandLineAction::Run && taken.mode != mode) {
        taken.outcome = UsageError("--ports, --verify-journal and --status exclude each other (" +
                                   std::string(spelling) + ")");
        return false;
    }
    taken.mode = mode;
    return true;
}

/// Keeps the first option of a table mode found without its mode.
void NoteTableProblem(DashOptions& taken, const char* problem) {
    // Only the first problem is kept, and it is reported after the loop, so a --help or --version
    // anywhere among the options still wins over it.
    if (taken.tableProblem.empty()) taken.tableProblem = problem;
}

/// Takes the arguments that start with "-" out of `args`. --help and --version end the
/// reading where they stand, as in other GNU programs; so does the first error.
DashOptions TakeDashOptions(std::span<const std::string> args) {
    DashOptions taken;
    // With no arguments at all, rest stays empty and the outcome stays Run, which ParseCommandLine
    // turns into Exit 502.
    if (args.empty()) return taken;
    // rest[0] is the program name and is never read as an option; ModeOutcome and ChooseProgramDir
    // take it from the front.
    taken.rest.push_back(args[0]);
    ParsedArguments parsed = ParseLongOptions(args.subspan(1), kLinuxOptions);
    // Options are handled in the order written, so a --help after a clashing mode is never
    // reached, while one before the clash ends the reading at once.
    for (ParsedOption& option : parsed.options) {
        switch (static_cast<LinuxOption>(option.id)) {
            case LinuxOption::Help:
                taken.outcome = {CommandLineAction::Help, 0, {}, {}, false};
                return taken;
            case LinuxOption::Version:
                taken.outcome = {CommandLineAction::Version, 0, {}, {}, false};
                return taken;
            case LinuxOption::Ports:
                if (!TakeMode(taken, CommandLineAction::Ports, "--ports")) return taken;
                break;
            case LinuxOption::VerifyJournal:
                if (!TakeMode(taken, CommandLineAction::VerifyJournal, "--verify-journal")) {
                    return taken;
                }
                break;
            case LinuxOption::Status:
                if (!TakeMode(taken, CommandLineAction::Status, "--status")) return taken;
                break;
            case LinuxOption::Json:
                taken.json = true;
                break;
            case LinuxOption::Directory:
                taken.directory = std::move(option.value);
                break;
            case LinuxOption::Export:
            case LinuxOption::Import:
            case LinuxOption::PluSales:
                // Read before this by the table modes (app/table_modes.h), never here.
                NoteTableProblem(taken,
                                 "--export, --import and --plu-sales are modes of their own");
                break;
            case LinuxOption::Excel:
                NoteTableProblem(taken, "--excel goes with --export");
                break;
            case LinuxOption::From:
            case LinuxOption::To:
                NoteTableProblem(taken, "--from and --to go with --plu-sales");
                break;
        }
    }
    // parsed.error is looked at only after the loop, so a --help or --version that was parsed
    // outranks it.
    if (!parsed.error.empty()) {
        taken.outcome = UsageError(std::move(parsed.error));
        return taken;
    }
    if (!taken.tableProblem.empty()) {
        taken.outcome = UsageError(std::move(taken.tableProblem));
        return taken;
    }
    // --json is accepted with --status only; with --verify-journal, --ports or a plain run it is
    // an error.
    if (taken.json && taken.mode != CommandLineAction::Status) {
        taken.outcome = UsageError("--json goes with --status");
        return taken;
    }
    // The VerifyJournal outcome carries only its files, never a directory, so neither -C nor
    // KASKOM_DIR is checked for it.
    if (taken.mode != CommandLineAction::VerifyJournal) {
        if (auto problem = DirectoryProblem(taken.directory)) {
            taken.outcome = UsageError(std::move(*problem));
            return taken;
        }
    }
    // Operands join rest after the program name, in their written order.
    for (std::string& operand : parsed.operands) taken.rest.push_back(std::move(operand));
    return taken;
}

/// --verify-journal and --status: every other argument is a file or a directory.
CommandLineOutcome ModeOutcome(Session& session, DashOptions& dash) {
    // Moving from the second element on leaves rest.front(), the program name, intact for
    // ChooseProgramDir below.
    std::vector<std::string> operands(std::make_move_iterator(dash.rest.begin() + 1),
                                      std::make_move_iterator(dash.rest.end()));
    if (dash.mode == CommandLineAction::VerifyJournal) {
        if (operands.empty()) return UsageError("--verify-journal needs one or more journal files");
        return {CommandLineAction::VerifyJournal, 0, {}, std::move(operands), false};
    }
    // Without operands, --status looks at the program directory, or at "." when ChooseProgramDir
    // yields an empty path.
    if (operands.empty()) {
        const std::string dir = ChooseProgramDir(dash.rest.front(), dash.directory);
        operands.push_back(dir.empty() ? "." : dir);
    }
    // Status also sets ProgramDir; VerifyJournal returned above without it.
    session.settings.ProgramDir = ChooseProgramDir(dash.rest.front(), dash.directory);
    return {CommandLineAction::Status, 0, {}, std::move(operands), dash.json};
}

}  // namespace

std::optional<std::string> DirectoryProblem(const std::optional<std::string>& named) {
    // A -C directory is checked alone, and KASKOM_DIR is then not looked at, even when it names no
    // directory.
    if (named) {
        if (!IsDirectory(*named)) return "-C " + *named + ": not a directory";
        return std::nullopt;
    }
    const char* env = std::getenv("KASKOM_DIR");
    // An unset or empty KASKOM_DIR names nothing and passes.
    if (env != nullptr && *env != '\0' && !IsDirectory(env)) {
        return "KASKOM_DIR=" + std::string(env) + ": not a directory";
    }
    return std::nullopt;
}

std::span<const LongOption> LinuxOptions() {
    return kLinuxOptions;
}

CommandLineOutcome ParseCommandLine(Session& session, std::span<const std::string> allArgs) {
    // Help, Version and usage errors return before any setting is touched.
    DashOptions dash = TakeDashOptions(allArgs);
    if (dash.outcome.action != CommandLineAction::Run) return dash.outcome;
    const std::string program = allArgs.empty() ? std::string() : allArgs[0];
    // --ports needs only ProgramDir: neither the length limit nor the slash options apply to it.
    if (dash.mode == CommandLineAction::Ports) {
        session.settings.ProgramDir = ChooseProgramDir(program, dash.directory);
        return {CommandLineAction::Ports, 0, {}, {}, false};
    }
    if (dash.mode != CommandLineAction::Run) return ModeOutcome(session, dash);
    const std::span<const std::string> args(dash.rest);
    // The length counts only what TakeDashOptions left, joined by single spaces: "kaskom" and
    // "a.cmd" give 7 + 6 - 1 = 12, against the limit of 1023.
    std::size_t length = 0;
    for (const std::string& arg : args) length += arg.size() + 1;
    if (length > 0) --length;  // no space after the last argument
    // This check comes before SetCommandLineDefaults, so Exit 501 leaves the settings as they
    // were.
    if (length > kMaxCommandLine) {
        session.output.ShowMessage("Prilis dlouhy prikazovy radek.", MessageIcon::Exclamation);
        return {CommandLineAction::Exit, 501, {}, {}, false};
    }

    Settings& s = session.settings;
    SetCommandLineDefaults(s);
    bool anythingLeft = false;
    std::string_view commandFileArg;
    bool haveCommandFile = false;
    // Index 0 is the program name: it is never taken as an option or as the command file, yet a
    // non-blank name alone makes anythingLeft true, so Exit 502 also needs a blank or empty
    // program name.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (i > 0 && IsOption(arg)) continue;
        if (IsBlank(arg)) continue;
        anythingLeft = true;
        // Each later non-option, non-blank argument replaces the one before, so the last such
        // argument is the command file.
        if (i > 0) {
            commandFileArg = arg;
            haveCommandFile = true;
        }
    }
    // The outer loop runs over the table, so the table's order, not the line's, decides which of
    // two clashing options wins; each rule is applied at most once, however many arguments contain
    // its text.
    for (const OptionRule& rule : kOptions) {
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (IsOption(args[i]) && args[i].find(rule.text) != std::string::npos) {
                rule.apply(s);
                break;
            }
        }
    }
    // The slash options have already been applied when Exit 502 returns.
    if (!anythingLeft) return {CommandLineAction::Exit, 502, {}, {}, false};

    s.ProgramDir = ChooseProgramDir(program, dash.directory);
    if (haveCommandFile) s.CommandFileName = CommandFileNameOf(commandFileArg);
    // An argument that reduces to an empty name, such as "dir/" or a pair of quotes, runs no
    // command file; then only /time, /firmware or /find keep the window closed, while /cardfind
    // and /hledejkartu do not.
    if (!s.CommandFileName.empty()) {
        s.RunCommandFile = true;
    } else if (!s.TimeMode && !s.FirmwareMode && !s.FindMode) {
        s.WindowShown = true;
    }
    // An empty outcome means action Run with exit code 0.
    return {};
}

int ReportUsageError(const CommandLineOutcome& outcome, std::string_view program) {
    // The view is copied into a std::string because %s needs a terminated string.
    const std::string name(program);
    std::fprintf(stderr, "%s: %s\n%s", name.c_str(), outcome.error.c_str(),
                 UsageText(program).c_str());
    return kUsageExitCode;
}

// Only the first line names `program`; the rest of the text is fixed.
std::string UsageText(std::string_view program) {
    return "Usage: " + std::string(program) +
           " [-C DIR] [COMMAND-FILE] [OPTIONS]\n"
           "Runs the commands of COMMAND-FILE (in the program directory, extension from\n"
           "KASKOM.INI, default .cmd) against a Sharp ER-A280N/F register and ends with the\n"
           "error code of the run (0 on success).\n"
           "\n"
           "Long options may be shortened to any unambiguous prefix (--vers).\n"
           "  -C DIR, --directory=DIR  program directory (also KASKOM_DIR); otherwise the\n"
           "                    directory of the program, or the current directory for a\n"
           "                    program in a bin directory or started through PATH\n"
           "Options (case-sensitive; a trailing '-' switches off):\n"
           "  /d /d-            diagnostic messages and status lines, work files kept\n"
           "  /dd               byte trace of the serial line in \"rsdata\" (implies /d)\n"
           "  /window /window-  show the window (needs a display and kaskom-gui)\n"
           "  /quiet /quiet-    no beeps\n"
           "  /nokomun          convert only, never open the port\n"
           "  /nodtr            leave DTR alone\n"
           "  /konverze         convert CP1250 characters to the register's characters\n"
           "  /mess /mess-      report the end and errors also without a window\n"
           "  /extendjournal    extra markers in converted journals\n"
           "  /progress         show progress (default): a line on a terminal, a blinking\n"
           "                    icon in the notification area with the window\n"
           "  /zaves            hang the modem up when the port closes\n"
           "Single actions:\n"
           "  /find             search the serial ports for a register (exit 99 found, 0 not)\n"
           "  /cardfind         locate the register's SD card (exit: drive number, 0 none)\n"
           "  /time /firmware   set the register's clock / read its firmware version\n"
           "  --verify-journal FILE...  check the signatures of journal files, one line per\n"
           "                    section (exit 0 all intact, 1 a section broken, 2 unreadable)\n"
           "  --export [--json] [--excel] FILE.dat  the data file as a table (CSV, JSON)\n"
           "  --import TABLE FILE.dat  the data file from a table, every cell checked\n"
           "                    (exit 1 faults listed, FILE.dat unchanged; 2 unreadable)\n"
           "  --plu-sales [--from TIME] [--to TIME] [--json] JOURNAL...  PLU sales of a\n"
           "                    period as S_PLU.DAT, X_PLU.DAT and a table (docs/tables.md)\n"
           "  --ports           list COM1... with their devices and where the names come from\n"
           "  --status [--json] [DIR...]  the last run in each program directory (default:\n"
           "                    this one), read-only (exit 0 all succeeded, 1 otherwise)\n"
           "  -h, --help        this text\n"
           "  -V, --version     the version\n"
           "Without a command file the window opens (kaskom-gui).\n";
}

}  // namespace kaskom
