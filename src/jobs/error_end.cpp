#include "jobs/error_end.h"

#include "core/error.h"
#include "core/error_messages.h"
#include "core/failure_detail.h"
#include "core/file_names.h"
#include "core/session.h"
#include "core/text_format.h"
#include "jobs/command_interpreter.h"
#include "jobs/result_log.h"

namespace kaskom {
namespace {

void ShowErrorMessage(Session& session) {
    const Settings& s = session.settings;
    if (!(s.WindowShown || s.Debug || s.ReportResult)) return;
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

enum class AfterEnd { Exit, KeepRunning };

void End(Session& session, std::uint32_t code, std::uint32_t place, std::uint32_t osError,
         const std::string& detail, AfterEnd after = AfterEnd::Exit) {
    if (session.inErrorEnd.exchange(true)) {
        session.exit.Request(static_cast<int>(code));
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
        ShowErrorMessage(session);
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
    session.exit.Request(static_cast<int>(code));
}

/// "/20-00/D6/;P_TAX of tax.cmd" while a command runs; empty before the first.
std::string CommandShown(const Session& session) {
    const std::string& text = session.command.CommandText;
    if (text.empty()) return {};
    std::string shown = text;
    const std::string& data = session.command.DataFileName;
    if (!data.empty()) shown += ";" + data.substr(0, data.rfind('.'));
    if (!session.settings.CommandFileName.empty()) {
        shown += " of " + session.settings.CommandFileName;
    }
    return shown;
}

}  // namespace

void RunErrorEnd(Session& session, const Failure& failure) noexcept {
    std::string detail;
    try {
        detail = FailureDetail(failure, session.linkSubject, CommandShown(session));
    } catch (...) {
        // Without memory for the line, the error end goes on without it.
    }
    End(session, failure.Code(), failure.Place(), failure.OsError(), detail);
}

void RunErrorEndKeepingRun(Session& session, const Failure& failure) noexcept {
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
