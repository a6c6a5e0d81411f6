#include "jobs/result_log.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/failure_detail.h"
#include "core/file_names.h"
#include "core/file_system.h"
#include "core/program_file.h"
#include "core/session.h"
#include "core/text_format.h"

namespace kaskom {
namespace {

constexpr int kDroppedLines = 500;
constexpr int kMaxCopyReads = 2000;
constexpr std::size_t kMaxLogLine = 1024;

std::string ResolvedPath(const Session& session, std::string_view name) {
    return ResolveFileName(ProgramPath(session, name));
}

/// One line up to and including LF; false when the file ends before its first byte.
bool ReadLogLine(ProgramFile& file, std::string& line) {
    line.clear();
    for (;;) {
        const int byte = file.ReadByte();
        if (byte < 0) return !line.empty();
        line.push_back(static_cast<char>(byte));
        if (line.size() > kMaxLogLine) RaiseError(kErrLineTooLong, 2);
        if (byte == '\n') return true;
    }
}

/// Log failures are shown with Debug and in windowed mode, also when the window was asked
/// for and could not be shown (the message then goes to standard error).
bool ShowsLogFailures(const Settings& s) {
    return s.Debug || s.WindowShown || s.WindowWithoutDisplay;
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);
    return when;
}

/// Replaces one status file; see the header for what happens when it cannot be.
std::optional<StatusFileFailure> WriteStatusFile(const std::string& path, std::string_view content,
                                                 std::uint32_t place) {
    if (ReplaceFileEntryContents(path, content) == ReplaceVerdict::Replaced) return std::nullopt;
    const int error = errno;
    // The directory refused a new file or the rename (another user's file in a sticky
    // directory), or the disk is full and the old file still has room for a few bytes.
    if (OverwriteFileContents(path, content)) return std::nullopt;
    StatusFileFailure failure{path, place, error, false, {}};
    if (UnlinkFile(path) || errno == ENOENT) {
        failure.oldGone = true;
    } else {
        failure.ownerNote = OwnerOf(path);
    }
    return failure;
}

}  // namespace

bool IsStatusFileFailure(std::uint32_t code, std::uint32_t place) {
    return code == kErrFileWrite && (place == kErrFilePlace || place == kErrorTextPlace);
}

std::string FormatResultLogLine(const Session& session, const std::tm& when,
                                std::optional<std::string_view> commandColumn) {
    const Settings& s = session.settings;
    const auto day = static_cast<unsigned>(when.tm_mday);
    const auto month = static_cast<unsigned>(when.tm_mon + 1);
    const auto year = static_cast<unsigned>(when.tm_year + 1900);
    const auto hour = static_cast<unsigned>(when.tm_hour);
    const auto minute = static_cast<unsigned>(when.tm_min);
    const char* terminal = s.TerminalText.c_str();
    const std::string command =
        commandColumn ? std::string(*commandColumn) : session.command.CommandText;
    switch (s.Link) {
        case LinkKind::Serial:
            return Sprintf("%02u-%02u-%04u,%02u:%02u,%02u,%s,%s;%d,%04u\r\n", day, month, year,
                           hour, minute, s.ErrorCode, terminal, command.c_str(),
                           static_cast<int>(s.PortNumber), s.ErrorPlace);
        case LinkKind::SdCard:
            return Sprintf("%02u-%02u-%04u,%02u:%02u,%02u,%s,%s;C,%04u\r\n", day, month, year, hour,
                           minute, s.ErrorCode, terminal, command.c_str(), s.ErrorPlace);
        case LinkKind::Network:
        case LinkKind::Usb:
            break;
    }
    return {};
}

LogAppend AppendResultLogLine(Session& session, std::optional<std::string_view> commandColumn) {
    const Settings& s = session.settings;
    LogAppend outcome;
    outcome.path = ResolvedPath(session, session.commandFile.LogFileName);
    const std::string line = FormatResultLogLine(session, LocalNow(), commandColumn);
    if (line.empty()) return outcome;
    const AppendVerdict verdict = AppendWhole(outcome.path, line);
    if (verdict == AppendVerdict::Appended) return outcome;
    outcome.error = errno;
    outcome.written = false;
    // A log in a directory that does not exist counts as one that could not be written.
    outcome.opened = verdict != AppendVerdict::NotOpened || outcome.error == ENOENT;
    if (!outcome.opened && (s.Debug || s.WindowWithoutDisplay)) {
        session.output.ShowMessage("Nepodarilo se otevrit logovy soubor.",
                                   MessageIcon::Exclamation);
    } else if (ShowsLogFailures(s)) {
        session.output.ShowMessage("\nNepodarilo se zapsat do logoveho souboru.",
                                   MessageIcon::Exclamation);
    }
    return outcome;
}

void WriteResultLog(Session& session) {
    const LogAppend log = AppendResultLogLine(session);
    if (!log.written) {
        errno = log.error;
        RaiseSystemError(log.opened ? kErrFileWrite : kErrFileOpen, kLogPlace, ShownPath(log.path));
    }
    const Settings& s = session.settings;
    if (!(session.command.KeepConnection && s.ErrorCode == 0)) WriteStatusFiles(session);
}

std::optional<StatusFileFailure> TryWriteStatusFiles(Session& session) {
    const std::uint32_t code = session.settings.ErrorCode;
    const std::string_view err = code == 0 ? "0" : code == kErrNoRegister ? "2" : "1";
    const std::string_view text = code == 0 ? "151\r\n" : "9\r\n";
    // Both are tried: a caller may read either.
    std::optional<StatusFileFailure> first =
        WriteStatusFile(ResolvedPath(session, "err"), err, kErrFilePlace);
    std::optional<StatusFileFailure> second =
        WriteStatusFile(ResolvedPath(session, "error.txt"), text, kErrorTextPlace);
    return first ? first : second;
}

void RaiseStatusFileFailure(const StatusFileFailure& failure) {
    errno = failure.error;
    RaiseSystemError(
        kErrFileWrite, failure.place, ShownPath(failure.path),
        failure.oldGone ? std::string() : "the old file of " + failure.ownerNote + " stays");
}

void WriteStatusFiles(Session& session) {
    if (const std::optional<StatusFileFailure> failure = TryWriteStatusFiles(session)) {
        RaiseStatusFileFailure(*failure);
    }
}

void TrimResultLog(Session& session) {
    const Settings& s = session.settings;
    const std::string logPath = ResolvedPath(session, session.commandFile.LogFileName);
    FileDescriptor fd = OpenFile(logPath, O_RDWR | O_CREAT);
    if (!fd) {
        if (ShowsLogFailures(s) && errno != ENOENT) {
            session.output.ShowMessage("Nepodarilo se otevrit logovy soubor",
                                       MessageIcon::Exclamation);
        }
        return;
    }
    ProgramFile log(std::move(fd), logPath, 0);
    if (log.Size() < kResultLogLimit) return;

    // Bounded: at most 500 + 1999 lines of at most 1024 bytes are read.
    std::string old;
    std::string kept;
    std::string line;
    for (int dropped = 0; dropped < kDroppedLines && ReadLogLine(log, line); ++dropped) {
        old += line;
    }
    for (int reads = 1;; ++reads) {
        if (reads > kMaxCopyReads) RaiseError(kErrFileRead, 8);
        if (!ReadLogLine(log, line)) break;
        old += line;
        kept += line;
    }
    log.Close();
    // The old log is kept whole first; the log itself is replaced, never missing.
    const std::string backupPath = ResolvedPath(session, "log.bak");
    if (ReplaceFileEntryContents(backupPath, old) != ReplaceVerdict::Replaced) {
        RaiseSystemError(kErrFileRename, 2, ShownPath(backupPath));
    }
    if (ReplaceFileContents(logPath, kept) != ReplaceVerdict::Replaced) {
        RaiseSystemError(kErrFileRename, 3, ShownPath(logPath));
    }
}

}  // namespace kaskom
