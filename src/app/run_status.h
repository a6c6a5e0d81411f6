// ReadRunStatus: what the last run in a program directory left behind, read from its files.
//
// Every run appends its log lines ("05-12-2026,09:53,00,000001,/10-00/;1,0000") to the result
// log its command file's header names and rewrites the status file "err". From those this
// module tells, for one directory: the newest log line (the last run's time, command and
// outcome), the command files whose header names that log, the outcome "err" records, and
// for each command file (*.cmd) the time of its last good run: the newest success line of
// its last command in its log. A directory is only read, never locked or written, so a run
// going on there is neither waited for nor disturbed; a line being appended at that moment
// is skipped until it is whole. A log is read once, front to back, in bounded memory: a line
// longer than any log line of ours is passed over, whatever the file holds.
//
//   const DirectoryStatus status = ReadRunStatus("/var/lib/kaskom");
//   if (status.outcome != RunOutcome::Succeeded) ...
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kaskom {

/// A log line's local time, to the minute.
struct LogTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    auto operator<=>(const LogTime&) const = default;
    /// "2026-12-05 09:53".
    std::string Text() const;
    /// Seconds since the epoch, the time read as local time.
    std::time_t Seconds() const;
};

/// One line of a result log.
struct LogLine {
    LogTime when;
    std::uint32_t errorCode = 0;
    std::string terminal;
    std::string command;  ///< "/10-00/"
    std::string link;     ///< after ";": "1,0000" or "C,0000"
    std::uint32_t errorPlace = 0;
};

/// Reads "05-12-2026,09:53,00,000001,/10-00/;1,0000"; nullopt for anything else.
std::optional<LogLine> ParseLogLine(std::string_view line);

enum class RunOutcome {
    Succeeded,       ///< "err" holds 0
    Failed,          ///< "err" holds 1
    RegisterSilent,  ///< "err" holds 2: the register did not answer (error 38)
    NoStatusFiles,   ///< log lines but no "err": a run is going on or ended without it
    NeverRun,        ///< neither log lines nor "err"
    Unreadable,      ///< the directory cannot be read
};

struct CommandFileRuns {
    std::string name;  ///< "night.cmd", as on disk
    std::string log;   ///< the result log its header names ("era.log"); empty: faulty header
    std::optional<LogTime> lastGoodRun;
};

struct DirectoryStatus {
    std::string directory;
    RunOutcome outcome = RunOutcome::NeverRun;
    std::string problem;                           ///< Unreadable: the system's reason
    std::optional<LogLine> lastRun;                ///< the newest log line of the directory
    std::string lastRunLog;                        ///< the log that holds it
    std::vector<std::string> lastRunCommandFiles;  ///< whose header names that log
    std::vector<CommandFileRuns> commandFiles;     ///< sorted by name
};

/// Reads `directory`. Never raises: a directory that cannot be read is Unreadable.
DirectoryStatus ReadRunStatus(const std::string& directory);

}  // namespace kaskom
