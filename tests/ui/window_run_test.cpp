// Running command files from the window, and how a run through the window program ends.
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "app/program_parts.h"
#include "core/program_dir_lock.h"
#include "sim/simulator_thread.h"
#include "support/scoped_env.h"
#include "ui/job_bar.h"
#include "ui/port_dialog.h"
#include "ui/terminal_view.h"
#include "ui/window_program.h"
#include "ui/window_texts.h"
#include "window_fixture.h"

namespace kaskom::test {
namespace {

constexpr const char* kJob = "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n";

/// The part of a log line after date and time: "code,terminal,command;port,place".
std::string LastOutcome(const std::string& log) {
    std::istringstream lines(log);
    std::string line;
    std::string last;
    while (std::getline(lines, line)) last = line;
    if (!last.empty() && last.back() == '\r') last.pop_back();
    const auto second = last.find(',', last.find(',') + 1);
    return second == std::string::npos ? last : last.substr(second + 1);
}

/// A simulated register at 38400 baud, terminal 1, with its sample memory in `memory`.
sim::SimOptions RegisterIn(const std::filesystem::path& memory) {
    sim::SimOptions options;
    options.memoryDir = memory;
    return options;
}

class RunTest : public WindowTest {
  protected:
    RunTest() {
        PlugInLinks(session);
        session.settings.WindowShown = true;
        session.settings.CommandExtension = "cmd";
    }
};

TEST_F(RunTest, CtrlORunsTheChosenCommandFileAgainstTheRegister) {
    sim::SimulatorThread sim(RegisterIn(dir / "register"));
    const ScopedEnv com1("KASKOM_COM1", sim.DevicePath());
    session.settings.Debug = true;  // the run prints its steps on the status screen
    session.settings.CommandDelay = 100;
    dir.Write("t.cmd", kJob);
    chosen = Path("t.cmd");
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.JobsDone == 1; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.transfer.runner.Running(); }, 5000));
    EXPECT_EQ(window->windowTitle(), "Komunikace s ER-A280N/F - t.cmd");
    EXPECT_EQ(LastOutcome(dir.Read("era.log")), "00,000001,/20-00/D6/;1,0000");
    EXPECT_EQ(dir.Read("err"), "0");
    EXPECT_EQ(dir.Read("error.txt"), "151\r\n");
    EXPECT_FALSE(dir.Read("P_TAX.dat").empty());
    EXPECT_TRUE(boxes.Texts().contains("Komunikace uspesne ukoncena."));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->Terminal()->Shown() == output.Snapshot(); }, 5000));
    std::string screen;
    for (const auto& row : window->Terminal()->Shown().cells) screen.append(row.begin(), row.end());
    EXPECT_NE(screen.find("Pracuji se souborem P_TAX.dat."), std::string::npos) << screen;
    EXPECT_FALSE(session.exit.Code().has_value());  // the window stays open
}

TEST_F(RunTest, SlipsInChoosingACommandFileKeepTheWindowOpen) {
    struct Case {
        const char* action;
        const char* chosen;  ///< nothing: "Komunikuj!" without a command file
        std::uint32_t code;
        std::uint32_t place;
    };
    const Case cases[] = {
        {"communicate", nullptr, 50, 1},
        {"openAndCommunicate", "job.txt", 50, 3},  // through "Všechny soubory"
        {"communicate", "gone.cmd", 30, 1},        // chosen, then removed
    };
    dir.Write("job.txt", kJob);
    int boxesSeen = 0;
    for (const Case& c : cases) {
        // Twice each: the error end is ready again after a slip.
        for (int round = 0; round < 2; ++round) {
            if (c.chosen != nullptr) {
                session.settings.CommandFileName = c.chosen;
                chosen = Path(c.chosen);
            }
            std::remove(Path("err").toLocal8Bit().constData());
            window->Action(c.action)->trigger();
            // The job runs on the job runner; the window turns meanwhile.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !session.transfer.runner.Running(); }, 10000));
            EXPECT_FALSE(session.exit.Code().has_value()) << c.code << "/" << c.place;
            EXPECT_EQ(session.settings.ErrorCode, c.code);
            EXPECT_EQ(session.settings.ErrorPlace, c.place);
            EXPECT_EQ(dir.Read("err"), "1");
            EXPECT_EQ(dir.Read("error.txt"), "9\r\n");
            EXPECT_EQ(LastOutcome(dir.Read("error.log")).substr(0, 3),
                      std::to_string(c.code) + ",");
            ASSERT_EQ(boxes.Texts().size(), ++boxesSeen);
            EXPECT_TRUE(boxes.Texts().back().startsWith(
                QStringLiteral("Chyba %1, %2,").arg(c.code).arg(c.place)))
                << boxes.Texts().back().toStdString();
        }
    }
    EXPECT_TRUE(window->isVisible());
}

TEST_F(RunTest, ACommandFileOutsideTheProgramDirectoryIsNotRun) {
    std::filesystem::create_directory(dir / "elsewhere");
    dir.Write("elsewhere/t.cmd", kJob);
    dir.Write("t.cmd", kJob);  // the file of that name that would run instead
    chosen = Path("elsewhere/t.cmd");
    window->Action("openAndCommunicate")->trigger();
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].contains(QString::fromUtf8("není v adresáři programu")))
        << boxes.Texts()[0].toStdString();
    EXPECT_FALSE(session.transfer.runner.Running());
    EXPECT_FALSE(dir.Exists("tk"));  // no job started
    EXPECT_EQ(window->windowTitle(), "Komunikace s ER-A280N/F");
    EXPECT_FALSE(session.exit.Code().has_value());
}

/// The whole window program, as kaskom-gui runs it.
int RunProgramWithWindow(const std::vector<std::string>& args,
                         const std::function<void(MainWindow&)>& windowMade = {}) {
    QtOutput out;
    Session session(out);
    PlugInLinks(session);
    return RunWindowProgram(session, out, args, ProgramActions(), windowMade);
}

TEST(WindowProgramTest, WorkerFailureShowsItsBoxThenEndsWithItsCode) {
    TempDir dir;
    dir.Write("t.cmd", kJob);
    const ScopedEnv com1("KASKOM_COM1", (dir / "no-such-device").string());
    BoxWatcher boxes;
    const int code = RunProgramWithWindow({dir.Prefix() + "kaskom", "t.cmd", "/window"});
    EXPECT_EQ(code, 92);
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith("Chyba 92")) << boxes.Texts()[0].toStdString();
    EXPECT_EQ(dir.Read("err"), "1");
    EXPECT_TRUE(dir.Exists("timd.cmx"));  // the built-in command files were written
}

TEST(WindowProgramTest, BackgroundRunStillEndsOnAMissingCommandFile) {
    TempDir dir;
    BoxWatcher boxes;
    EXPECT_EQ(RunProgramWithWindow({dir.Prefix() + "kaskom", "missing.cmd", "/window"}), 30);
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith("Chyba 30, 1,")) << boxes.Texts()[0].toStdString();
    EXPECT_EQ(dir.Read("err"), "1");
}

/// When a widget first painted, and how many boxes had come by then.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(const BoxWatcher& boxes) : boxes_(boxes) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !at) {
            at = std::chrono::steady_clock::now();
            boxesBefore = boxes_.Texts().size();
        }
        return QObject::eventFilter(watched, event);
    }
    std::optional<std::chrono::steady_clock::time_point> at;
    qsizetype boxesBefore = -1;

  private:
    const BoxWatcher& boxes_;
};

struct SingleActionCase {
    const char* option;
    const char* box;  ///< how the box that ends the run begins; null: the run ends without one
    int code;
};

class SingleActionWindowTest : public ::testing::TestWithParam<SingleActionCase> {};

TEST_P(SingleActionWindowTest, WindowPaintsAtOnceTheBoxComesOverItAndClosingItEnds) {
    // The port names no device. The action runs as a job once the event loop turns, so the
    // window paints first, a failure's box comes over it, and its OK ends the program.
    TempDir dir;
    const ScopedEnv com1("KASKOM_COM1", (dir / "no-such-device").string());
    BoxWatcher boxes;
    FirstPaint paint(boxes);
    const auto start = std::chrono::steady_clock::now();
    const int code = RunProgramWithWindow(
        {dir.Prefix() + "kaskom", GetParam().option, "/window"},
        [&paint](MainWindow& window) { window.Terminal()->installEventFilter(&paint); });
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(paint.at.has_value()) << "the window never painted";
    EXPECT_LT(*paint.at - start, std::chrono::seconds(2));
    EXPECT_EQ(paint.boxesBefore, 0);
    if (GetParam().box != nullptr) {
        ASSERT_EQ(boxes.Texts().size(), 1);
        EXPECT_TRUE(boxes.Texts()[0].startsWith(QString::fromUtf8(GetParam().box)))
            << boxes.Texts()[0].toStdString();
    } else {
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
    }
    EXPECT_EQ(code, GetParam().code);
    EXPECT_LT(took, std::chrono::seconds(30));  // no wait beyond the action's own time-outs
}

INSTANTIATE_TEST_SUITE_P(Actions, SingleActionWindowTest,
                         ::testing::Values(SingleActionCase{"/time", "Chyba 92", 92},
                                           // Finding nothing is no failure: no box.
                                           SingleActionCase{"/find", nullptr, 0}),
                         [](const auto& test) { return std::string(test.param.option + 1); });

struct SaveCase {
    QMessageBox::StandardButton answer;
    const char* name;
};

class ErrorEndSaveTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(ErrorEndSaveTest, AFailingJobAsksAboutTypedTextBeforeTheWindowEnds) {
    // Text typed, then a job that fails: its box, then the save question; Cancel keeps the
    // window open, and closing it then ends with the job's code.
    TempDir dir;
    const ScopedEnv com1("KASKOM_COM1", (dir / "no-such-device").string());
    BoxWatcher boxes;
    boxes.Answer(QMessageBox::Ok);
    boxes.Answer(GetParam().answer);
    bool stayedOpen = false;
    QTimer closeLater;
    const int code = RunProgramWithWindow({dir.Prefix() + "kaskom"}, [&](MainWindow& window) {
        MainWindow* w = &window;
        QTimer::singleShot(0, w, [w] {
            QTest::keyClicks(w->LowerEditor(), "rozepsany text");
            w->Action("dateTime")->trigger();
        });
        if (GetParam().answer != QMessageBox::Cancel) return;
        // Once the question is answered, the window must still stand; closing it ends.
        QObject::connect(&closeLater, &QTimer::timeout, [&, w] {
            if (boxes.Texts().size() < 2 || QApplication::activeModalWidget() != nullptr) return;
            closeLater.stop();
            stayedOpen = w->isVisible();
            w->close();
        });
        closeLater.start(5);
    });
    EXPECT_EQ(code, 92);
    ASSERT_EQ(boxes.Texts().size(), 2) << boxes.Texts().join("|").toStdString();
    EXPECT_TRUE(boxes.Texts()[0].startsWith("Chyba 92")) << boxes.Texts()[0].toStdString();
    EXPECT_EQ(boxes.Texts()[1], QString::fromUtf8(kSaveQuestion).arg(QString::fromUtf8(kUntitled)));
    EXPECT_EQ(stayedOpen, GetParam().answer == QMessageBox::Cancel);
}

INSTANTIATE_TEST_SUITE_P(Answers, ErrorEndSaveTest,
                         ::testing::Values(SaveCase{QMessageBox::No, "No"},
                                           SaveCase{QMessageBox::Cancel, "Cancel"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(WindowProgramTest, AWindowClosedDuringAJobEndsWithTheJobsCodeAndNoBox) {
    // The job waits for the directory when the window is closed; then it runs and fails.
    TempDir dir;
    dir.Write("t.cmd", kJob);
    const ScopedEnv com1("KASKOM_COM1", (dir / "no-such-device").string());
    std::optional<ProgramDirLock> otherRun(std::in_place, dir.Prefix());
    BoxWatcher boxes;
    QTimer closeWhenWaiting;
    const int code = RunProgramWithWindow({dir.Prefix() + "kaskom"}, [&](MainWindow& window) {
        MainWindow* w = &window;
        const QString path = QString::fromStdString((dir / "t.cmd").string());
        QTimer::singleShot(0, w, [w, path] { w->Communicate(path); });
        QObject::connect(&closeWhenWaiting, &QTimer::timeout, [&, w] {
            if (w->Jobs()->Text() != QString::fromUtf8(kWaitingForOtherRun)) return;
            closeWhenWaiting.stop();
            w->close();
            otherRun.reset();
        });
        closeWhenWaiting.start(5);
    });
    EXPECT_EQ(code, 92);
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(dir.Read("err"), "1");
    EXPECT_EQ(LastOutcome(dir.Read("era.log")).substr(0, 3), "92,");
}

/// A program directory with the job, and a simulated register on COM1.
struct JobWithRegister {
    JobWithRegister() {
        dir.Write("t.cmd", kJob);
        dir.Write("kaskom.ini", "zpozdeni = 100\r\n");
    }
    TempDir dir;
    sim::SimulatorThread sim{RegisterIn(dir / "register")};
    ScopedEnv com1{"KASKOM_COM1", sim.DevicePath()};
};

TEST(WindowProgramTest, ReportedBackgroundRunEndsByItselfAfterItsBox) {
    const JobWithRegister run;
    const TempDir& dir = run.dir;
    BoxWatcher boxes;
    EXPECT_EQ(RunProgramWithWindow({dir.Prefix() + "kaskom", "t.cmd", "/mess"}), 0);
    EXPECT_EQ(boxes.Texts(), QStringList{"Komunikace uspesne ukoncena."});
    EXPECT_EQ(LastOutcome(dir.Read("era.log")), "00,000001,/20-00/D6/;1,0000");
    EXPECT_EQ(dir.Read("error.txt"), "151\r\n");
}

/// Runs the window program and sends it SIGTERM once a dialog of type `Dialog` stands open
/// (`windowMade` may start a job). A program still running 30 s later is freed and -1
/// returned, so that a test fails instead of hanging.
template <typename Dialog>
int SignalledAtDialog(const std::vector<std::string>& args,
                      const std::function<void(MainWindow&)>& windowMade = {}) {
    QTimer signalAtDialog;
    QObject::connect(&signalAtDialog, &QTimer::timeout, [&] {
        if (qobject_cast<Dialog*>(QApplication::activeModalWidget()) == nullptr) return;
        signalAtDialog.stop();
        ::kill(::getpid(), SIGTERM);
    });
    signalAtDialog.start(10);
    QtOutput out;
    Session session(out);
    PlugInLinks(session);
    std::mutex mutex;
    std::condition_variable ended;
    bool returned = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (ended.wait_for(lock, std::chrono::seconds(30), [&] { return returned; })) return;
        session.exit.Request(-1);
        out.Close();
        QMetaObject::invokeMethod(qApp, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
    });
    const int code = RunWindowProgram(session, out, args, ProgramActions(), windowMade);
    {
        const std::lock_guard lock(mutex);
        returned = true;
    }
    ended.notify_one();
    watchdog.join();
    EXPECT_FALSE(session.transfer.runner.Running());
    return code;
}

TEST(WindowProgramTest, SignalWhileAJobWaitsInABoxEndsTheProgram) {
    // The job's closing box stands unanswered when SIGTERM arrives: the box no longer holds
    // the job, and the program ends with the job's own outcome (it had finished).
    const JobWithRegister run;
    const TempDir& dir = run.dir;
    EXPECT_EQ(SignalledAtDialog<QMessageBox>({dir.Prefix() + "kaskom", "t.cmd", "/mess"}), 0);
    EXPECT_EQ(LastOutcome(dir.Read("era.log")), "00,000001,/20-00/D6/;1,0000");
}

TEST(WindowProgramTest, SignalWhileAJobWaitsInADialogCancelsItAndEnds) {
    // The command-file rewrite asks for the port; SIGTERM cancels the dialog, nothing is
    // rewritten, and the program ends with 128 + 15.
    TempDir dir;
    dir.Write("t.cmd", kJob);
    const int code = SignalledAtDialog<PortDialog>({dir.Prefix() + "kaskom"}, [](MainWindow& w) {
        QTimer::singleShot(0, &w, [&w] { w.Action("setPort")->trigger(); });
    });
    EXPECT_EQ(code, 128 + SIGTERM);
    EXPECT_EQ(dir.Read("t.cmd"), kJob);
}

}  // namespace
}  // namespace kaskom::test
