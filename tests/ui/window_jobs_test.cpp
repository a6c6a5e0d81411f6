// The window's jobs: the GUI thread never waits for a job, the directory's lock or a port;
// the bar below the editors tells what the job waits for, and its "Zrušit" stops the job.
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <cstdlib>

#include "app/program_parts.h"
#include "core/builtin_command_files.h"
#include "core/program_dir_lock.h"
#include "sim/simulator_thread.h"
#include "support/scoped_env.h"
#include "ui/cp1250.h"
#include "ui/job_bar.h"
#include "ui/port_dialog.h"
#include "window_fixture.h"

namespace kaskom::test {
namespace {

/// Counts the turns of the GUI thread's event loop: a timer that only fires while the loop
/// runs.
class LoopTurns {
  public:
    LoopTurns() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++turns_; });
        timer_.start(5);
    }
    int Turns() const { return turns_; }

  private:
    QTimer timer_;
    int turns_ = 0;
};

/// The status screen's rows, one a line, in UTF-8.
std::string ScreenText(const QtOutput& output) {
    const ScreenSnapshot screen = output.Snapshot();
    std::string bytes;
    for (const auto& row : screen.cells) {
        bytes.append(row.begin(), row.end());
        bytes += '\n';
    }
    return Cp1250ToUtf8(bytes);
}

class JobsTest : public WindowTest {
  protected:
    JobsTest() {
        PlugInLinks(session);
        session.settings.WindowShown = true;
        session.windowOpen = true;
        session.settings.CommandExtension = "cmd";
        session.settings.CommandDelay = 100;
        WriteBuiltInCommandFiles(session);
    }

    bool JobOver(int ms = 10000) {
        return QTest::qWaitFor([&] { return !session.transfer.runner.Running(); }, ms);
    }
    JobBar& Bar() { return *window->Jobs(); }
};

TEST_F(JobsTest, LockWaitKeepsTheWindowTurningAndZrusitStopsItWithoutAWrite) {
    std::optional<ProgramDirLock> otherRun(std::in_place, dir.Prefix());
    dir.Write("t.cmd", "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n");
    session.settings.CommandFileName = "t.cmd";
    LoopTurns loop;
    window->CommunicateCurrent();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Bar().Text() == "Čekám, až skončí jiný běh programu v této složce…"; }, 5000));
    EXPECT_TRUE(Bar().isVisible());
    const int before = loop.Turns();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.Turns() > before + 3; }, 5000));
    EXPECT_TRUE(session.transfer.runner.Running());  // still waiting for the other run

    QTest::mouseClick(Bar().CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(JobOver(1000));
    // The other run had the directory: the stopped job wrote nothing there.
    EXPECT_FALSE(dir.Exists("era.log"));
    EXPECT_FALSE(dir.Exists("err"));
    EXPECT_FALSE(session.exit.Code().has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Bar().isVisible(); }, 5000));

    // The next job runs as soon as the other run has let go.
    otherRun.reset();
    session.settings.CommandFileName = "t.cmd";
    const ScopedEnv com1("KASKOM_COM1", (dir / "no-such-device").string());
    window->CommunicateCurrent();
    ASSERT_TRUE(JobOver());
    EXPECT_EQ(session.exit.Code(), 92);  // it ran: the port is missing
}

TEST_F(JobsTest, UtilityWaitingOnASilentRegisterTurnsAndZrusitLogs67) {
    sim::SimOptions options;
    options.memoryDir = dir / "register";
    options.faults.block = *sim::ParseFault("silence:always");
    sim::SimulatorThread sim(options);
    const ScopedEnv com1("KASKOM_COM1", sim.DevicePath());
    LoopTurns loop;
    window->Action("dateTime")->trigger();  // the clock goes to the register
    ASSERT_TRUE(Bar().isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dir.Exists("tk"); }, 10000));  // it transfers
    const int before = loop.Turns();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.Turns() > before + 3; }, 5000));
    EXPECT_TRUE(session.transfer.runner.Running());

    QTest::mouseClick(Bar().CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(JobOver(1000));
    EXPECT_NE(dir.Read("era.log").find(",67,000001,/10-00/;1,0100"), std::string::npos)
        << dir.Read("era.log");
    EXPECT_EQ(dir.Read("err"), "1");
    EXPECT_EQ(dir.Read("error.txt"), "9\r\n");
    EXPECT_FALSE(session.exit.Code().has_value());  // "Zrušit" leaves the window open
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
    // The status screen says what happened and what stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Bar().isVisible(); }, 5000));
    const std::string screen = ScreenText(output);
    EXPECT_NE(screen.find("Zrušeno: úloha byla zastavena (v logu jako chyba 67)."),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Soubory dokončených kroků zůstaly"), std::string::npos) << screen;
}

TEST_F(JobsTest, TransferProgressReachesTheBar) {
    sim::SimOptions options;
    options.memoryDir = dir / "register";
    sim::SimulatorThread sim(options);
    const ScopedEnv com1("KASKOM_COM1", sim.DevicePath());
    dir.Write("t.cmd", "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n");
    session.settings.CommandFileName = "t.cmd";
    QSignalSpy progress(&output, &QtOutput::TransferProgressed);
    QStringList shown;  // what the bar showed right after each line, on the GUI thread
    QObject::connect(
        &output, &QtOutput::TransferProgressed, &Bar(), [&] { shown << Bar().Text(); },
        Qt::QueuedConnection);
    window->CommunicateCurrent();
    ASSERT_TRUE(JobOver());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Bar().isVisible(); }, 5000));
    ASSERT_FALSE(progress.isEmpty());
    // "/20-00/D6/  3 blocks  1.2 KiB  …": the command, then the blocks so far.
    const QString last = progress.back().at(0).toString();
    EXPECT_TRUE(last.startsWith("/20-00/D6/")) << last.toStdString();
    EXPECT_TRUE(last.contains("block")) << last.toStdString();
    EXPECT_TRUE(shown.contains(last)) << shown.join("|").toStdString();
    EXPECT_EQ(dir.Read("err"), "0");
}

TEST_F(JobsTest, RewriteWaitsForTheDirectoryWhileTheWindowTurns) {
    constexpr const char* kSerialJob = "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n";
    dir.Write("a.cmd", kSerialJob);
    int dialogs = 0;
    boxes.HandleDialogs([&](QDialog* dialog) {
        ++dialogs;
        static_cast<PortDialog*>(dialog)->PortList()->setCurrentIndex(4);  // COM5
        dialog->accept();
    });
    std::optional<ProgramDirLock> otherRun(std::in_place, dir.Prefix());
    LoopTurns loop;
    window->Action("setPort")->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Bar().Text() == "Čekám, až skončí jiný běh programu v této složce…"; }, 5000));
    const int before = loop.Turns();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.Turns() > before + 3; }, 5000));
    EXPECT_EQ(dialogs, 0);  // asked only once the directory is the job's
    EXPECT_EQ(dir.Read("a.cmd"), kSerialJob);

    otherRun.reset();
    ASSERT_TRUE(JobOver());
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(dir.Read("a.cmd"), "000001,5,7,1,era\r\n/20-00/D6/;P_TAX\r\n");
    EXPECT_FALSE(session.exit.Code().has_value());
}

TEST_F(JobsTest, SearchNamesPortAndSpeedInTheBar) {
    sim::SimOptions options;
    options.memoryDir = dir / "register";
    sim::SimulatorThread sim(options);
    const ScopedEnv com1("KASKOM_COM1", sim.DevicePath());
    QSignalSpy attempts(&output, &QtOutput::SearchProgressed);
    QStringList shown;  // what the bar showed right after each line, on the GUI thread
    QObject::connect(
        &output, &QtOutput::SearchProgressed, &Bar(), [&] { shown << Bar().Text(); },
        Qt::QueuedConnection);
    window->Action("findTerminal1")->trigger();
    ASSERT_TRUE(JobOver());
    ASSERT_FALSE(attempts.isEmpty());
    // 19200 Bd is the first speed tried on COM1; the simulator answers at 38400 Bd, the next.
    EXPECT_EQ(attempts.front().at(0).toString(), "Hledám pokladnu na COM1, 19200 Bd…");
    EXPECT_TRUE(shown.contains("Hledám pokladnu na COM1, 19200 Bd…"))
        << shown.join("|").toStdString();
    EXPECT_EQ(session.settings.PortNumber, 1u);
    EXPECT_EQ(session.settings.BaudRate, 38400u);
    EXPECT_TRUE(shown.contains("Hledám pokladnu na COM1, 38400 Bd…"))
        << shown.join("|").toStdString();
}

TEST_F(JobsTest, FailingUtilityShowsItsBoxBeforeTheProgramEnds) {
    const ScopedEnv com1("KASKOM_COM1", (dir / "no-such-device").string());
    window->Action("dateTime")->trigger();
    ASSERT_TRUE(JobOver());
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith("Chyba 92")) << boxes.Texts()[0].toStdString();
    EXPECT_EQ(session.exit.Code(), 92);
}

}  // namespace
}  // namespace kaskom::test
