/*
 * Runs --export, --import and --plu-sales ahead of the normal command line. RunTableMode parses
 * with ParseTableArgs, and returns nothing when no table mode is named, leaving the caller to
 * parse as usual. Usage errors and a bad -C directory end with kUsageExitCode. Otherwise it builds
 * a headless Session whose program directory comes from argv[0] and -C, and it dispatches. Results
 * are 0 on success, kTableFaults when an import rejects rows, and kUnreadable for wrong operands,
 * unloadable column names or any Failure raised. Only Import takes the directory lock, and it
 * writes through a PartFile committed only when no row failed.
 */
#include "app/table_modes.h"

#include <fcntl.h>

#include <vector>

#include "app/plu_sales_mode.h"
#include "core/ascii_case.h"
#include "core/command_line.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/failure_detail.h"
#include "core/file_system.h"
#include "core/headless_output.h"
#include "core/part_file.h"
#include "core/program_dir_lock.h"
#include "core/program_directory.h"
#include "core/session.h"
#include "tables/table_export.h"
#include "tables/table_import.h"
#include "utilities/plu_sales.h"

namespace kaskom {
namespace {

constexpr int kTableFaults = 1;
constexpr int kUnreadable = 2;

enum class TableMode { Export, Import, PluSales };

// The union of every table mode's arguments; each mode checks that it got only those it uses.
struct TableArgs {
    TableMode Mode = TableMode::Export;
    std::optional<std::string> Directory;  ///< -C DIR
    std::vector<std::string> Files;
    std::string Table;  ///< --import TABLE
    bool Json = false;
    bool Excel = false;
    std::optional<std::string> From;
    std::optional<std::string> To;
};

bool IsTableMode(int id) {
    const auto option = static_cast<LinuxOption>(id);
    return option == LinuxOption::Export || option == LinuxOption::Import ||
           option == LinuxOption::PluSales;
}

/// Takes one option of a table mode's command line; false (with `error` set) for one that
/// belongs to another mode.
bool TakeOption(const ParsedOption& option, TableArgs& parsed, int& modes, std::string& error) {
    // `modes` counts every mode option, a repeat of the same one included, so "--export --export"
    // is also rejected as two modes; the last mode option sets Mode.
    switch (static_cast<LinuxOption>(option.id)) {
        case LinuxOption::Export:
            parsed.Mode = TableMode::Export;
            ++modes;
            break;
        case LinuxOption::PluSales:
            parsed.Mode = TableMode::PluSales;
            ++modes;
            break;
        case LinuxOption::Import:
            parsed.Mode = TableMode::Import;
            parsed.Table = option.value;
            ++modes;
            break;
        case LinuxOption::Json:
            parsed.Json = true;
            break;
        case LinuxOption::Excel:
            parsed.Excel = true;
            break;
        case LinuxOption::Directory:
            parsed.Directory = option.value;
            break;
        case LinuxOption::From:
            parsed.From = option.value;
            break;
        case LinuxOption::To:
            parsed.To = option.value;
            break;
        // Any option not listed above stops the parse, and the first such option's error is the
        // one reported.
        default:  // --ports, --verify-journal, --status (--help and --version are not here)
            error = "--export, --import and --plu-sales exclude the other modes";
            return false;
    }
    return true;
}

/// Nothing when no table mode is named (or --help or --version is: they answer as on any
/// command line); otherwise the arguments, or `error` set to a usage error. The options are
/// read from the program's one table as getopt_long reads them (core/command_line.h).
std::optional<TableArgs> ParseTableArgs(std::span<const std::string> args, std::string& error) {
    // args[0] is the program name, so parsing starts after it; with no arguments at all there is
    // nothing to parse.
    if (args.empty()) return std::nullopt;
    const ParsedArguments read = ParseLongOptions(args.subspan(1), LinuxOptions());
    bool named = false;
    for (const ParsedOption& option : read.options) {
        const auto id = static_cast<LinuxOption>(option.id);
        // --help or --version anywhere hands the whole line back, even next to a table mode.
        if (id == LinuxOption::Help || id == LinuxOption::Version) return std::nullopt;
        named = named || IsTableMode(option.id);
    }
    // A line whose error comes before any table mode is the normal command line's to report.
    if (!named) return std::nullopt;
    TableArgs parsed;
    parsed.Files = read.operands;
    int modes = 0;
    for (const ParsedOption& option : read.options) {
        // Returning with `error` set still counts as a table mode, so RunTableMode reports the
        // error as a usage error.
        if (!TakeOption(option, parsed, modes, error)) return parsed;
    }
    // The parser's own error wins over the two-modes error.
    if (!read.error.empty()) {
        error = read.error;
    } else if (modes > 1) {
        error = "--export, --import and --plu-sales exclude each other";
    }
    return parsed;
}

/// `path` as given, or under `dir` when it is relative and -C named a directory.
std::string Resolve(const TableArgs& args, const std::string& path) {
    // Absolute paths, the empty path and "-" (standard input) stay as given; only other relative
    // paths are put under -C.
    if (!args.Directory || path.empty() || path[0] == '/' || path == "-") return path;
    return DirectoryPrefix(*args.Directory) + path;
}

int ReportFailure(const Failure& failure, std::FILE* err) {
    std::fprintf(err, "kaskom: %s\n", FailureDetail(failure).c_str());
    return kUnreadable;
}

/// The user's column names; faults are printed and make the run end with 2.
std::optional<ColumnNames> LoadNames(Session& session, std::FILE* err) {
    // Every fault is printed before giving up, so a user sees all of them in one run.
    std::vector<std::string> faults;
    ColumnNames names = ReadColumnNames(session, faults);
    for (const std::string& fault : faults) std::fprintf(err, "kaskom: %s\n", fault.c_str());
    if (!faults.empty()) return std::nullopt;
    return names;
}

int Export(Session& session, const TableArgs& args, int outFd, std::FILE* err) {
    // Export takes exactly one operand and no table path, --from or --to; it writes to `outFd`,
    // not to a file.
    if (args.Files.size() != 1 || !args.Table.empty() || args.From || args.To) {
        std::fputs("kaskom: --export needs one data file (FILE.dat)\n", err);
        return kUnreadable;
    }
    const std::optional<ColumnNames> names = LoadNames(session, err);
    if (!names) return kUnreadable;
    const std::string file = Resolve(args, args.Files[0]);
    // The column layout comes from the data file's header file read together with the user's
    // column names.
    const ColumnTable table =
        ColumnTable::ForHeader(ReadTableHeader(session, HeaderFileOf(file), true), *names);
    ProgramFile data = OpenProgramFile(session, file, 'r', true);
    TextOutput out(outFd, "standard output");
    ExportOptions options;
    options.Format = args.Json ? TableFormat::Json : TableFormat::Csv;
    if (args.Excel) options.Dialect = kExcelDialect;
    ExportTable(table, data, out, options);
    return 0;
}

/// Opens the table to import: "-" is standard input.
FileDescriptor OpenTable(const std::string& path) {
    // "-" reads standard input through a duplicate descriptor rather than the original.
    if (NamesStandardInput(path)) return DuplicateStandardInput();
    return OpenFile(path, O_RDONLY);
}

int Import(Session& session, const TableArgs& args, std::FILE* err) {
    if (args.Files.size() != 1 || args.Table.empty() || args.Json || args.Excel || args.From ||
        args.To) {
        std::fputs("kaskom: --import needs a table and one data file (--import TABLE FILE.dat)\n",
                   err);
        return kUnreadable;
    }
    const std::optional<ColumnNames> names = LoadNames(session, err);
    if (!names) return kUnreadable;
    const std::string file = Resolve(args, args.Files[0]);
    const ColumnTable table =
        ColumnTable::ForHeader(ReadTableHeader(session, HeaderFileOf(file), true), *names);
    const std::string tablePath = Resolve(args, args.Table);
    FileDescriptor fd = OpenTable(tablePath);
    // A table that cannot be opened raises; RunTableMode turns it into exit code kUnreadable.
    if (!fd) RaiseSystemError(kErrFileOpen, 1, tablePath);
    TextInput in(fd.Get(), tablePath);
    // A ".json" suffix in any letter case selects JSON, so "T.JSON" is JSON; every other path, "-"
    // included, is read as CSV.
    const bool json =
        tablePath.size() >= 5 &&
        EqualsIgnoringCase(std::string_view(tablePath).substr(tablePath.size() - 5), ".json");

    // Declared before the part file and the writer, so it is released only after both are
    // destroyed, and the data file changes only while the lock is held.
    ProgramDirLock lock(session.settings.ProgramDir);
    PartFile part(session, file, true);
    DatWriter writer(table, part.File());
    const ImportOutcome outcome =
        json ? ImportJson(table, in, writer) : ImportCsv(table, in, writer);
    // Rows go to a part file; committing only with no faults leaves the data file unchanged when
    // any row fails.
    if (outcome.Faults.empty()) {
        writer.Finish();
        part.Commit();
        return 0;
    }
    part.Discard();
    for (const ImportFault& fault : outcome.Faults)
        std::fprintf(err, "%s\n", FaultLine(args.Table, fault).c_str());
    // The fault list is capped; MoreFaults says rows were left out.
    if (outcome.MoreFaults) std::fprintf(err, "%s: more faults not shown\n", args.Table.c_str());
    std::fprintf(err, "kaskom: %s left as it was\n", args.Files[0].c_str());
    return kTableFaults;
}

int PluSales(Session& session, const TableArgs& args, int outFd, std::FILE* err) {
    PluSalesRequest request;
    request.Json = args.Json;
    // A missing bound covers the whole journal; a bound that is given but not valid becomes
    // nothing and leads to the usage message.
    const auto from = args.From ? IsoPeriodKey(*args.From, false) : std::string(kWholeJournalFrom);
    const auto to = args.To ? IsoPeriodKey(*args.To, true) : std::string(kWholeJournalTo);
    if (!from || !to || args.Files.empty() || !args.Table.empty() || args.Excel) {
        std::fputs(
            "kaskom: --plu-sales needs journal files and takes --from and --to as "
            "2026-12-05 or 2026-12-05T09:07\n",
            err);
        return kUnreadable;
    }
    request.From = *from;
    request.To = *to;
    for (const std::string& journal : args.Files)
        request.Journals.push_back(Resolve(args, journal));
    return RunPluSales(session, request, outFd);
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Only called on text that AllDigits accepted, and on at most four digits.
int Number(std::string_view digits) {
    int value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

}  // namespace

// 10 characters give YYYYMMDD plus "0000", or "2359" when `endOfDay` is set; 16 or 19 characters
// give YYYYMMDDhhmm. The key is always 12 digits, and seconds are checked but dropped.
std::optional<std::string> IsoPeriodKey(std::string_view text, bool endOfDay) {
    // YYYY-MM-DD, then optionally "T" or " " and hh:mm, optionally :ss.
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
    const std::string_view year = text.substr(0, 4);
    const std::string_view month = text.substr(5, 2);
    const std::string_view day = text.substr(8, 2);
    if (!AllDigits(year) || text[4] != '-' || !AllDigits(month) || text[7] != '-' ||
        !AllDigits(day)) {
        return std::nullopt;
    }
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int m = Number(month);
    if (m < 1 || m > 12 || Number(day) < 1 || Number(day) > kDays[m - 1]) return std::nullopt;
    std::string key = std::string(year) + std::string(month) + std::string(day);
    if (text.size() == 10) return key + (endOfDay ? "2359" : "0000");
    const std::string_view hour = text.substr(11, 2);
    const std::string_view minute = text.substr(14, 2);
    if ((text[10] != 'T' && text[10] != ' ') || !AllDigits(hour) || text[13] != ':' ||
        !AllDigits(minute) || Number(hour) > 23 || Number(minute) > 59) {
        return std::nullopt;
    }
    // A 19-character text must end with ":ss" and at most 59 seconds.
    if (text.size() == 19 &&
        (text[16] != ':' || !AllDigits(text.substr(17, 2)) || Number(text.substr(17, 2)) > 59)) {
        return std::nullopt;
    }
    return key + std::string(hour) + std::string(minute);
}

std::optional<int> RunTableMode(std::span<const std::string> args, int outFd, std::FILE* err) {
    std::string error;
    const std::optional<TableArgs> parsed = ParseTableArgs(args, error);
    if (!parsed) return std::nullopt;
    // -C is checked only when the line parsed without error, so only one error is ever printed.
    if (error.empty()) error = DirectoryProblem(parsed->Directory).value_or("");
    if (!error.empty()) {  // as the normal command line reports its errors
        std::fprintf(err, "kaskom: %s\n%s", error.c_str(), UsageText().c_str());
        return kUsageExitCode;
    }
    HeadlessOutput output(err);
    Session session(output);
    // Without arguments an empty argv[0] is passed, so the program directory then rests on -C
    // alone.
    session.settings.ProgramDir =
        ChooseProgramDir(args.empty() ? std::string_view() : args[0], parsed->Directory);
    try {
        switch (parsed->Mode) {
            case TableMode::Export:
                return Export(session, *parsed, outFd, err);
            case TableMode::Import:
                return Import(session, *parsed, err);
            case TableMode::PluSales:
                return PluSales(session, *parsed, outFd, err);
        }
    } catch (const Failure& failure) {
        return ReportFailure(failure, err);
    }
    // Reached only for a Mode value outside the three enumerators.
    return kUnreadable;
}

}  // namespace kaskom
