// Stopping a run: a built-in transfer's time-out and the signals SIGINT and SIGTERM, against
// the register simulator. The job stops where it is and leaves before the run ends; the log
// line, the status files and the exit code tell the outcome, the earlier data file stays,
// and the directory is free for the next run at once.
#include <csignal>
#include <filesystem>

#include "core/text_format.h"
#include "directory_wait.h"
#include "serial_run.h"

namespace kaskom::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class StopEndToEnd : public SerialRun {
  protected:
    /// Waits until `name` exists in the program directory.
    bool WaitForFile(std::string_view name, std::chrono::seconds wait) const {
        return AwaitInDirectory(
            program_.Path(), [&] { return Exists(name); }, wait);
    }

    /// Starts t.cmd with `commands`, signals it once `startedFile` shows the transfer under
    /// way, and returns how the run ended.
    ProcessResult RunAndSignal(const std::vector<std::string>& commands, int signal,
                               std::string_view startedFile) {
        std::string text = "000001,1,7,1,era\r\n";
        for (const std::string& command : commands) text += command + "\r\n";
        program_.Write("t.cmd", text);
        SteeredProcess run({(program_ / "kaskom").string(), "t.cmd"}, {{"KASKOM_COM1", ComPath()}},
                           (work_ / "kaskom.err").string());
        EXPECT_TRUE(WaitForFile(startedFile, 30s)) << SimulatorLog();
        run.Signal(signal);
        int killedBy = 0;
        ProcessResult result = run.Wait(5s, &killedBy);
        EXPECT_EQ(killedBy, 0) << "the run died of signal " << killedBy;
        return result;
    }

    /// The state a stopped run must leave: its log line, the status files, the earlier data
    /// file, and a directory that the next run gets at once.
    void ExpectStoppedCleanly(const ProcessResult& result, int signal, std::string_view command,
                              std::string_view dataFile, const std::string& earlierData) {
        EXPECT_EQ(result.exitCode, 128 + signal) << result.errorOutput;
        EXPECT_LT(result.elapsed, 1000ms);
        const std::vector<std::string> log = LogLines();
        ASSERT_FALSE(log.empty());
        const std::string expected =
            ",67,000001," + std::string(command) + ";1," + Sprintf("%04d", signal);
        EXPECT_NE(log.back().find(expected), std::string::npos) << log.back();
        EXPECT_EQ(File("err"), "1");
        EXPECT_EQ(File("error.txt"), "9\r\n");
        EXPECT_EQ(File(dataFile), earlierData);

        // The lock went with the run, and the port is free: the next run reads the clock.
        program_.Write("clock.cmd", "000001,1,7,1,era\r\n/20-00/D0/;CLOCK\r\n");
        const ProcessResult next = RunProcess({(program_ / "kaskom").string(), "clock.cmd"},
                                              {{"KASKOM_COM1", ComPath()}}, 10s);
        EXPECT_EQ(next.exitCode, 0) << next.errorOutput << SimulatorLog();
        EXPECT_FALSE(File("CLOCK.dat").empty());
    }
};

struct SignalCase {
    int signal;
    const char* name;
};

class SignalEndToEnd : public StopEndToEnd, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalEndToEnd, InTheMiddleOfAPacedDownload) {
    const int signal = GetParam().signal;
    StartRegister();  // writes the sample memory
    StopRegister();
    FillPluFile(300);
    StartRegister();
    ASSERT_EQ(Run({"/20-00/11/;P_PLU"}).exitCode, 0) << SimulatorLog();
    const std::string earlier = File("P_PLU.dat");
    ASSERT_FALSE(earlier.empty());
    StopRegister();

    StartRegister({"--pace", "38400"});
    // work01.tmp is there from the first block the register sends.
    const ProcessResult result = RunAndSignal({"/20-00/11/;P_PLU"}, signal, "work01.tmp");
    ExpectStoppedCleanly(result, signal, "/20-00/11/", "P_PLU.dat", earlier);
    EXPECT_FALSE(Exists("work01.tmp"));  // kept as wlasterr.tmp for a look
    EXPECT_TRUE(Exists("wlasterr.tmp"));
}

TEST_P(SignalEndToEnd, InTheMiddleOfAnUpload) {
    const int signal = GetParam().signal;
    StartRegister();
    StopRegister();
    FillPluFile(300);
    StartRegister();
    ASSERT_EQ(Run({"/20-00/11/;P_PLU"}).exitCode, 0) << SimulatorLog();
    const std::string plu = File("P_PLU.dat");
    StopRegister();

    // The register takes the first block and then stops answering: the PC waits and tries
    // again while the signal comes.
    StartRegister({"--block", "1", "--block-answer-fault", "silence:always"});
    const ProcessResult result = RunAndSignal({"/10-00/11/;P_PLU"}, signal, "work02.tmp");
    ExpectStoppedCleanly(result, signal, "/10-00/11/", "P_PLU.dat", plu);
    EXPECT_EQ(SimulatorLines("stored"), 0u) << SimulatorLog();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndToEnd,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"},
                                           SignalCase{SIGINT, "SIGINT"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(StopEndToEnd, ClockTimeOutStopsTheUploadBeforeTheErrorEnd) {
    // The register acknowledges slowly: the PC's block goes unanswered twice, and the
    // built-in transfer's 10 seconds run out while the PC still tries.
    StartRegister({"--block-answer-fault", "silence:2"});
    SteeredProcess run({(program_ / "kaskom").string(), "/time"}, {{"KASKOM_COM1", ComPath()}},
                       (work_ / "kaskom.err").string());
    // "tk" is written as the transfer starts, and with it the 10 seconds.
    ASSERT_TRUE(WaitForFile("tk", 30s));
    const auto transferStart = Clock::now();
    const ProcessResult result = run.Wait(30s);
    const auto took = Clock::now() - transferStart;
    EXPECT_EQ(result.exitCode, 38) << result.errorOutput;
    EXPECT_GE(took, 9900ms);
    EXPECT_LT(took, 11s);  // the time-out plus at most a second
    std::size_t clockLines = 0;
    for (const std::string& line : LogLines()) {
        clockLines += line.find("/10-00/") != std::string::npos;
        EXPECT_NE(line.find(",38,000001,/10-00/;1,0033"), std::string::npos) << line;
    }
    EXPECT_EQ(clockLines, 1u);
    EXPECT_EQ(File("err"), "2");
    // Whatever the register heard, it stored the clock at most once, and nothing more came
    // after the run ended.
    EXPECT_LE(SimulatorLines("stored"), 1u) << SimulatorLog();
    EXPECT_TRUE(Exists("timd.cmx"));
}

}  // namespace
}  // namespace kaskom::test
