#include "app/startup.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <optional>

#include "app/signal_watcher.h"
#include "app/status_command.h"
#include "core/builtin_command_files.h"
#include "core/command_line.h"
#include "core/error.h"
#include "core/failure_detail.h"
#include "core/headless_output.h"
#include "core/ini_file.h"
#include "core/program_dir_lock.h"
#include "core/session.h"
#include "core/stop_request.h"
#include "core/text_format.h"
#include "jobs/error_end.h"
#include "jobs/transfer.h"
#include "serial/port_names.h"
#include "utilities/journal_check.h"

#ifndef KASKOM_VERSION
#define KASKOM_VERSION "unknown"
#endif

namespace kaskom {
namespace {

/// The name of this program's own file ("kaskom", "kaskom-gui"), whatever argv[0] says.
std::string OwnProgramName() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "kaskom";
    const std::string path(self, static_cast<std::size_t>(n));
    return path.substr(path.rfind('/') + 1);
}

/// Windowed mode in a program that has no window: said before the directory is touched.
bool WindowedWithoutWindow(const Settings& s) {
    return !s.RunCommandFile && !s.TimeMode && !s.FirmwareMode && !s.FindMode && !s.CardFindMode;
}

void SayNoWindow() {
    std::fprintf(stderr,
                 "kaskom: windowed mode needs kaskom-gui and a display; "
                 "name a command file to run it in the background\n");
    std::fputs(UsageText().c_str(), stdout);
}

int Unavailable(const char* option, int exitCode) {
    std::fprintf(stderr, "kaskom: %s is not available in this build\n", option);
    return exitCode;
}

}  // namespace

bool SystemKnown() {
    struct utsname name {};
    return ::uname(&name) == 0;
}

void SetRunDefaults(Settings& s) {
    s.PortNumber = 1;
    s.BaudRate = 38400;
    s.ModemWait = 30;
    s.ModemUse = 0;
    s.Simulation = false;
    s.CommandExtension = "cmd";
}

void ReadRunSettings(Session& session) {
    SetRunDefaults(session.settings);
    ReadSettingsFile(session);
}

bool StartOrEndWithError(Session& session, const std::function<void(bool&)>& start) {
    bool transferReached = false;
    try {
        start(transferReached);
        return true;
    } catch (const Failure& failure) {
        RunErrorEnd(session, failure);
    } catch (const std::exception& unexpected) {
        RunErrorEnd(session, unexpected);
    }
    if (transferReached) WriteBuiltInCommandFiles(session);
    return false;
}

void PrintSettingsIfDebug(Session& session) {
    const Settings& s = session.settings;
    if (!s.SettingsFileFound) PrintStatusIfDebug(session, "\rSoubor .ini neexistuje.", false);
    PrintStatusIfDebug(
        session,
        Sprintf("\rNastavene hodnoty: \r\npripona_cmd = %s \rticho = %d \rzvuk = %d\rdebug = %d "
                "\rokno  = %d \rhlaseni = %d\r",
                s.CommandExtension.c_str(), s.Quiet ? 1 : 0, s.BeepSound, s.Debug ? 1 : 0,
                s.WindowShown ? 1 : 0, s.ReportResult ? 1 : 0),
        false);
}

int RunSingleAction(Session& session, const SingleActions& actions) {
    Settings& s = session.settings;
    // /time and /firmware run built-in command files: in a fresh directory they must exist
    // before the action, not only after it.
    if (s.TimeMode || s.FirmwareMode) WriteBuiltInCommandFiles(session);
    if (s.TimeMode) return actions.time ? actions.time(session) : Unavailable("/time", 0);
    if (s.FirmwareMode) {
        return actions.firmware ? actions.firmware(session) : Unavailable("/firmware", 1);
    }
    if (s.FindMode) return actions.find ? actions.find(session) : Unavailable("/find", 0);
    if (s.CardFindMode) {
        s.WindowShown = false;
        return actions.cardFind ? actions.cardFind(session) : Unavailable("/cardfind", 0);
    }
    return -1;
}

namespace {

/// This program has no window: a run that asks for one goes on without it and reports its
/// end and its errors on standard error instead, so that it still ends by itself.
void GoOnWithoutWindow(Settings& s) {
    std::fprintf(stderr, "kaskom: no window in this program; running in the background\n");
    s.WindowShown = false;
    s.WindowWithoutDisplay = true;
    s.ReportResult = true;
}

/// `transferReached` tells the caller that the built-in command files are due even when the
/// command file fails: the utilities need them on the next start.
int Start(Session& session, const SingleActions& actions, HeadlessOutput* headless,
          bool& transferReached) {
    Settings& s = session.settings;
    ReadRunSettings(session);
    if (headless) headless->EchoStatus(s.Debug || s.RawDebug);
    PrintSettingsIfDebug(session);

    if (const int code = RunSingleAction(session, actions); code >= 0) return code;
    if (!s.RunCommandFile || s.CommandFileName.empty()) {
        if (s.RunCommandFile) {
            // /zaves without a command file: there is nothing to run.
            StartTransfer(session);
        }
        // No window can open here: the program ends at once and leaves the directory alone.
        SayNoWindow();
        return 0;
    }
    if (s.WindowShown) GoOnWithoutWindow(s);
    transferReached = true;
    StartTransfer(session);
    WriteBuiltInCommandFiles(session);
    return session.exit.Wait();
}

/// --ports: the COM ports with their devices; the INI file's "comN" lines count. A broken
/// INI file is reported on stderr and ends with its code, without touching the status files.
int ListPorts(Session& session) {
    try {
        ReadRunSettings(session);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "kaskom: %s\n", FailureDetail(failure).c_str());
        return static_cast<int>(failure.Code());
    }
    std::fputs(PortListing(MachinePortTable(session.settings)).c_str(), stdout);
    return 0;
}

}  // namespace

int RunProgram(Session& session, std::span<const std::string> args, const SingleActions& actions,
               HeadlessOutput* headless, const HandOver& handOver) {
    if (!SystemKnown()) {
        session.output.ShowMessage("Program pracuje v neznamem operacnim systemu!",
                                   MessageIcon::Stop);
        return 0;
    }
    const CommandLineOutcome outcome = ParseCommandLine(session, args);
    switch (outcome.action) {
        case CommandLineAction::Help:
            std::fputs(UsageText(OwnProgramName()).c_str(), stdout);
            return 0;
        case CommandLineAction::Version:
            std::printf("%s %s\n", OwnProgramName().c_str(), KASKOM_VERSION);
            return 0;
        case CommandLineAction::VerifyJournal:
            return RunVerifyJournal(outcome.operands, stdout, stderr);
        case CommandLineAction::Status:
            return RunStatusCommand(outcome.operands, outcome.json, stdout, stderr);
        case CommandLineAction::Ports:
            return ListPorts(session);
        case CommandLineAction::Exit:
            return outcome.exitCode;
        case CommandLineAction::UsageError:
            return ReportUsageError(outcome, OwnProgramName());
        case CommandLineAction::Run:
            break;
    }
    if (handOver) handOver(session, args);
    if (WindowedWithoutWindow(session.settings)) {
        // Not even the lock file: nothing is written in the directory.
        SayNoWindow();
        return 0;
    }
    // From here SIGINT, SIGTERM and SIGHUP stop the job: it writes its log line and status
    // files with ErrorCode 67 and the run ends with 128 + the signal.
    StopRequest& stop = session.transfer.runner.Stop();
    const SignalWatcher signalWatcher(
        [&stop](int signal) { stop.Request(StopCause::Interrupt, signal); });
    // Nothing is written in the program directory before this point.
    std::optional<ProgramDirLock> lock;
    try {
        lock.emplace(
            session.settings.ProgramDir,
            [&session] {
                if (session.settings.Debug || ::isatty(STDERR_FILENO) == 1) {
                    std::fputs(
                        "kaskom: another run is using this program directory; waiting for it\n",
                        stderr);
                }
            },
            &stop);
    } catch (const JobStopped&) {
        // Stopped while another run had the directory: nothing of this run was written
        // there, and nothing may be.
        return 128 + stop.Signal();
    } catch (const Failure& failure) {
        // The lock file cannot be opened (another user's, unreadable): the run never goes on
        // unlocked, and writes nothing in a directory another run may hold.
        std::fprintf(stderr, "kaskom: %s\n", FailureDetail(failure).c_str());
        return static_cast<int>(failure.Code());
    }
    int code = 0;
    const bool started = StartOrEndWithError(session, [&](bool& transferReached) {
        code = Start(session, actions, headless, transferReached);
    });
    if (!started) code = session.exit.Wait();
    JoinTransferWorker(session);
    return code;
}

}  // namespace kaskom
