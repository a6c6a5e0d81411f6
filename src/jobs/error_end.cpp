#include "jobs/error_end.h"

#include <optional>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/failure_detail.h"
#include "core/file_names.h"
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
/// did not create is left alone.
void KeepLastWorkFile(Session& session) {
    if (!session.receivedWorkFileCreated) return;
    DeleteFile(ProgramPath(session, "wlasterr.tmp"));
    if (FileExists(ProgramPath(session, "work01.tmp"))) {
        RenameFile(ProgramPath(session, "work01.tmp"), ProgramPath(session, "wlasterr.tmp"));
    }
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
    const std::optional<int> exitCode = ExitCodeOf(session, code);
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
    try {
        WriteResultLog(session);
    } catch (...) {
        // Status files that cannot be written: the exit code still tells the outcome.
    }
    try {
        ShowErrorMessage(session, !exitCode);
        if (!detail.empty()) session.output.ShowFailureDetail(detail, s.Debug);
        if (s.ShowProgress) session.output.StopProgressIcon(ProgressKind::Transfer);
    } catch (...) {
        // A message that cannot be shown changes nothing of the outcome.
    }
    if (after == AfterEnd::KeepRunning) {
        // Nothing was received: no work file of this job to keep.
        try {
            ForgetCommandFile(session);
        } catch (...) {
        }
        session.inErrorEnd = false;
        return;
    }
    try {
        KeepLastWorkFile(session);
        ForgetCommandFile(session);
    } catch (...) {
    }
    if (exitCode) {
        session.exit.Request(*exitCode);
    } else {
        // "Zrušit": the window stays open for the next job.
        session.inErrorEnd = false;
    }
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
