/*
 * Tests the built-in utility transfers named by their .cmx command files. A lookup table gives
 * each file a time-out and two switches: whether the finished job count is checked, and whether
 * RunCommandFile is turned off while the job runs. RunUtilityTransfer and RunUtilityRead run such
 * a file against the fixture's simulated register `reg`, with the settings `s` and the session.
 * The tests check how the switches are restored or kept, and which exit code the session is asked
 * for.
 */
#include "utilities/builtin_transfer.h"

#include <gtest/gtest.h>

#include "support/failure_of.h"
#include "utility_fixture.h"

namespace kaskom {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(BuiltInTransferTable, EachUtilityHasItsTimeoutAndRules) {
    struct Row {
        const char* file;
        seconds timeout;
        bool checkJobsDone;
        bool runCommandFileOff;
    };
    // Nine rows cover the files, each with the values the table must give.
    const Row expected[] = {
        {"glog1.cmx", seconds(60), false, false}, {"glog2.cmx", seconds(60), false, false},
        {"timd.cmx", seconds(10), true, false},   {"trntxtu.cmx", seconds(30), true, true},
        {"taxu.cmx", seconds(30), true, true},    {"keyatbu.cmx", seconds(30), true, true},
        {"taxd.cmx", seconds(10), true, false},   {"trntxtd.cmx", seconds(10), true, false},
        {"fdsu.cmx", seconds(30), false, true},
    };
    for (const Row& row : expected) {
        SCOPED_TRACE(row.file);
        // The result is tested for presence before it is used, so an unknown name yields an empty
        // result rather than a default row.
        const auto found = FindBuiltInTransfer(row.file);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->timeout, row.timeout);
        EXPECT_EQ(found->checkJobsDone, row.checkJobsDone);
        EXPECT_EQ(found->runCommandFileOff, row.runCommandFileOff);
    }
    EXPECT_FALSE(FindBuiltInTransfer("job.cmd"));
}

class BuiltInTransferTest : public ::testing::Test, public test::UtilityFixture {
  protected:
    // The .cmx files must be written to the program directory before any run. Without them a run
    // fails with code 30, as the firmware test shows for keyatbu.cmx.
    BuiltInTransferTest() { WriteCommandFiles(); }
};

// trntxtu.cmx runs with RunCommandFile off. Once the job completes, every switch the run changed
// is back as it was.
TEST_F(BuiltInTransferTest, CompletedJobRestoresTheSwitches) {
    s.RunCommandFile = true;
    s.Debug = true;
    s.WindowShown = true;
    reg.memory["P_TRNTX"] = "x\r\n";
    EXPECT_EQ(RunUtilityTransfer(context, "trntxtu.cmx"), TransferOutcome::Completed);
    // The register's P_TRNTX memory is read into P_TRNTX.dat byte for byte.
    EXPECT_EQ(dir.Read("P_TRNTX.dat"), "x\r\n");
    EXPECT_TRUE(s.RunCommandFile);
    EXPECT_TRUE(s.Debug);
    EXPECT_TRUE(s.WindowShown);
    EXPECT_EQ(s.CommandExtension, "cmd");
    // The read ran with RunCommandFile off, so the worker did not end the process.
    EXPECT_FALSE(session.exit.Code());
}

// timd.cmx does not turn RunCommandFile off. Its completed job therefore asks the session to exit
// with 0, which is how a single /time run ends.
TEST_F(BuiltInTransferTest, ClockJobInSingleActionModeRequestsExitZero) {
    s.RunCommandFile = true;  // as /time sets it; timd.cmx leaves it on
    dir.Write("P_TIME.dat", "261205,0907,00\r\n");
    EXPECT_EQ(RunUtilityTransfer(context, "timd.cmx"), TransferOutcome::Completed);
    EXPECT_EQ(session.exit.Code(), 0);
}

// On a time-out the job is still running, so the switches stay as the job set them (off) rather
// than being restored.
TEST_F(BuiltInTransferTest, TimeOutLeavesTheSwitchesOfTheJob) {
    s.RunCommandFile = true;
    s.Debug = true;
    // With `hold` set the register never answers, so the 300 ms time-out always expires first.
    reg.hold = true;  // every command: the short time-out cannot cut a transfer short
    context.transferTimeout = std::chrono::milliseconds(300);
    EXPECT_EQ(RunUtilityTransfer(context, "taxu.cmx"), TransferOutcome::TimedOut);
    EXPECT_FALSE(s.RunCommandFile);
    EXPECT_FALSE(s.Debug);
    // A second start while the job still runs is refused like a time-out.
    EXPECT_EQ(RunUtilityTransfer(context, "taxu.cmx"), TransferOutcome::TimedOut);
    // The held register is released, so the job that is still running can end before the fixture
    // goes away.
    ReleaseRegister();
}

// A read that times out raises failure 109 at place 2, instead of returning an outcome.
TEST_F(BuiltInTransferTest, ReadTimeOutRaises109Place2) {
    reg.hold = true;  // every command: the short time-out cannot cut a transfer short
    context.transferTimeout = std::chrono::milliseconds(300);
    EXPECT_EQ(test::FailureOf([&] { RunUtilityRead(context, "keyatbu.cmx"); }),
              (test::Raised{109, 2}));
}

// The register's failure code becomes the session's exit code: 31 here.
TEST_F(BuiltInTransferTest, FailedJobIsReportedAndEndsTheRun) {
    reg.failCode = 31;
    EXPECT_EQ(RunUtilityTransfer(context, "fdsu.cmx"), TransferOutcome::Failed);
    EXPECT_EQ(session.exit.Code(), 31);
}

}  // namespace
}  // namespace kaskom
