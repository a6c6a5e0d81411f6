// Runs that meet each other or die: the program directory stays consistent.
#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "serial_run.h"

namespace kaskom::test {
namespace {

using namespace std::chrono_literals;

// Test fixture whose helpers write a one-off command file and run it against the simulator on
// COM1, and count log lines.
class HardenedRun : public SerialRun {
  protected:
    /// Runs command file `name` (written with `commands`) against COM1.
    ProcessResult RunFile(const std::string& name, const std::vector<std::string>& commands,
                          std::chrono::milliseconds deadline) {
        // Each command goes on its own CRLF-ended line after the same header line the other tests
        // use.
        std::string text = "000001,1,7,1,era\r\n";
        for (const std::string& command : commands) text += command + "\r\n";
        program_.Write(name, text);
        // Only KASKOM_COM1 is set, to the simulator's device, so the command file reaches that
        // port alone.
        return RunProcess({(program_ / "kaskom").string(), name}, {{"KASKOM_COM1", ComPath()}},
                          deadline);
    }

    std::size_t LogLinesWith(const std::string& text) const {
        std::size_t n = 0;
        // The comparison gives a bool that adds 0 or 1, so the result is the number of lines that
        // contain `text`, not the number of matches.
        for (const std::string& line : LogLines()) n += line.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(HardenedRun, TwoRunsInOneDirectoryTakeTurns) {
    StartRegister({"--pace", "9600"});
    auto first = std::async(std::launch::async,
                            [&] { return RunFile("a.cmd", {"/20-00/11/;A_PLU"}, 120s); });
    // The fixed pause lets the second run start while the first holds the directory, so both must
    // still finish with 0 and their own output.
    std::this_thread::sleep_for(500ms);  // the first is transferring by now
    const ProcessResult second = RunFile("b.cmd", {"/20-00/D6/;B_TAX"}, 120s);
    const ProcessResult firstResult = first.get();

    EXPECT_EQ(firstResult.exitCode, 0) << firstResult.errorOutput << SimulatorLog();
    EXPECT_EQ(second.exitCode, 0) << second.errorOutput << SimulatorLog();
    EXPECT_NE(File("A_PLU.dat").find("ROHLIK"), std::string::npos);
    const std::string tax = File("B_TAX.dat");
    EXPECT_GE(std::count(tax.begin(), tax.end(), '\n'), 3);
    // Each command is logged exactly once with outcome 00, so neither run repeated or lost the
    // other's transfer.
    EXPECT_EQ(LogLinesWith(",00,000001,/20-00/11/;1,0000"), 1u);
    EXPECT_EQ(LogLinesWith(",00,000001,/20-00/D6/;1,0000"), 1u);
    EXPECT_EQ(File("err"), "0");
    // The work file must be gone once both runs have ended.
    EXPECT_FALSE(Exists("work01.tmp"));
}

TEST_F(HardenedRun, KillAtAnyMomentLeavesEveryFileOldOrNew) {
    const std::vector<std::string> job = {"/20-00/11/;P_PLU", "/10-00/;P_PLU"};
    const std::vector<std::string> watched = {"P_PLU.dat", "P_PLU.fds", "err", "error.txt"};
    StartRegister({"--pace", "19200"});
    // The uninterrupted run gives both the finished contents of each watched file and the elapsed
    // time that the kill points below are measured against.
    const ProcessResult reference = RunFile("t.cmd", job, 120s);
    ASSERT_EQ(reference.exitCode, 0) << reference.errorOutput << SimulatorLog();
    std::vector<std::string> fresh;
    for (const std::string& name : watched) fresh.push_back(File(name));
    const std::string commandFile = File("t.cmd");

    for (const int percent : {5, 20, 40, 60, 80, 95}) {
        SCOPED_TRACE(percent);
        // Marking every watched file "old NAME" lets a half-written file be told apart from both
        // the old and the fresh contents.
        for (const std::string& name : watched) Write(name, "old " + name);
        StopRegister();
        // Each killed run meets a register started anew.
        StartRegister({"--pace", "19200"});
        // The kill point is a share of the reference time: a 10 s reference at 40 % gives 4 s,
        // passed as the run's deadline in milliseconds.
        const auto killAt = reference.elapsed * percent / 100;
        RunProcess({(program_ / "kaskom").string(), "t.cmd"}, {{"KASKOM_COM1", ComPath()}},
                   std::chrono::duration_cast<std::chrono::milliseconds>(killAt));
        for (std::size_t i = 0; i < watched.size(); ++i) {
            const std::string now = File(watched[i]);
            // A run removes the status files when it starts: a caller waits for them.
            const bool statusFile = i >= 2;
            // Entries 0 and 1 must be old or fresh; entries 2 and 3, err and error.txt, may also
            // be missing.
            EXPECT_TRUE(now == "old " + watched[i] || now == fresh[i] ||
                        (statusFile && !Exists(watched[i])))
                << watched[i] << ": " << now.substr(0, 80);
        }
        // The command file must be exactly as the reference run left it, however far the killed
        // run got.
        EXPECT_EQ(File("t.cmd"), commandFile);
        for (const char* builtIn : {"timd.cmx", "P_TIME.FDS", "taxu.cmx", "glogo2.fds"}) {
            // A built-in file may be missing, but one that exists must not be empty.
            EXPECT_TRUE(!Exists(builtIn) || !File(builtIn).empty()) << builtIn;
        }
    }
}

}  // namespace
}  // namespace kaskom::test
