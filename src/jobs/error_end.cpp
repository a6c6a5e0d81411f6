#include "jobs/error_end.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "blocks/work_file.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/failure_detail.h"
#include "core/file_names.h"
#include "core/program_dir_lock.h"
#include "core/session.h"
#include "core/stop_request.h"
#include "core/text_format.h"
#include "jobs/command_interpreter.h"
#include "jobs/result_log.h"

namespace kaskom {
namespace {

void ShowErrorMessage(Session& session, bool cancelled) {
    const Settings& s = session.settings;
    if (cancelled || !(s.WindowShown || session.windowOpen || s.Debug || s.ReportResult)) return;
    const std::string text(ErrorMessage(s.ErrorCode));
    session.output.ShowMessage(Sprintf("Chyba %u, %u, LastError %u. \n%s", s.ErrorCode,
                                       s.ErrorPlace, s.LastOsError, text.c_str()),
                               MessageIcon::Exclamation);
}

/// The last received work file is kept for a look after the failure; a work file this run
/// did not create is left alone. Returns whether this run's work file is now "wlasterr.tmp".
bool KeepLastWorkFile(Session& session) {
    if (!session.receivedWorkFileCreated) return false;
    DeleteFile(ProgramPath(session, "wlasterr.tmp"));
    if (!FileExists(ProgramPath(session, "work01.tmp"))) return false;
    return RenameFile(ProgramPath(session, "work01.tmp"), ProgramPath(session, "wlasterr.tmp"));
}

/// What the run will not keep goes before its traces are written, so that a full disk has
/// room for them: the work file of an upload (kept with Debug, as after a finished one). A
/// conversion's partial output went already (PartFile).
void FreeWorkFiles(Session& session) {
    if (!session.settings.Debug) DeleteFile(ProgramPath(session, kSendWorkFile));
}

bool NoRoom(int error) {
    return error == ENOSPC || error == EDQUOT;
}

std::string_view StatusFileName(std::uint32_t place) {
    return place == kErrFilePlace ? "err" : "error.txt";
}

void ReportLogFailure(const LogAppend& log) {
    std::fprintf(stderr, "kaskom: the log line could not be written to %s (%s)\n",
                 ShownPath(log.path).c_str(), std::strerror(log.error));
}

void ReportStatusFileFailure(const StatusFileFailure& failure) {
    const std::string path = ShownPath(failure.path);
    if (failure.oldGone) {
        std::fprintf(stderr,
                     "kaskom: the status file %s could not be written (%s); no old one is left\n",
                     path.c_str(), std::strerror(failure.error));
    } else {
        std::fprintf(stderr,
                     "kaskom: the status file %s could not be written (%s) nor removed: its old "
                     "content (owner %s) does not tell this run's outcome\n",
                     path.c_str(), std::strerror(failure.error), failure.ownerNote.c_str());
    }
}

/// The log line, then the status files, the last word of the run. A status file that cannot
/// be written gets a line of its own (the file's name in the command column), unless the
/// failure being ended is that one; the run then ends with its code (26).
void WriteTraces(Session& session, bool keptWorkFile, std::optional<int>& exitCode) {
    Settings& s = session.settings;
    const bool statusFileCause = IsStatusFileFailure(s.ErrorCode, s.ErrorPlace);
    const bool logCause =
        s.ErrorPlace == kLogPlace && (s.ErrorCode == kErrFileWrite || s.ErrorCode == kErrFileOpen);
    // The traces matter more than the copy of the last received data: on a full disk it
    // goes to make room for them.
    auto freeRoom = [&](int error) {
        if (!NoRoom(error) || !keptWorkFile) return false;
        keptWorkFile = false;
        return DeleteFile(ProgramPath(session, "wlasterr.tmp")) == 0;
    };
    const std::optional<std::string_view> column =
        statusFileCause ? std::optional<std::string_view>(StatusFileName(s.ErrorPlace))
                        : std::nullopt;
    LogAppend log = AppendResultLogLine(session, column);
    if (!log.written && freeRoom(log.error)) log = AppendResultLogLine(session, column);
    if (!log.written && !logCause) ReportLogFailure(log);

    std::optional<StatusFileFailure> failure = TryWriteStatusFiles(session);
    if (failure && freeRoom(failure->error)) failure = TryWriteStatusFiles(session);
    if (!failure) return;
    ReportStatusFileFailure(*failure);
    if (!statusFileCause) {
        s.ErrorCode = kErrFileWrite;
        s.ErrorPlace = failure->place;
        s.LastOsError = static_cast<std::uint32_t>(failure->error);
        AppendResultLogLine(session, StatusFileName(failure->place));
    }
    if (exitCode) exitCode = static_cast<int>(kErrFileWrite);
}

/// The exit code of a failure: an interrupt by a signal ends as shells expect (128 + the
/// signal); "Zrušit" in the window ends nothing (nothing).
std::optional<int> ExitCodeOf(const Session& session, std::uint32_t code) {
    if (code != kErrInterrupted) return static_cast<int>(code);
    const int signal = session.transfer.runner.Stop().Signal();
    if (signal == 0) return std::nullopt;
    return 128 + signal;
}

enum class AfterEnd { Exit, KeepRunning };

/// The job stops and leaves first: after the failure nothing more goes on the line, and no
/// file or record the job uses is read or moved under it.
void StopJobFirst(Session& session) {
    JobRunner& runner = session.transfer.runner;
    if (runner.Running() && !runner.OnWorker()) runner.StopAndJoin(StopCause::Quiet);
}

void End(Session& session, std::uint32_t code, std::uint32_t place, std::uint32_t osError,
         const std::string& detail, AfterEnd after = AfterEnd::Exit) {
    StopJobFirst(session);
    std::optional<int> exitCode = ExitCodeOf(session, code);
    if (session.inErrorEnd.exchange(true)) {
        if (exitCode) session.exit.Request(*exitCode);
        return;
    }
    Settings& s = session.settings;
    s.ErrorCode = code;
    s.ErrorPlace = place;
    s.LastOsError = osError;
    // The log line and the status files come first: a caller waiting for them must not
    // depend on a message getting through (a window left open, a standard error gone).
    // A run that could not take the directory's lock writes nothing there: the directory
    // belongs to the run that holds it.
    if (!IsProgramDirLockFailure(code, place)) {
        try {
            bool keptWorkFile = false;
            if (after == AfterEnd::Exit) {
                FreeWorkFiles(session);
                keptWorkFile = KeepLastWorkFile(session);
            }
            WriteTraces(session, keptWorkFile, exitCode);
        } catch (...) {
            // Without memory for a path, the exit code still tells the outcome.
        }
    }
    try {
        ShowErrorMessage(session, !exitCode);
        if (!detail.empty()) session.output.ShowFailureDetail(detail, s.Debug);
        if (s.ShowProgress) session.output.StopProgressIcon(ProgressKind::Transfer);
    } catch (...) {
        // A message that cannot be shown changes nothing of the outcome.
    }
    try {
        ForgetCommandFile(session);
    } catch (...) {
    }
    if (after == AfterEnd::KeepRunning || !exitCode) {
        // The window stays open for the next job ("Zrušit", a slip at the window).
        session.inErrorEnd = false;
        return;
    }
    session.exit.Request(*exitCode);
}

/// "/20-00/D6/;P_TAX of tax.cmd" while a command runs; empty before the first.
std::string CommandShown(const Session& session) {
    const std::string& text = session.command.CommandText;
    if (text.empty()) return {};
    std::string shown = text;
    const std::string& data = session.command.DataFileName;
    if (!data.empty()) shown.append(";").append(data, 0, data.rfind('.'));
    if (!session.settings.CommandFileName.empty()) {
        shown += " of " + session.settings.CommandFileName;
    }
    return shown;
}

}  // namespace

void RunErrorEnd(Session& session, const Failure& failure) noexcept {
    StopJobFirst(session);
    std::string detail;
    try {
        detail = FailureDetail(failure, session.linkSubject, CommandShown(session));
    } catch (...) {
        // Without memory for the line, the error end goes on without it.
    }
    End(session, failure.Code(), failure.Place(), failure.OsError(), detail);
}

void RunErrorEndKeepingRun(Session& session, const Failure& failure) noexcept {
    StopJobFirst(session);
    std::string detail;
    try {
        detail = FailureDetail(failure);
    } catch (...) {
    }
    End(session, failure.Code(), failure.Place(), failure.OsError(), detail, AfterEnd::KeepRunning);
}

void RunErrorEnd(Session& session, const std::exception& unexpected) noexcept {
    std::string detail;
    try {
        detail = std::string("internal failure (error 100, place 900): ") + unexpected.what();
    } catch (...) {
    }
    End(session, 100, kUnexpectedFailurePlace, 0, detail);
}

}  // namespace kaskom
