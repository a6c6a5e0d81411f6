#include "jobs/transfer.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/failure_detail.h"
#include "core/file_names.h"
#include "core/part_file.h"
#include "core/session.h"
#include "jobs/command_interpreter.h"
#include "jobs/error_end.h"
#include "jobs/result_log.h"
#include "link/link_operations.h"

namespace kaskom {
namespace {

enum class Worker { Serial, SdCard };

void DeleteStatusFile(Session& session, std::string_view name, std::uint32_t place) {
    const std::string path = ProgramPath(session, name);
    if (const int error = DeleteFile(path); error != 0) {
        errno = error;
        RaiseSystemError(kErrFileDelete, place, ShownPath(path));
    }
}

void WriteTk(Session& session) {
    ReplaceOwnFile(ResolveFileName(ProgramPath(session, "tk")), "1");
}

void PauseBetweenCommands(const Session& session) {
    const std::int32_t delay = session.settings.CommandDelay;
    if (delay > 0) session.transfer.runner.Stop().Pause(std::chrono::milliseconds(delay));
}

void EndOfJob(Session& session) {
    const Settings& s = session.settings;
    if (s.WindowShown || s.Debug || s.ReportResult) {
        session.output.ShowMessage("Komunikace uspesne ukoncena.", MessageIcon::Exclamation);
    }
    ++session.JobsDone;
    if (s.RunCommandFile && !s.WindowShown) session.exit.Request(0);
}

/// The commands of the job; returns whether the done event is to be set.
bool RunCommands(Session& session, LinkOperations& link, Worker worker, bool haveCommand) {
    link.Begin(session);
    TrimResultLog(session);
    if (haveCommand) {
        bool first = true;
        do {
            if (!first && worker == Worker::Serial) PauseBetweenCommands(session);
            first = false;
            link.Perform(session);
            WriteResultLog(session);
            link.AfterCommand(session);
        } while (NextCommand(session));
    } else {
        // A header without commands: nothing to do, but the caller still gets its answer.
        WriteStatusFiles(session);
    }
    link.End(session);
    EndOfJob(session);
    // A serial job in Simulation leaves its done event unset.
    return !(worker == Worker::Serial && session.settings.Simulation);
}

/// The body of the job on the runner's worker. A quiet stop (JobStopped) closes the link and
/// leaves without a word: whoever stopped the job tells its outcome.
void RunJob(Session& session, std::unique_ptr<LinkOperations> link, Worker worker,
            bool haveCommand) {
    TransferState& state = session.transfer;
    bool setDone = true;
    bool stopped = false;
    try {
        setDone = RunCommands(session, *link, worker, haveCommand);
    } catch (const Failure& failure) {
        // Closing the port forgets its name; the failure line names the port it met.
        const std::string openPort = session.linkSubject;
        link->Abort(session);
        session.linkSubject = openPort;
        RunErrorEnd(session, failure);
        session.linkSubject.clear();
    } catch (const JobStopped&) {
        link->Abort(session);
        stopped = true;
    } catch (const std::exception& unexpected) {
        link->Abort(session);
        RunErrorEnd(session, unexpected);
    }
    link.reset();
    if (stopped) throw JobStopped{};  // the runner notes how the job left
    if (setDone && worker == Worker::Serial) state.WorkerDoneEvent.Set();
}

}  // namespace

void JoinTransferWorker(Session& session) {
    session.transfer.runner.Join();
}

bool StartTransfer(Session& session) {
    TransferState& state = session.transfer;
    Settings& s = session.settings;
    // On the runner's worker (a job of the window, a utility's built-in transfer there) the
    // transfer runs inline: that job already holds the directory.
    const bool onWorker = state.runner.OnWorker();
    if (state.runner.Running() && !onWorker) {
        if (s.WindowShown) {
            session.output.ShowMessage("Předchozí komunikace ještě neskončila.",
                                       MessageIcon::Exclamation);
        }
        return false;
    }
    JoinTransferWorker(session);
    // A quiet stop or a "Zrušit" belonged to the job before (the runner forgets them when
    // it starts the next one); an interrupt by a signal ends the run here.
    StopRequest& stop = state.runner.Stop();
    if (!onWorker) stop.Clear();
    stop.RaiseIfRequested();

    ForgetCommandFile(session);
    s.ErrorCode = 0;
    s.ErrorPlace = 0;
    DeleteStatusFile(session, "err", 1);
    DeleteStatusFile(session, "error.txt", 11);
    const bool haveCommand = NextCommand(session);

    Worker worker = Worker::Serial;
    const LinkFactory* factory = nullptr;
    switch (session.commandFile.SelectedLink) {
        case LinkKind::Serial:
            factory = &state.links.serial;
            break;
        case LinkKind::SdCard:
            worker = Worker::SdCard;
            factory = &state.links.sdCard;
            break;
        case LinkKind::Network:
        case LinkKind::Usb:
            RaiseError(kErrCommandFileContent, kNoLinkPlace);
    }
    if (!*factory) RaiseError(kLinkMissingCode, 1);
    std::unique_ptr<LinkOperations> link = (*factory)(session);
    if (!link) RaiseError(kLinkMissingCode, 1);

    if (worker == Worker::Serial) {
        s.Link = LinkKind::Serial;
        state.WorkerDoneEvent.Reset();
    }
    WriteTk(session);
    if (onWorker) {
        RunJob(session, std::move(link), worker, haveCommand);
        return true;
    }
    try {
        // The link moves into the job only once the thread runs; shared so that the body
        // stays copyable.
        auto shared = std::make_shared<std::unique_ptr<LinkOperations>>(std::move(link));
        state.runner.Start([&session, shared, worker, haveCommand] {
            RunJob(session, std::move(*shared), worker, haveCommand);
        });
    } catch (const std::system_error& error) {
        errno = error.code().value();
        if (worker == Worker::Serial) RaiseSystemError(kErrSerialThread, 2);
        RaiseSystemError(kErrThreadCreate, 202);
    }
    return true;
}

namespace {

/// The settings a built-in command file may switch and gives back after a good run, named
/// once so that saving and restoring cannot drift apart.
auto BuiltInSwitches(Configuration& c) {
    return std::tie(c.Debug, c.Quiet, c.NoComm, c.NoDtr, c.ReportResult, c.WindowShown,
                    c.RunCommandFile, c.CommandExtension);
}
using BuiltInSwitchValues = std::tuple<bool, bool, bool, bool, bool, bool, bool, std::string>;

/// A built-in transfer on the runner's worker (a utility of the window): the job runs on
/// this thread, and a watchdog stops it quietly when `timeout` passes. Returns 1 (time-out)
/// or 2 (failed, its error end has run), nothing when the job ended well.
std::optional<int> RunInline(Session& session, std::chrono::milliseconds timeout) {
    StopRequest& stop = session.transfer.runner.Stop();
    ManualResetEvent ended;
    std::thread watchdog([&stop, &ended, timeout] {
        if (!ended.WaitFor(timeout)) stop.Request(StopCause::Quiet);
    });
    bool stopped = false;
    try {
        StartTransfer(session);
    } catch (const JobStopped&) {
        stopped = true;
    } catch (...) {
        ended.Set();
        watchdog.join();
        stop.ClearQuiet();
        throw;
    }
    ended.Set();
    watchdog.join();
    // A watchdog that fired just as the job ended leaves nothing behind either.
    stop.ClearQuiet();
    if (stopped) return 1;
    if (session.settings.ErrorCode != 0) return 2;
    return std::nullopt;
}

}  // namespace

int RunBuiltInCommandFile(Session& session, std::string_view name,
                          std::chrono::milliseconds timeout) {
    Settings& s = session.settings;
    const BuiltInSwitchValues saved = BuiltInSwitches(s);
    s.WindowShown = false;
    s.Debug = false;
    s.ReportResult = false;
    s.CommandExtension = "cmx";
    s.CommandFileName = std::string(name);
    if (session.transfer.runner.OnWorker()) {
        const std::optional<int> outcome = RunInline(session, timeout);
        if (outcome) return *outcome;
        BuiltInSwitches(s) = saved;
        return 0;
    }
    if (!StartTransfer(session)) return 1;

    // The wait ends when the job leaves: by itself, through its error end, or at a stop
    // (a signal, an error end on another thread), which every wait of the job observes; the
    // time-out stops it. The done event then tells whether its command file was finished.
    JobRunner& runner = session.transfer.runner;
    if (!runner.WaitFor(timeout)) runner.StopAndJoin(StopCause::Quiet);
    JoinTransferWorker(session);
    ManualResetEvent& done = session.transfer.WorkerDoneEvent;
    const bool finished = done.IsSet();
    done.Reset();
    if (runner.LastJobStopped()) {
        runner.Stop().ClearQuiet();
        return 1;
    }
    if (s.ErrorCode != 0) return 2;
    // A serial job in Simulation leaves its event unset: nothing will set it any more.
    if (!finished) return 1;
    BuiltInSwitches(s) = saved;
    return 0;
}

}  // namespace kaskom
