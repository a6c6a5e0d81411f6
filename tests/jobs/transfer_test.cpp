/*
 * Tests the transfer job end to end by swapping both link factories for a fake link that records
 * every call into a journal shared with the test. The fixture writes a command file, starts the
 * job and routes a synchronous start failure through the error end, as the program does. It then
 * waits for the exit request or the runner's end and joins the worker. Tests check the order of
 * link calls, the pauses between commands, the log lines and the answer files left in the
 * temporary folder. They also cover refusals, stops and built-in command files.
 */
#include "jobs/transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/program_dir_lock.h"
#include "jobs/error_end.h"
#include "jobs/jobs_fixture.h"
#include "link/link_operations.h"
#include "support/failure_of.h"

namespace kaskom {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bounds every wait in these tests, so a job that hangs fails the test instead of blocking it.
constexpr milliseconds kDeadline{5000};

/// What a fake link saw, shared between the test and the link the worker owns.
struct LinkJournal {
    // Guards events, logAtPerform and performedAt, which the worker writes while the test reads
    // them.
    std::mutex mutex;
    std::vector<std::string> events;        ///< "begin", "perform /10-00/", "after", "end", "abort"
    std::vector<std::string> logAtPerform;  ///< the log's content when each command began
    std::vector<Clock::time_point> performedAt;
    // The fixture's destructor sets it, so a worker still held in Perform is let go when a test
    // ends early.
    ManualResetEvent release;  ///< Perform waits for it when `hold` is set, as on a line
    // Set by the test before the job starts and only read by the worker afterwards.
    bool hold = false;
    std::uint32_t failCode = 0;  ///< raised by Perform of the command with this digit
    char failDigit = 0;

    void Add(std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex);
        return events;
    }
};

class FakeLink : public LinkOperations {
  public:
    FakeLink(LinkJournal& journal, test::TempDir& dir) : journal_(journal), dir_(dir) {}

    void Begin(Session&) override { journal_.Add("begin"); }
    // Records the time and a snapshot of the log before the event itself, so tests can measure the
    // pause between commands and see which earlier lines were already written. It then holds if
    // asked and fails last, so a failing command is still journalled as performed.
    void Perform(Session& session) override {
        {
            std::lock_guard lock(journal_.mutex);
            journal_.performedAt.push_back(Clock::now());
            journal_.logAtPerform.push_back(dir_.Exists("era.log") ? dir_.Read("era.log") : "");
        }
        journal_.Add("perform " + session.command.CommandText);
        if (journal_.hold) Hold(session);
        // failDigit '1' matches the "/10-00/" command: FailureInACommand expects the failure's log
        // line for that command.
        if (journal_.failCode != 0 && session.command.CommandDigit == journal_.failDigit) {
            RaiseError(journal_.failCode, 9);
        }
    }
    void AfterCommand(Session&) override { journal_.Add("after"); }
    void End(Session&) override { journal_.Add("end"); }
    void Abort(Session&) noexcept override { journal_.Add("abort"); }

  private:
    /// Waits for the release the way a wait on the line does: a stop ends it at once.
    void Hold(const Session& session) {
        const auto deadline = Clock::now() + kDeadline;
        while (!journal_.release.WaitFor(milliseconds(2)) && Clock::now() < deadline) {
            session.transfer.runner.Stop().RaiseIfRequested();
        }
    }

    LinkJournal& journal_;
    test::TempDir& dir_;
};

class TransferTest : public ::testing::Test, public test::JobsFixture {
  protected:
    TransferTest() {
        s.RunCommandFile = true;
        // No pause between commands unless a test sets one, keeping the other tests fast.
        s.CommandDelay = 0;
        session.transfer.links.serial = [this](Session&) {
            return std::make_unique<FakeLink>(journal, dir);
        };
        // Both link kinds build a FakeLink on the same journal, so SD card jobs are observed like
        // serial ones.
        session.transfer.links.sdCard = session.transfer.links.serial;
    }
    ~TransferTest() override { journal.release.Set(); }

    /// Starts the job and waits for its exit request.
    std::optional<int> Run(std::string_view text) {
        // A start that throws is ended here through RunErrorEnd. In that case the exit code is
        // already set and the runner's wait is skipped.
        UseCommandFile(text);
        try {
            StartTransfer(session);
        } catch (const Failure& failure) {
            RunErrorEnd(session, failure);
        }
        // Either the error end requested the exit synchronously or the worker must finish within
        // kDeadline. Joining after this keeps the worker from outliving the journal.
        EXPECT_TRUE(session.exit.Code().has_value() || session.transfer.runner.WaitFor(kDeadline));
        JoinTransferWorker(session);
        return session.exit.Code();
    }

    LinkJournal journal;
};

// A header and three commands whose digits are 2, 1 and 3, in that order.
constexpr std::string_view kThreeCommands =
    "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n/10-00/;P_TIME\r\n/30-00/\r\n";

TEST_F(TransferTest, SerialJobRunsEveryCommandWithPausesAndLogLines) {
    s.CommandDelay = 120;
    dir.Write("err", "old");
    const auto start = Clock::now();
    EXPECT_EQ(Run(kThreeCommands), 0);
    const auto elapsed = Clock::now() - start;

    EXPECT_EQ(journal.Events(),
              (std::vector<std::string>{"begin", "perform /20-00/D6/", "after", "perform /10-00/",
                                        "after", "perform /30-00/", "after", "end"}));
    ASSERT_EQ(journal.performedAt.size(), 3u);
    // With a 120 ms delay, each of the two gaps between three commands lasts at least that long,
    // so the whole run takes at least 240 ms.
    EXPECT_GE(journal.performedAt[1] - journal.performedAt[0], milliseconds(120));
    EXPECT_GE(journal.performedAt[2] - journal.performedAt[1], milliseconds(120));
    EXPECT_GE(elapsed, milliseconds(240));
    // Each command found the lines of the commands before it in the log.
    EXPECT_EQ(journal.logAtPerform[0], "");
    // The third command sees two log lines, one for each of the commands before it.
    EXPECT_EQ(std::count(journal.logAtPerform[2].begin(), journal.logAtPerform[2].end(), '\n'), 2);
    const std::string log = dir.Read("era.log");
    EXPECT_NE(log.find(",00,000001,/30-00/;1,0000\r\n"), std::string::npos);
    // The stale "old" must be overwritten, not appended to.
    EXPECT_EQ(dir.Read("err"), "0");
    EXPECT_EQ(dir.Read("error.txt"), "151\r\n");
    EXPECT_EQ(dir.Read("tk"), "1");
    EXPECT_EQ(session.JobsDone, 1u);
    EXPECT_TRUE(session.transfer.WorkerDoneEvent.IsSet());
    EXPECT_TRUE(output.Messages().empty());
}

TEST_F(TransferTest, SdJobDoesNotPauseAndLogsTheCardLink) {
    s.CommandDelay = 5000;
    const auto start = Clock::now();
    EXPECT_EQ(Run("SDCARD,,,,era\r\n/20-00/D6/;TAX\r\n/20-00/11/;PLU\r\n"), 0);
    // A 5000 ms delay would take at least 5 s over two commands, so finishing under 4 s proves the
    // SD card link does not pause.
    EXPECT_LT(Clock::now() - start, milliseconds(4000));
    EXPECT_NE(dir.Read("era.log").find(",/20-00/11/;C,0000\r\n"), std::string::npos);
    EXPECT_FALSE(session.transfer.WorkerDoneEvent.IsSet());  // the serial link's alone
    EXPECT_EQ(session.command.CardDataName, "Pludt.sda");
}

TEST_F(TransferTest, WindowOrReportShowsTheEndMessage) {
    s.ReportResult = true;
    EXPECT_EQ(Run(kThreeCommands), 0);
    EXPECT_EQ(output.Messages(), (std::vector<std::string>{"Komunikace uspesne ukoncena."}));
}

TEST_F(TransferTest, WithTheWindowShownTheProgramStaysOpen) {
    s.WindowShown = true;
    // A shown window means no exit is requested, so Run returns no code.
    EXPECT_EQ(Run(kThreeCommands), std::nullopt);
    EXPECT_EQ(output.Messages(), (std::vector<std::string>{"Komunikace uspesne ukoncena."}));
    EXPECT_TRUE(session.transfer.WorkerDoneEvent.IsSet());
    EXPECT_EQ(session.JobsDone, 1u);
}

TEST_F(TransferTest, FailureInACommandEndsTheRunAfterTheEarlierLines) {
    journal.failCode = 38;
    journal.failDigit = '1';
    dir.Write("work01.tmp", "partial");
    // With this flag set, the error end keeps the partial work file's content as wlasterr.tmp.
    session.receivedWorkFileCreated = true;  // as the link that received it would
    EXPECT_EQ(Run(kThreeCommands), 38);
    const std::vector<std::string> events = journal.Events();
    // The failing link is aborted instead of ended, and the first command's line is still logged
    // with 00.
    EXPECT_EQ(events.back(), "abort");
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string("end")), 0);
    const std::string log = dir.Read("era.log");
    EXPECT_NE(log.find(",00,000001,/20-00/D6/;1,0000\r\n"), std::string::npos);
    EXPECT_NE(log.find(",38,000001,/10-00/;1,0009\r\n"), std::string::npos);
    EXPECT_EQ(dir.Read("err"), "2");
    EXPECT_EQ(dir.Read("wlasterr.tmp"), "partial");
    EXPECT_EQ(session.JobsDone, 0u);
}

TEST_F(TransferTest, UnknownDigitStopsWhenReached) {
    // "/60-00/" has a digit the job does not know. The first command still runs and is logged
    // before the job ends with 51.
    EXPECT_EQ(Run("000001,1,7,1,era\r\n/10-00/;A\r\n/60-00/;B\r\n"), 51);
    EXPECT_EQ(s.ErrorPlace, 31u);
    EXPECT_NE(dir.Read("era.log").find(",00,000001,/10-00/;1,0000"), std::string::npos);
}

TEST_F(TransferTest, HeaderWithoutLinkEndsWith51) {
    EXPECT_EQ(Run("10.0.0.1,10.0.0.2,era\r\n/20-00/D6/;TAX\r\n"), 51);
    EXPECT_EQ(s.ErrorPlace, static_cast<std::uint32_t>(kNoLinkPlace));
    EXPECT_EQ(dir.Read("err"), "1");
    // The job ends before any link is built, so no link call happens and no tk is written.
    EXPECT_TRUE(journal.Events().empty());
    EXPECT_FALSE(dir.Exists("tk"));
}

TEST_F(TransferTest, MissingLinkEndsWithACode) {
    session.transfer.links.sdCard = nullptr;
    EXPECT_EQ(Run("SDCARD,,,,era\r\n/20-00/D6/;TAX\r\n"), static_cast<int>(kLinkMissingCode));
}

TEST_F(TransferTest, SecondStartWhileRunningIsRefused) {
    // Keeps the first job inside its first command, so the second start finds it still running.
    journal.hold = true;
    UseCommandFile(kThreeCommands);
    ASSERT_TRUE(StartTransfer(session));
    s.WindowShown = true;
    EXPECT_FALSE(StartTransfer(session));
    // With the window shown, the refusal is reported as one message.
    EXPECT_EQ(output.Messages().size(), 1u);
    // Cleared before the release so the first job's end requests an exit and its code can be
    // checked.
    s.WindowShown = false;
    journal.release.Set();
    ASSERT_TRUE(session.transfer.runner.WaitFor(kDeadline));
    JoinTransferWorker(session);
    EXPECT_EQ(session.exit.Code(), 0);
    // Read without the lock because the worker has been joined.
    EXPECT_EQ(std::count(journal.events.begin(), journal.events.end(), std::string("begin")), 1);
}

TEST_F(TransferTest, HeaderWithoutCommandsStillAnswers) {
    // Trailing spaces after the header are tolerated, and a job without commands still opens and
    // closes its link.
    EXPECT_EQ(Run("000001,1,7,1,era       \r\n"), 0);
    EXPECT_EQ(dir.Read("err"), "0");
    EXPECT_EQ(journal.Events(), (std::vector<std::string>{"begin", "end"}));
}

TEST_F(TransferTest, SimulationLeavesTheDoneEventUnset) {
    s.Simulation = true;
    EXPECT_EQ(Run(kThreeCommands), 0);
    EXPECT_FALSE(session.transfer.WorkerDoneEvent.IsSet());
}

TEST_F(TransferTest, BuiltInCommandFileRunsQuietlyAndRestoresSettings) {
    s.RunCommandFile = false;
    s.WindowShown = true;
    s.Debug = true;
    dir.Write("glog1.cmx", "000001,1,7,1,era\r\n/10-00/;GLOGO1\r\n");
    // The built-in file runs with the "cmx" extension. Afterwards the extension, the window flag
    // and the debug flag are back to what they were, and no end message appears.
    EXPECT_EQ(RunBuiltInCommandFile(session, "glog1.cmx", kDeadline), 0);
    EXPECT_EQ(journal.Events(),
              (std::vector<std::string>{"begin", "perform /10-00/", "after", "end"}));
    EXPECT_TRUE(output.Messages().empty());  // no end message, no window
    EXPECT_TRUE(s.WindowShown);
    EXPECT_TRUE(s.Debug);
    EXPECT_EQ(s.CommandExtension, "cmd");
    EXPECT_FALSE(session.exit.Code().has_value());
    EXPECT_FALSE(session.transfer.WorkerDoneEvent.IsSet());  // reset for the next one
}

TEST_F(TransferTest, BuiltInCommandFileTimesOutOrFails) {
    s.RunCommandFile = false;
    dir.Write("glog1.cmx", "000001,1,7,1,era\r\n/10-00/;GLOGO1\r\n");
    journal.hold = true;
    const auto start = Clock::now();
    // A 50 ms time-out against a held command yields 1. A failing command yields 2 and sets the
    // exit code, as the second half checks.
    EXPECT_EQ(RunBuiltInCommandFile(session, "glog1.cmx", milliseconds(50)), 1);
    // The job was stopped and has left before the time-out is told: it closed its link,
    // wrote no log line and requested no exit; the caller reports the outcome.
    EXPECT_LT(Clock::now() - start, milliseconds(1000));
    EXPECT_FALSE(session.transfer.runner.Running());
    EXPECT_EQ(journal.Events(), (std::vector<std::string>{"begin", "perform /10-00/", "abort"}));
    EXPECT_FALSE(dir.Exists("era.log") && !dir.Read("era.log").empty());
    EXPECT_FALSE(session.exit.Code().has_value());
    EXPECT_FALSE(session.transfer.runner.Stop().Requested());  // the next job may start
    EXPECT_EQ(s.CommandExtension, "cmx");                      // left switched

    journal.hold = false;
    journal.failCode = 42;
    journal.failDigit = '1';
    EXPECT_EQ(RunBuiltInCommandFile(session, "glog1.cmx", kDeadline), 2);
    EXPECT_EQ(session.exit.Code(), 42);
}

// The wait for a built-in transfer ends when its job is stopped (an error end on another
// thread, a signal), not only at the end of its time-out.
TEST_F(TransferTest, BuiltInCommandFileWaitEndsAtTheJobsStop) {
    s.RunCommandFile = false;
    dir.Write("glog1.cmx", "000001,1,7,1,era\r\n/10-00/;GLOGO1\r\n");
    journal.hold = true;
    std::thread stopper([&] {
        // Once the job holds in its command, it is stopped quietly from outside.
        while (journal.Events().size() < 2) std::this_thread::yield();
        session.transfer.runner.Stop().Request(StopCause::Quiet);
    });
    const auto start = Clock::now();
    EXPECT_EQ(RunBuiltInCommandFile(session, "glog1.cmx", std::chrono::minutes(10)), 1);
    stopper.join();
    EXPECT_LT(Clock::now() - start, kDeadline);  // not the ten minutes of its time-out
    EXPECT_FALSE(session.transfer.runner.Running());
    EXPECT_EQ(journal.Events(), (std::vector<std::string>{"begin", "perform /10-00/", "abort"}));
}

TEST_F(TransferTest, TkIsReplacedWholeNeverWrittenThroughALink) {
    dir.Write("victim", "untouched");
    // tk starts as a symlink to another file. The job must replace the link itself, leaving the
    // target's content alone.
    std::filesystem::create_symlink(dir / "victim", dir / "tk");
    EXPECT_EQ(Run(kThreeCommands), 0);
    EXPECT_EQ(dir.Read("tk"), "1");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "tk"));
    EXPECT_EQ(dir.Read("victim"), "untouched");
}

}  // namespace
}  // namespace kaskom
