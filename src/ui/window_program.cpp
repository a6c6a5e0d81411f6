#include "ui/window_program.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>
#include <thread>

#include "app/handover.h"
#include "app/signal_watcher.h"
#include "core/builtin_command_files.h"
#include "core/command_line.h"
#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "core/stop_request.h"
#include "jobs/error_end.h"
#include "jobs/transfer.h"
#include "ui/main_window.h"
#include "ui/qt_output.h"
#include "ui/window_placement.h"
#include "ui/window_texts.h"

namespace kaskom {
namespace {

/// Waits for the run's exit request on its own thread and hands it to the window, which
/// offers unsaved text for saving and then ends the event loop with it.
class ExitWatcher {
  public:
    ExitWatcher(Session& session, MainWindow& window)
        : thread_([&session, &window] {
              const int code = session.exit.Wait();
              window.Post([&window, code] { window.EndRequested(code); });
          }) {}
    ~ExitWatcher() { thread_.join(); }
    ExitWatcher(const ExitWatcher&) = delete;
    ExitWatcher& operator=(const ExitWatcher&) = delete;

  private:
    std::thread thread_;
};

/// Cancels every dialog that stands open, so that nothing waits for an answer.
void CancelOpenDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
            dialog->reject();
        }
    }
}

bool SingleActionAsked(const Settings& s) {
    return s.TimeMode || s.FirmwareMode || s.FindMode || s.CardFindMode;
}

/// Steps up to the start of the transfer; failures raise.
void Start(Session& session, MainWindow& window, const SingleActions& actions,
           bool& transferReached) {
    Settings& s = session.settings;
    ReadRunSettings(session);
    // Without a command file the window is shown whatever "okno" says: a hidden window with
    // nothing to run would be an idle process nobody can end.
    if (!s.RunCommandFile && !SingleActionAsked(s)) s.WindowShown = true;
    if (s.WindowShown) window.show();
    session.windowOpen = s.WindowShown;
    PrintSettingsIfDebug(session);
    if (SingleActionAsked(s)) {
        // Like a menu entry, once the event loop turns: the window paints first, the error
        // box comes over it, and the GUI thread never waits for the action.
        const QString text =
            QString::fromUtf8(s.FindMode ? kSearchingRegister : kRunningSingleAction);
        QTimer::singleShot(0, &window, [&session, &window, actions, text] {
            window.StartSingleAction(
                text, [&session, actions] { return RunSingleAction(session, actions); });
        });
        return;
    }
    if (s.RunCommandFile) {
        transferReached = true;
        window.CommunicateCurrent();
    }
    WriteBuiltInCommandFiles(session);
}

}  // namespace

bool WindowRunWanted(std::span<const std::string> args) {
    RecordingOutput silent;
    Session scratch(silent);
    if (ParseCommandLine(scratch, args).action != CommandLineAction::Run) return false;
    // A Qt platform that needs no display server (offscreen, linuxfb, vnc ...) counts too.
    const std::string platform =
        std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    const bool serverless =
        !platform.empty() && !platform.starts_with("xcb") && !platform.starts_with("wayland");
    const bool screen = DisplayAvailable() || serverless;
    return screen && WantsWindow(scratch);
}

int RunWindowProgram(Session& session, QtOutput& output, std::span<const std::string> args,
                     const SingleActions& actions,
                     const std::function<void(MainWindow&)>& windowMade) {
    if (!SystemKnown()) {
        output.ShowMessage("Program pracuje v neznamem operacnim systemu!", MessageIcon::Stop);
        return 0;
    }
    const CommandLineOutcome outcome = ParseCommandLine(session, args);
    if (outcome.action == CommandLineAction::UsageError) return ReportUsageError(outcome);
    if (outcome.action != CommandLineAction::Run) {
        return outcome.action == CommandLineAction::Exit ? outcome.exitCode : 0;
    }
    // SIGINT, SIGTERM and SIGHUP stop the job as "Zrušit" does, and then end the program
    // with 128 + the signal (the job's error end has written the log line by then). The
    // program is ending: a box or dialog the job waits in no longer holds it (boxes take
    // their default answers, as when the window is closed; dialogs are cancelled).
    const SignalWatcher signalWatcher([&session, &output](int signal) {
        JobRunner& runner = session.transfer.runner;
        // Closed first, so that a job waiting in a box takes its default answer and goes on
        // to its end rather than being unwound in the middle of it.
        output.Close();
        runner.Stop().Request(StopCause::Interrupt, signal);
        output.Jobs().Post(CancelOpenDialogs);
        runner.WaitIdle();
        session.exit.Request(128 + signal);
    });
    // The window stands open without holding the directory: each job takes its lock on the
    // job runner's thread (MainWindow::StartJob).
    QApplication::setQuitOnLastWindowClosed(false);
    MainWindow window(session, output);
    const WindowPlacement placement(window);  // where the user left it last time
    if (windowMade) windowMade(window);
    int code = 0;
    {
        ExitWatcher watcher(session, window);
        StartOrEndWithError(session, [&](bool& transferReached) {
            Start(session, window, actions, transferReached);
        });
        code = QApplication::exec();
        output.Close();
        session.exit.Request(code);  // releases the watcher when the loop ended otherwise
    }
    window.hide();
    JoinTransferWorker(session);
    return session.exit.Code().value_or(code);
}

}  // namespace kaskom
