// Transfer dispatch: from a command file to a running worker.
//
// StartTransfer deletes the old status files, lets NextCommand load the command file and
// prepare its first command on the calling thread, writes "tk" and starts the worker of the
// link the header selects: the SerialWorker (pause CommandDelay between commands) or the
// SdWorker (no pauses). The worker trims the log, performs every command through the link's
// LinkOperations, appends the log line after each, shows "Komunikace uspesne ukoncena." when
// a window, Debug or ReportResult asks for it, counts the job in JobsDone, requests exit 0 in
// background mode and sets its done event. A failure anywhere ends in RunErrorEnd.
//
// Only one worker runs at a time: StartTransfer refuses a second job while one runs. A
// header that selects no link (network address, USB) ends the run with ErrorCode 51,
// place 50, instead of leaving an idle process.
#pragma once

#include <chrono>
#include <string_view>

namespace kaskom {

struct Session;

/// Place of ErrorCode 51 for a header that selects no link.
inline constexpr unsigned kNoLinkPlace = 50;
/// A link whose operations are not part of this build ends the run with ErrorCode 70
/// ("Tohle cmd neumim zatim zpracovat"), place 1.
inline constexpr unsigned kLinkMissingCode = 70;

/// Runs session.settings.CommandFileName. Returns false, touching nothing, when a worker
/// still runs (the window says so); true otherwise. Raises on failures of the first steps
/// (65/1, 65/11 deleting the status files, anything NextCommand raises, 51/50 no link):
/// the caller's thread top runs the error end.
bool StartTransfer(Session& session);

/// Runs a built-in command file such as "glog1.cmx" quietly (no window, Debug or report,
/// extension "cmx") and waits for its serial worker for at most `timeout`. Returns 0 when
/// the job ended (the settings restored), 1 on time-out or when a job was still running
/// (the settings left switched), 2 when the job failed: its error end has run and the exit
/// is requested, so the caller must not use the job's files.
int RunBuiltInCommandFile(Session& session, std::string_view name,
                          std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));

/// Blocks until the current worker thread (if any) has left its body and joins it.
void JoinTransferWorker(Session& session);

}  // namespace kaskom
