#include "jobs/result_log.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/file_names.h"
#include "core/file_system.h"
#include "core/program_file.h"
#include "core/session.h"
#include "core/text_format.h"
#include "jobs/replace_file.h"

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

/// A status file that cannot be created stays as it was; one whose bytes cannot be written
/// raises 26/4.
void ReplaceStatusFile(const std::string& path, std::string_view content) {
    try {
        ReplaceFileEntry(path, content);
    } catch (const Failure& failure) {
        if (failure.Code() == kReplaceFailed && failure.Place() == kReplaceWriteFailed) {
            throw Failure(kErrFileWrite, 4, failure.OsError());
        }
    }
}

enum class LogVerdict { Written, OpenFailed, WriteFailed };

/// Appends `line` to the log at `path`. A log that does not open is OpenFailed, except in a
/// directory that does not exist (WriteFailed, as is a failed write or close).
LogVerdict AppendLogLine(const std::string& path, std::string_view line) {
    // Non-blocking: a log that is a FIFO without a reader must not hold the run.
    FileDescriptor log = OpenFile(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK);
    if (!log) return errno == ENOENT ? LogVerdict::WriteFailed : LogVerdict::OpenFailed;
    if (!WriteAll(log.Get(), line)) return LogVerdict::WriteFailed;
    if (!log.Close()) return LogVerdict::WriteFailed;
    return LogVerdict::Written;
}

}  // namespace

std::string FormatResultLogLine(const Session& session, const std::tm& when) {
    const Settings& s = session.settings;
    const auto day = static_cast<unsigned>(when.tm_mday);
    const auto month = static_cast<unsigned>(when.tm_mon + 1);
    const auto year = static_cast<unsigned>(when.tm_year + 1900);
    const auto hour = static_cast<unsigned>(when.tm_hour);
    const auto minute = static_cast<unsigned>(when.tm_min);
    const char* terminal = s.TerminalText.c_str();
    const char* command = session.command.CommandText.c_str();
    switch (s.Link) {
        case LinkKind::Serial:
            return Sprintf("%02u-%02u-%04u,%02u:%02u,%02u,%s,%s;%d,%04u\r\n", day, month, year,
                           hour, minute, s.ErrorCode, terminal, command,
                           static_cast<int>(s.PortNumber), s.ErrorPlace);
        case LinkKind::SdCard:
            return Sprintf("%02u-%02u-%04u,%02u:%02u,%02u,%s,%s;C,%04u\r\n", day, month, year, hour,
                           minute, s.ErrorCode, terminal, command, s.ErrorPlace);
        case LinkKind::Network:
        case LinkKind::Usb:
            break;
    }
    return {};
}

void WriteResultLog(Session& session) {
    const Settings& s = session.settings;
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);

    const std::string path = ResolvedPath(session, session.commandFile.LogFileName);
    const LogVerdict verdict = AppendLogLine(path, FormatResultLogLine(session, when));
    // The status files tell the outcome whether or not the log took its line: a caller
    // waits for them.
    if (!(session.command.KeepConnection && s.ErrorCode == 0)) WriteStatusFiles(session);
    if (verdict == LogVerdict::OpenFailed && (s.Debug || s.WindowWithoutDisplay)) {
        session.output.ShowMessage("Nepodarilo se otevrit logovy soubor.",
                                   MessageIcon::Exclamation);
    } else if (verdict != LogVerdict::Written && ShowsLogFailures(s)) {
        session.output.ShowMessage("\nNepodarilo se zapsat do logoveho souboru.",
                                   MessageIcon::Exclamation);
    }
}

void WriteStatusFiles(Session& session) {
    const std::uint32_t code = session.settings.ErrorCode;
    const std::string_view err = code == 0 ? "0" : code == kErrNoRegister ? "2" : "1";
    const std::string_view text = code == 0 ? "151\r\n" : "9\r\n";
    // Each file is replaced whole, so that a reader (or a full disk) never sees it empty.
    ReplaceStatusFile(ResolvedPath(session, "err"), err);
    ReplaceStatusFile(ResolvedPath(session, "error.txt"), text);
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

    ProgramFile work = OpenProgramFile(session, "work03.tmp", 'w');
    std::string line;
    for (int dropped = 0; dropped < kDroppedLines && ReadLogLine(log, line); ++dropped) {
    }
    for (int reads = 1;; ++reads) {
        if (reads > kMaxCopyReads) RaiseError(kErrFileRead, 8);
        if (!ReadLogLine(log, line)) break;
        work.Write(line);
    }
    const std::string workPath = work.Path();
    log.Close();
    work.Close();

    DeleteFile(ProgramPath(session, "log.bak"));
    const std::string backupPath = ProgramPath(session, "log.bak");
    if (!RenamePath(logPath, backupPath)) RaiseSystemError(kErrFileRename, 2);
    if (!RenamePath(workPath, logPath)) RaiseSystemError(kErrFileRename, 3);
}

}  // namespace kaskom
