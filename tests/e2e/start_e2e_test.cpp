// How both programs start and end as shells and pipes expect: a standard error whose reader
// has gone changes nothing of the outcome (kaskom and kaskom-gui alike, one start-up), and a
// signal the run inherited as ignored (nohup, a shell's background job) stays ignored.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "directory_wait.h"
#include "serial_run.h"

namespace kaskom::test {
namespace {

using namespace std::chrono_literals;

struct Ended {
    int exitCode = -1;  ///< -1: killed at the deadline or ended by a signal
    int signal = 0;     ///< the signal that ended it
};

/// A program started with its standard error a pipe nobody reads (`closedErr`) or
/// /dev/null, with `ignored` (0: none) set to be ignored as a shell's nohup does, and with
/// no display, so that kaskom-gui runs as kaskom does.
class Started {
  public:
    Started(const std::vector<std::string>& argv, const Environment& environment, bool closedErr,
            int ignored) {
        int pipeFds[2] = {-1, -1};
        if (closedErr && ::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
                ::unsetenv(name);
            }
            for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
            if (ignored != 0) std::signal(ignored, SIG_IGN);
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            if (closedErr) {
                ::close(pipeFds[0]);  // nobody reads: a write fails with EPIPE (or SIGPIPE)
                ::dup2(pipeFds[1], 2);
            } else {
                ::dup2(devNull, 2);
            }
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        if (closedErr) {
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
        }
        pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    }
    ~Started() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (pidFd_ >= 0) ::close(pidFd_);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    void Signal(int signal) const { ::kill(pid_, signal); }

    Ended Wait(std::chrono::milliseconds deadline) {
        pollfd entry{pidFd_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(deadline.count())) <= 0) return {};
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        if (WIFSIGNALED(status)) return {-1, WTERMSIG(status)};
        return {WEXITSTATUS(status), 0};
    }

  private:
    pid_t pid_ = -1;
    int pidFd_ = -1;
};

class StartEndToEnd : public SerialRun {
  protected:
    /// Links `program` of the build into the program directory; false when it is not built.
    bool LinkProgram(const char* program) {
        if (!std::filesystem::exists(build_ / program)) return false;
        if (!std::filesystem::exists(program_ / program)) {
            std::filesystem::create_symlink(std::filesystem::absolute(build_ / program),
                                            program_ / program);
        }
        return true;
    }
};

TEST_F(StartEndToEnd, ClosedStandardErrorEndsBothProgramsTheSameWay) {
    // The port names no device and "/mess" asks for the message: on standard error, whose
    // reader has gone. Both programs end with the run's own code, log line and status files.
    ASSERT_TRUE(LinkProgram("kaskom-gui")) << "build/kaskom-gui is needed";
    const std::string missing = (work_ / "no-such-device").string();
    std::vector<std::string> outcomes;
    for (const char* program : {"kaskom", "kaskom-gui"}) {
        SCOPED_TRACE(program);
        for (const char* name : {"era.log", "err", "error.txt"}) {
            std::filesystem::remove(program_ / name);
        }
        Write("t.cmd", "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n");
        Started run({(program_ / program).string(), "t.cmd", "/mess"}, {{"KASKOM_COM1", missing}},
                    true, 0);
        const Ended ended = run.Wait(30s);
        EXPECT_EQ(ended.signal, 0) << "died of signal " << ended.signal;
        EXPECT_EQ(ended.exitCode, 92);
        const std::vector<std::string> log = LogLines();
        ASSERT_EQ(log.size(), 1u);
        outcomes.push_back(Outcome(log[0]));
        EXPECT_EQ(outcomes.back().substr(0, 3), "92,") << outcomes.back();
        EXPECT_EQ(File("err"), "1");
        EXPECT_FALSE(File("error.txt").empty());
    }
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0], outcomes[1]);
}

struct IgnoredCase {
    int signal;
    const char* name;
};

class IgnoredSignalEndToEnd : public StartEndToEnd,
                              public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredSignalEndToEnd, ARunStartedWithTheSignalIgnoredSurvivesIt) {
    const int signal = GetParam().signal;
    StartRegister();  // writes the sample memory
    StopRegister();
    FillPluFile(300);
    StartRegister({"--pace", "38400"});
    Write("t.cmd", "000001,1,7,1,era\r\n/20-00/11/;P_PLU\r\n");
    Started run({(program_ / "kaskom").string(), "t.cmd"}, {{"KASKOM_COM1", ComPath()}}, false,
                signal);
    // work01.tmp is there from the first block the register sends.
    ASSERT_TRUE(AwaitInDirectory(
        program_.Path(), [&] { return Exists("work01.tmp"); }, 30s))
        << SimulatorLog();
    run.Signal(signal);
    const Ended ended = run.Wait(60s);
    EXPECT_EQ(ended.signal, 0) << "died of signal " << ended.signal;
    EXPECT_EQ(ended.exitCode, 0) << SimulatorLog();
    const std::vector<std::string> log = LogLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(Outcome(log.back()).substr(0, 3), "00,") << log.back();
    EXPECT_FALSE(File("P_PLU.dat").empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignalEndToEnd,
                         ::testing::Values(IgnoredCase{SIGHUP, "SIGHUP"},
                                           IgnoredCase{SIGINT, "SIGINT"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kaskom::test
