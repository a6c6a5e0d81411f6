// `kaskom /find` end to end: the real program against the register simulator on a
// pseudo-terminal published as COM3 at 57600 baud, every other COM port absent.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/recording_output.h"
#include "core/session.h"
#include "jobs/command_file_rewrite.h"
#include "serial/register_search.h"
#include "serial/serial_port.h"
#include "sim/simulator_thread.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

extern char** environ;

namespace kaskom {
namespace {

constexpr unsigned kRegisterPort = 3;
constexpr std::uint32_t kRegisterSpeed = 57600;
constexpr const char* kSerial = "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n";
constexpr const char* kBuiltIn = "000001,1,7,1,era\r\n/10-00/;P_TIME\r\n";
constexpr const char* kNetwork = "192.168.1.10,192.168.1.20,era\r\n/20-00/D6/;P_TAX\r\n";
constexpr const char* kSdCard = "SDCARD,,,,era\r\n/20-00/D6/;P_TAX\r\n";

/// The environment for a run: every KASKOM_COMn names a missing device, except COM3 when a
/// register is there.
std::vector<std::string> RunEnvironment(const std::string& registerDevice) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).rfind("KASKOM_COM", 0) != 0) env.emplace_back(*entry);
    }
    for (unsigned n = 1; n <= 99; ++n) {
        const bool present = n == kRegisterPort && !registerDevice.empty();
        env.push_back("KASKOM_COM" + std::to_string(n) + "=" +
                      (present ? registerDevice : "/nonexistent/kaskom-com" + std::to_string(n)));
    }
    return env;
}

/// Runs `program args` in `dir` with `env`; returns the exit code (-1 when it had to be
/// killed after the deadline).
int RunProgramIn(const std::filesystem::path& dir, const std::string& program,
                 const std::vector<std::string>& args, const std::vector<std::string>& env,
                 std::chrono::seconds deadline) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    std::future<int> status = std::async(std::launch::async, [child] {
        int raw = 0;
        ::waitpid(child, &raw, 0);
        return raw;
    });
    if (status.wait_for(deadline) != std::future_status::ready) ::kill(child, SIGKILL);
    const int raw = status.get();
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class FindEndToEnd : public ::testing::Test {
  protected:
    FindEndToEnd() {
        const char* build = ::getenv("KASKOM_BUILD_DIR");
        if (build == nullptr) throw std::runtime_error("KASKOM_BUILD_DIR is not set");
        // Started by its path in the directory, the program takes that as its own.
        std::filesystem::create_symlink(std::filesystem::path(build) / "kaskom", dir / "kaskom");
        dir.Write("job.cmd", kSerial);
        dir.Write("timd.cmx", kBuiltIn);
        dir.Write("net.cmd", kNetwork);
        dir.Write("card.cmd", kSdCard);
    }

    int RunFind(const std::string& registerDevice, std::chrono::seconds deadline) {
        return RunProgramIn(dir.Path(), (dir / "kaskom").string(), {"/find"},
                            RunEnvironment(registerDevice), deadline);
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    void ExpectCommandFilesUnchanged() const {
        EXPECT_EQ(dir.Read("job.cmd"), kSerial);
        EXPECT_EQ(dir.Read("timd.cmx"), kBuiltIn);
        EXPECT_EQ(dir.Read("net.cmd"), kNetwork);
        EXPECT_EQ(dir.Read("card.cmd"), kSdCard);
    }

    test::TempDir dir;
    test::TempDir registerDir;
};

TEST_F(FindEndToEnd, FindsTheRegisterOnCom3AtItsSpeedAndRewritesTheSerialCommandFiles) {
    sim::SimulatorThread sim({registerDir / "memory", 1, true, {}, kRegisterSpeed});
    EXPECT_EQ(RunFind(sim.DevicePath(), std::chrono::seconds(30)), 99);

    EXPECT_EQ(dir.Read("find"), "ANO\r\n");
    const std::string status = dir.Read("sts.dat");
    EXPECT_EQ(status.size(), 4u + 18u * 3u + 2u) << status;
    EXPECT_EQ(status.substr(status.size() - 2), "\r\n");
    // Port 3, speed code 8 (57600), terminal 1; the rest of each file unchanged.
    EXPECT_EQ(dir.Read("job.cmd"), "000001,3,8,1,era\r\n/20-00/D6/;P_TAX\r\n");
    EXPECT_EQ(dir.Read("timd.cmx"), "000001,3,8,1,era\r\n/10-00/;P_TIME\r\n");
    EXPECT_EQ(dir.Read("net.cmd"), kNetwork);
    EXPECT_EQ(dir.Read("card.cmd"), kSdCard);

    // Found only at the fifth speed: the four before it reached the register as noise, and
    // the one session it served is the status read.
    EXPECT_EQ(sim.Register().IgnoredSpeeds(),
              (std::vector<std::uint32_t>{19200, 38400, 9600, 4800}));
    ASSERT_TRUE(sim.Register().WaitUntilServed(std::chrono::seconds(20)));
    const std::vector<sim::SessionRecord> sessions = sim.Register().Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].command, "/99-00/");
    EXPECT_TRUE(sessions[0].completed) << sessions[0].note;
}

TEST_F(FindEndToEnd, TerminalSevenIsNotFoundByFind) {
    sim::SimulatorThread sim({registerDir / "memory", 7, true, {}, kRegisterSpeed});
    EXPECT_EQ(RunFind(sim.DevicePath(), std::chrono::seconds(40)), 0);
    EXPECT_EQ(dir.Read("find"), "NE\r\n");
    EXPECT_FALSE(dir.Exists("sts.dat"));
    ExpectCommandFilesUnchanged();
}

TEST_F(FindEndToEnd, WithoutAnyPortOnlyFindIsWrittenAndQuickly) {
    dir.Write("find", "ANO\r\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunFind("", std::chrono::seconds(10)), 0);
    // A search that tried any port would wait seconds per speed; the margin is for a loaded
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(dir.Read("find"), "NE\r\n");
    ExpectCommandFilesUnchanged();
    // Besides the verdict only the program directory's lock file, which stays.
    EXPECT_EQ(Files(), (std::vector<std::string>{"card.cmd", "find", "job.cmd", "kaskom",
                                                 "kaskom.lock", "net.cmd", "timd.cmx"}));
}

TEST_F(FindEndToEnd, TerminalSevenIsFoundByTheTerminalSearch) {
    sim::SimulatorThread sim({registerDir / "memory", 7, true, {}, kRegisterSpeed});
    const std::vector<std::string> env = RunEnvironment(sim.DevicePath());
    std::vector<std::unique_ptr<test::ScopedEnv>> ports;
    for (const std::string& entry : env) {
        if (entry.rfind("KASKOM_COM", 0) != 0) continue;
        const auto equals = entry.find('=');
        ports.push_back(
            std::make_unique<test::ScopedEnv>(entry.substr(0, equals), entry.substr(equals + 1)));
    }
    RecordingOutput output;
    output.AnswerQuestionsWith(true);
    Session session(output);
    session.settings.ProgramDir = dir.Prefix();
    session.transfer.writeFoundValues = RewriteFoundValues;
    SerialPort port(session);

    EXPECT_TRUE(FindRegisterTerminals(session, port, 10));

    EXPECT_EQ(session.settings.PortNumber, kRegisterPort);
    EXPECT_EQ(session.settings.TerminalNumber, 7u);
    EXPECT_EQ(session.settings.BaudRate, kRegisterSpeed);  // the first speed tried
    // Terminals 1 to 6 were asked at every speed; only 57600 reached the register.
    std::vector<std::uint32_t> noise;
    for (int terminal = 1; terminal <= 6; ++terminal) {
        noise.insert(noise.end(), {38400, 19200, 9600, 4800});
    }
    EXPECT_EQ(sim.Register().IgnoredSpeeds(), noise);
    EXPECT_TRUE(dir.Exists("sts.dat"));
    EXPECT_EQ(dir.Read("job.cmd"), "000007,3,8,1,era\r\n/20-00/D6/;P_TAX\r\n");
    EXPECT_EQ(dir.Read("timd.cmx"), "000007,3,8,1,era\r\n/10-00/;P_TIME\r\n");
    EXPECT_EQ(dir.Read("net.cmd"), kNetwork);
    EXPECT_EQ(dir.Read("card.cmd"), kSdCard);
    EXPECT_NE(output.Status().find("a ma cislo terminalu 000007. \r\a"), std::string::npos);
}

}  // namespace
}  // namespace kaskom
