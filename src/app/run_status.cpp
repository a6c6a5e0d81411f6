/*
 * Summarises a program directory from its files alone. ReadRunStatus lists the *.log and *.cmd
 * files and streams each log through ForEachLine and ParseLogLine into a LogSummary: the newest
 * line and the latest success time per command. It reads each command file's header in a silent
 * scratch session to learn its log and last command, then joins the two by log name in any letter
 * case. The first character of "err" decides the outcome; without that file, whether any log line
 * parsed separates a run without status from none at all. Every read is bounded in size, and a
 * file that cannot be read gives empty results rather than an exception.
 */
#include "app/run_status.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "core/ascii_case.h"
#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "core/text_format.h"
#include "jobs/command_interpreter.h"

namespace kaskom {
namespace {

namespace fs = std::filesystem;

/// Longer lines are no log lines of ours (a command text holds at most a few hundred bytes).
constexpr std::size_t kLongestLogLine = 4096;
/// Distinct commands remembered per log; a log of a directory holds a handful.
constexpr std::size_t kMostCommands = 1000;
/// Command files are small; a bigger file is read only this far.
constexpr std::size_t kLongestCommandFile = 64 * 1024;

// Accepts exactly `count` ASCII digits: ("09", 2) gives 9, while ("9", 2) or ("0a", 2) give
// nullopt.
std::optional<unsigned> Digits(std::string_view text, std::size_t count) {
    if (text.size() != count) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

/// The next field up to `end` (passed over); nullopt when there is none.
std::optional<std::string_view> Take(std::string_view& rest, char end) {
    // `rest` keeps what follows the separator, so successive calls walk a comma-separated line:
    // "a,b" with ',' gives "a" and leaves "b". Without a separator, `rest` is left unchanged.
    const auto at = rest.find(end);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view field = rest.substr(0, at);
    rest.remove_prefix(at + 1);
    return field;
}

std::string LowerName(std::string_view name) {
    std::string lower;
    for (const char c : name) lower.push_back(LowerAscii(c));
    return lower;
}

bool HasExtension(const std::string& name, std::string_view extension) {
    // The name must be longer than the extension, so a file named only ".log" is not taken.
    return name.size() > extension.size() &&
           EqualsIgnoringCase(std::string_view(name).substr(name.size() - extension.size()),
                              extension);
}

std::string ReadBounded(const fs::path& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    // The buffer is sized to the limit and shrunk to what was read; a missing file reads as empty
    // because gcount is then 0.
    std::string text(limit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(limit));
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return text;
}

/// The command texts of a command file's lines after the header, as a run reads them.
std::vector<std::string> CommandTexts(const std::string& text, std::size_t position) {
    std::vector<std::string> commands;
    while (position < text.size()) {
        std::size_t end = text.find('\r', position);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + position, end - position);
        // A leading "$" and everything from the first ";" are dropped, and empty results are
        // skipped: "$/10-00/;note" gives "/10-00/".
        if (line.starts_with('$')) line.remove_prefix(1);
        line = line.substr(0, line.find(';'));
        if (!line.empty()) commands.emplace_back(line);
        position = end + 1;
    }
    return commands;
}

struct CommandFileHeader {
    std::string log;
    std::string lastCommand;
};

CommandFileHeader ReadHeader(const fs::path& path) {
    RecordingOutput silent;
    Session scratch(silent);
    try {
        // A header that fails to parse shows nothing and yields an empty log name, which later
        // marks the command file as having a faulty header.
        ReadCommandFileHeader(scratch, ReadBounded(path, kLongestCommandFile));
    } catch (const Failure&) {
        return {};
    }
    const CommandFile& file = scratch.commandFile;
    const std::vector<std::string> commands = CommandTexts(file.Text, file.Position);
    // The last command's success in the log is what counts as a good run of the file.
    return {file.LogFileName, commands.empty() ? std::string() : commands.back()};
}

/// What one log tells: its newest line and, for each command, when it last succeeded.
struct LogSummary {
    std::optional<LogLine> newest;
    std::map<std::string, LogTime, std::less<>> lastSuccess;
};

/// Hands each whole line of `path` (without its "\n") to `take`. A line longer than
/// kLongestLogLine is passed over without being kept and a last line without its line end
/// (one being written) is left out, so memory stays at one chunk and one line whatever the
/// file holds.
template <typename Take>
void ForEachLine(const fs::path& path, Take take) {
    constexpr std::size_t kChunk = 64 * 1024;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chunk(kChunk);
    std::string line;
    bool overlong = false;
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        std::string_view data(chunk.data(),
                              static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        while (!data.empty()) {
            const auto end = data.find('\n');
            const std::string_view piece = data.substr(0, end);
            // Once the kept part plus this piece would pass the limit, the line is dropped and the
            // rest of it is skipped up to its newline.
            if (!overlong && line.size() + piece.size() > kLongestLogLine) {
                overlong = true;
                line.clear();
            }
            if (!overlong) line.append(piece);
            // No newline left in this chunk: the piece waits in `line` for the next chunk, and at
            // end of file it is never handed on.
            if (end == std::string_view::npos) break;
            if (!overlong) take(line);
            line.clear();
            // The next line starts fresh even after an overlong one.
            overlong = false;
            data.remove_prefix(end + 1);
        }
    }
}

/// Reads a log line by line, keeping only its summary; a line that does not parse is left
/// out.
LogSummary ReadLog(const fs::path& path) {
    LogSummary summary;
    ForEachLine(path, [&summary](std::string& line) {
        // Logs with CRLF line ends leave a '\r' that would otherwise break the link field's
        // digits.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto parsed = ParseLogLine(line);
        if (!parsed) return;
        // A new command is stored only while the map is under kMostCommands; a known one is always
        // updated, so the map never grows past the cap.
        if (parsed->errorCode == 0 && (summary.lastSuccess.size() < kMostCommands ||
                                       summary.lastSuccess.contains(parsed->command))) {
            LogTime& when = summary.lastSuccess[parsed->command];
            when = std::max(when, parsed->when);
        }
        // With <=, a later line in the same minute replaces an earlier one, so ties go to the line
        // further down.
        if (!summary.newest || summary.newest->when <= parsed->when) summary.newest = parsed;
    });
    return summary;
}

std::optional<RunOutcome> OutcomeOfStatusFile(const fs::path& dir) {
    std::error_code error;
    if (!fs::is_regular_file(dir / "err", error)) return std::nullopt;
    // Only the first character counts: '0' means success, '2' means the register was silent, and
    // anything else, an empty file included, means failed.
    const std::string text = ReadBounded(dir / "err", 16);
    if (text.starts_with('0')) return RunOutcome::Succeeded;
    if (text.starts_with('2')) return RunOutcome::RegisterSilent;
    return RunOutcome::Failed;
}

/// The names in `dir` that end in `extension` (any letter case), sorted.
std::vector<std::string> NamesEndingIn(const fs::path& dir, std::string_view extension,
                                       std::error_code& error) {
    std::vector<std::string> names;
    // increment(error) ends the loop on an error and leaves it for the caller; entries whose type
    // cannot be read are skipped.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        if (HasExtension(name, extension)) names.push_back(std::move(name));
    }
    // The sort orders the command files by name and lets a later log name win ties in
    // ReadRunStatus.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::string LogTime::Text() const {
    // Zero-padded: {2026, 12, 5, 9, 53} gives "2026-12-05 09:53".
    return Sprintf("%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
}

std::time_t LogTime::Seconds() const {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // -1 lets mktime work out daylight saving time for the date itself.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::optional<LogLine> ParseLogLine(std::string_view line) {
    // "05-12-2026,09:53,00,000001,/10-00/;1,0000" splits into date "05-12-2026", time "09:53",
    // code "00", terminal "000001" and rest "/10-00/;1,0000".
    std::string_view rest = line;
    const auto date = Take(rest, ',');
    const auto time = Take(rest, ',');
    const auto code = Take(rest, ',');
    const auto terminal = Take(rest, ',');
    if (!date || !time || !code || !terminal || date->size() != 10 || time->size() != 5) {
        return std::nullopt;
    }
    // Only the digits at fixed offsets are read: day at 0, month at 3 and year at 6 of the date,
    // hour at 0 and minute at 3 of the time.
    const auto day = Digits(date->substr(0, 2), 2);
    const auto month = Digits(date->substr(3, 2), 2);
    const auto year = Digits(date->substr(6, 4), 4);
    const auto hour = Digits(time->substr(0, 2), 2);
    const auto minute = Digits(time->substr(3, 2), 2);
    // The error code takes two or three digits, such as "00" or "038".
    const auto errorCode =
        code->size() >= 2 && code->size() <= 3 ? Digits(*code, code->size()) : std::nullopt;
    // The last ';' splits the command from the link, so a command may itself hold ';'.
    const auto semicolon = rest.rfind(';');
    if (!day || !month || !year || !hour || !minute || !errorCode ||
        semicolon == std::string_view::npos) {
        return std::nullopt;
    }
    LogLine parsed;
    parsed.when = {static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day),
                   static_cast<int>(*hour), static_cast<int>(*minute)};
    parsed.errorCode = *errorCode;
    parsed.terminal = std::string(*terminal);
    parsed.command = std::string(rest.substr(0, semicolon));
    parsed.link = std::string(rest.substr(semicolon + 1));
    // The error place is exactly four digits after the link's last comma: "1,0000" gives 0, and
    // anything else rejects the whole line.
    const auto comma = parsed.link.rfind(',');
    const auto place = comma == std::string::npos
                           ? std::nullopt
                           : Digits(std::string_view(parsed.link).substr(comma + 1), 4);
    if (!place) return std::nullopt;
    parsed.errorPlace = *place;
    return parsed;
}

DirectoryStatus ReadRunStatus(const std::string& directory) {
    DirectoryStatus status;
    status.directory = directory;
    const fs::path dir(directory);
    std::error_code error;
    const std::vector<std::string> logs = NamesEndingIn(dir, ".log", error);
    const std::vector<std::string> commandFiles =
        error ? std::vector<std::string>{} : NamesEndingIn(dir, ".cmd", error);
    if (error) {
        status.outcome = RunOutcome::Unreadable;
        status.problem = error.message();
        return status;
    }
    std::map<std::string, LogSummary, std::less<>> logsByName;  // by lower-case name
    for (const std::string& log : logs) {
        LogSummary summary = ReadLog(dir / log);
        // With <=, the later log in name order wins when two newest lines share a minute.
        if (summary.newest && (!status.lastRun || status.lastRun->when <= summary.newest->when)) {
            status.lastRun = summary.newest;
            status.lastRunLog = log;
        }
        // Keying by lower-case name lets a header's log name match the file whatever its letter
        // case.
        logsByName[LowerName(log)] = std::move(summary);
    }
    for (const std::string& name : commandFiles) {
        const CommandFileHeader header = ReadHeader(dir / name);
        CommandFileRuns runs{name, header.log, std::nullopt};
        // A good run is one whose last command succeeded.
        const auto log = logsByName.find(LowerName(header.log));
        // An empty log name, a missing log or no success of the last command leaves lastGoodRun
        // unset.
        if (!header.log.empty() && log != logsByName.end()) {
            const auto good = log->second.lastSuccess.find(header.lastCommand);
            if (good != log->second.lastSuccess.end()) runs.lastGoodRun = good->second;
        }
        if (!header.log.empty() && EqualsIgnoringCase(header.log, status.lastRunLog)) {
            status.lastRunCommandFiles.push_back(name);
        }
        status.commandFiles.push_back(std::move(runs));
    }
    if (const auto outcome = OutcomeOfStatusFile(dir)) {
        status.outcome = *outcome;
    } else {
        // Without "err", any parsed log line means some run took place.
        status.outcome = status.lastRun ? RunOutcome::NoStatusFiles : RunOutcome::NeverRun;
    }
    return status;
}

}  // namespace kaskom
