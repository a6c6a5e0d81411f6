/*
 * Builds the report of `kaskom --status`: RunStatusCommand reads each named directory with
 * ReadRunStatus, takes the clock once, and hands the statuses either to StatusTable, which lays
 * out StatusRowOf's cells, or to StatusJson, which builds one object per directory through
 * DirectoryJson and LastRunJson. Both forms word the outcome through OutcomeText and the error
 * through ErrorText, so they agree. The single `now` is passed down so every age in one report is
 * measured from the same moment. The exit code comes from StatusExitCode alone, unless writing the
 * report fails.
 */
#include "app/status_command.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/error_messages.h"
#include "core/text_format.h"

namespace kaskom {
namespace {

// The message table's text for `code`, with its trailing blanks cut so that it reads cleanly after
// ": ".
std::string ErrorText(std::uint32_t code) {
    std::string text(ErrorMessage(code));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The stable names that JSON readers match on; Unreadable and any value outside the listed cases
// both give "unreadable".
std::string_view OutcomeName(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Succeeded:
            return "ok";
        case RunOutcome::Failed:
            return "failed";
        case RunOutcome::RegisterSilent:
            return "register_silent";
        case RunOutcome::NoStatusFiles:
            return "no_status_files";
        case RunOutcome::NeverRun:
            return "never_run";
        case RunOutcome::Unreadable:
            break;
    }
    return "unreadable";
}

/// "failed at /10-00/: error 38, place 2: Pokladna se nehlasi".
std::string OutcomeText(const DirectoryStatus& status) {
    // Only Failed and RegisterSilent go on to the last log line for detail; each other outcome has
    // a fixed text.
    switch (status.outcome) {
        case RunOutcome::Succeeded:
            return "ok";
        case RunOutcome::NeverRun:
            return "never run";
        case RunOutcome::NoStatusFiles:
            return "no status files (a run is going on, or it ended without them)";
        case RunOutcome::Unreadable:
            return "cannot read the directory: " + status.problem;
        case RunOutcome::Failed:
        case RunOutcome::RegisterSilent:
            break;
    }
    const LogLine* line = status.lastRun ? &*status.lastRun : nullptr;
    // Without a log line, or with error code 0, there is no code or place to show, so only the
    // outcome is named.
    if (line == nullptr || line->errorCode == 0) {
        return status.outcome == RunOutcome::RegisterSilent
                   ? "failed: the register did not answer (see the log)"
                   : "failed (see the log)";
    }
    std::string text = "failed";
    if (!line->command.empty()) text += " at " + line->command;
    text += Sprintf(": error %u, place %u", line->errorCode, line->errorPlace);
    const std::string table = ErrorText(line->errorCode);
    if (!table.empty()) text += ": " + table;
    return text;
}

// The last run's command files joined by ", ", or "-" when the last run named none.
std::string CommandFilesText(const DirectoryStatus& status) {
    if (status.lastRunCommandFiles.empty()) return "-";
    std::string text;
    for (const std::string& name : status.lastRunCommandFiles) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

// Each command file with the age of its last good run: a run 4980 seconds before `now` shows as
// "NAME 1 h 23 min ago".
std::string LastGoodText(const DirectoryStatus& status, std::time_t now) {
    if (status.commandFiles.empty()) return "-";
    std::string text;
    for (const CommandFileRuns& runs : status.commandFiles) {
        if (!text.empty()) text += ", ";
        text += runs.name + " ";
        text += runs.lastGoodRun ? AgeText(now - runs.lastGoodRun->Seconds()) + " ago" : "never";
    }
    return text;
}

// Pads with blanks up to `width`; a longer text is left whole, not cut.
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// JSON null when no run is logged; the time keeps minutes and has no seconds or zone.
nlohmann::ordered_json LastRunJson(const DirectoryStatus& status) {
    if (!status.lastRun) return nullptr;
    const LogLine& line = *status.lastRun;
    nlohmann::ordered_json run;
    run["time"] = Sprintf("%04d-%02d-%02dT%02d:%02d", line.when.year, line.when.month,
                          line.when.day, line.when.hour, line.when.minute);
    run["log"] = status.lastRunLog;
    run["command_files"] = status.lastRunCommandFiles;
    run["terminal"] = line.terminal;
    run["command"] = line.command;
    run["error_code"] = line.errorCode;
    run["error_place"] = line.errorPlace;
    run["error_text"] = ErrorText(line.errorCode);
    return run;
}

nlohmann::ordered_json DirectoryJson(const DirectoryStatus& status, std::time_t now) {
    nlohmann::ordered_json entry;
    entry["directory"] = status.directory;
    entry["outcome"] = OutcomeName(status.outcome);
    entry["outcome_text"] = OutcomeText(status);
    entry["last_run"] = LastRunJson(status);
    entry["command_files"] = nlohmann::ordered_json::array();
    for (const CommandFileRuns& runs : status.commandFiles) {
        nlohmann::ordered_json file;
        file["name"] = runs.name;
        file["log"] = runs.log;
        if (runs.lastGoodRun) {
            const LogTime& t = *runs.lastGoodRun;
            file["last_good_run"] =
                Sprintf("%04d-%02d-%02dT%02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
            // Unlike AgeText, not clamped at zero: a run logged after `now` gives a negative age.
            file["last_good_run_age_seconds"] = static_cast<long long>(now - t.Seconds());
        } else {
            file["last_good_run"] = nullptr;
            file["last_good_run_age_seconds"] = nullptr;
        }
        entry["command_files"].push_back(std::move(file));
    }
    return entry;
}

}  // namespace

// Negative input counts as zero. 4980 s is 83 min and 1 h, so "1 h 23 min"; 183600 s is 51 h and 2
// d, so "2 d 3 h".
std::string AgeText(std::time_t seconds) {
    const long long s = std::max<long long>(seconds, 0);
    const long long minutes = s / 60, hours = minutes / 60, days = hours / 24;
    if (days > 0) return Sprintf("%lld d %lld h", days, hours % 24);
    if (hours > 0) return Sprintf("%lld h %lld min", hours, minutes % 60);
    return Sprintf("%lld min", minutes);
}

StatusRow StatusRowOf(const DirectoryStatus& status, std::time_t now) {
    return {status.directory, status.lastRun ? status.lastRun->when.Text() : "-",
            CommandFilesText(status), LastGoodText(status, now), OutcomeText(status)};
}

// NeverRun and NoStatusFiles are not failures here, although StatusExitCode still gives 1 for
// them.
bool LastRunFailed(const DirectoryStatus& status) {
    return status.outcome == RunOutcome::Failed || status.outcome == RunOutcome::RegisterSilent ||
           status.outcome == RunOutcome::Unreadable;
}

std::string StatusTable(std::span<const DirectoryStatus> directories, std::time_t now) {
    using Row = std::vector<std::string>;
    // The heading is row zero, so the column widths below also fit the column names.
    std::vector<Row> rows = {Row(kStatusColumns.begin(), kStatusColumns.end())};
    for (const DirectoryStatus& status : directories) {
        const StatusRow cells = StatusRowOf(status, now);
        rows.emplace_back(cells.begin(), cells.end());
    }
    // First pass: the widest cell of each column.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    std::string table;
    for (const Row& row : rows) {
        // Every column but the last is padded to its width plus two blanks; the last is not
        // padded, so no line ends in blanks.
        for (std::size_t i = 0; i + 1 < row.size(); ++i) table += Padded(row[i], widths[i] + 2);
        table += row.back() + "\n";
    }
    return table;
}

std::string StatusJson(std::span<const DirectoryStatus> directories, std::time_t now) {
    nlohmann::ordered_json report;
    // The same test as the exit code, so the flag and the code always agree.
    report["all_succeeded"] = StatusExitCode(directories) == 0;
    report["directories"] = nlohmann::ordered_json::array();
    for (const DirectoryStatus& status : directories) {
        report["directories"].push_back(DirectoryJson(status, now));
    }
    // Two-space indent, non-ASCII kept as UTF-8, and bytes that are not valid UTF-8 replaced
    // instead of making dump throw.
    return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

int StatusExitCode(std::span<const DirectoryStatus> directories) {
    // An empty list passes all_of, so no directories give 0.
    const bool allGood = std::all_of(directories.begin(), directories.end(), [](const auto& d) {
        return d.outcome == RunOutcome::Succeeded;
    });
    return allGood ? 0 : 1;
}

int RunStatusCommand(std::span<const std::string> directories, bool json, std::FILE* out,
                     std::FILE* err) {
    std::vector<DirectoryStatus> statuses;
    for (const std::string& dir : directories) statuses.push_back(ReadRunStatus(dir));
    const std::time_t now = std::time(nullptr);
    const std::string text = json ? StatusJson(statuses, now) : StatusTable(statuses, now);
    // A failed write or flush (a closed pipe, a full disk) gives 1 whatever the statuses say.
    if (std::fputs(text.c_str(), out) < 0 || std::fflush(out) != 0) {
        std::fputs("kaskom: --status: the table could not be written\n", err);
        return 1;
    }
    return StatusExitCode(statuses);
}

}  // namespace kaskom
