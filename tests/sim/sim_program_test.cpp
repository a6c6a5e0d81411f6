// The kaskom-sim program: it publishes its device, serves it and ends cleanly on SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/recording_output.h"
#include "core/session.h"
#include "serial/block_protocol.h"
#include "serial/serial_port.h"
#include "sim/register_memory.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

// Passed to posix_spawn so each child gets this process's environment.
extern char** environ;

namespace kaskom::test {
namespace {

// Without KASKOM_BUILD_DIR the program is looked up in "build", relative to the working directory.
std::string SimProgram() {
    const char* build = std::getenv("KASKOM_BUILD_DIR");
    return std::string(build ? build : "build") + "/kaskom-sim";
}

/// A running kaskom-sim with its standard output on a pipe.
class SimProcess {
  public:
    // The pipe is close-on-exec, and the dup2'd copy on standard output is the only end the child
    // keeps. Once the parent closes out[1], reads see end of file when the child exits.
    explicit SimProcess(std::vector<std::string> args) {
        int out[2];
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        args.insert(args.begin(), SimProgram());
        std::vector<char*> argv;
        // The pointers point into `args`, which lives until posix_spawn has returned.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // On failure pid_ is set to -1, so the destructor and Terminate never signal.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        out_ = out[0];
    }
    // The destructor kills and reaps any child that is still running, so a failed test leaves no
    // process behind.
    ~SimProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

    /// The first line the program prints, waiting at most `ms`.
    std::string FirstLine(int ms) {
        std::string line;
        char c = 0;
        pollfd p{out_, POLLIN, 0};
        while (poll(&p, 1, ms) > 0 && read(out_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    /// Everything the program prints until it ends, waiting at most `ms` for each piece.
    std::string AllOutput(int ms) {
        std::string text;
        char chunk[4096];
        pollfd p{out_, POLLIN, 0};
        // Stops at the first timeout, at end of file (read returns 0) or on a read error.
        for (ssize_t n = 0; poll(&p, 1, ms) > 0 && (n = read(out_, chunk, sizeof chunk)) > 0;) {
            text.append(chunk, static_cast<std::size_t>(n));
        }
        return text;
    }

    /// CPU time the process has used so far, in clock ticks.
    long CpuTicks() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The fields after the command name in parentheses; utime and stime are 14 and 15.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long ticks = 0;
        // The count starts at 3 to match that first word and stops after field 15, adding fields
        // 14 and 15.
        for (int i = 3; fields >> field && i <= 15; ++i) {
            if (i >= 14) ticks += std::stol(field);
        }
        return ticks;
    }

    /// Sends `signal` and returns the exit status, or -1 when it did not end within `ms`.
    int Terminate(int ms, int signal = SIGTERM) {
        if (pid_ <= 0) return -1;  // never signal a process group or every process
        // A pidfd becomes readable when the process ends, so poll can wait with a time limit
        // without reaping it.
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        kill(pid_, signal);
        pollfd p{pidfd, POLLIN, 0};
        const bool ended = poll(&p, 1, ms) > 0;
        close(pidfd);
        if (!ended) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // A normal exit gives its exit code; a death by signal gives 128 plus the signal number.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// With --split 11:2, file 11 is served as two data sets, which shows as two "/HDR1/11" headers in
// the received work file.
TEST(SimProgram, ServesItsLinkAndEndsOnSigterm) {
    TempDir dir;
    const std::string link = (dir / "era1").string();
    SimProcess sim({"--memory", (dir / "register").string(), "--link", link, "--terminal", "7",
                    "--split", "11:2"});
    const std::string line = sim.FirstLine(5000);
    EXPECT_NE(line.find("terminal 000007 on /dev/pts/"), std::string::npos) << line;
    // The program must have created the symlink given with --link once it has printed its first
    // line.
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::exists(dir / "register" / "11.set"));

    RecordingOutput output;
    Session session(output);
    session.settings.ProgramDir = dir.Prefix();
    session.settings.PortNumber = 96;
    session.settings.TerminalText = "000007";
    session.settings.NoDtr = true;
    session.command.CommandText = "/20-00/11/";
    // KASKOM_COM96 points port 96 at the simulator's link, so SerialPort opens the pty through it.
    const test::ScopedEnv com96("KASKOM_COM96", link);
    SerialPort port(session);
    ASSERT_TRUE(port.OpenPort());
    BlockProtocol(session, port).ReadSession(false);
    port.ClosePort();
    const std::string received = dir.Read("work01.tmp");
    const std::size_t first = received.find("/HDR1/11");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(received.find("/HDR1/11", first + 1), std::string::npos) << "two data sets";

    EXPECT_EQ(sim.Terminate(5000), 0);
    // A clean exit on SIGTERM gives status 0 and removes the symlink.
    EXPECT_FALSE(std::filesystem::is_symlink(link)) << "the link is removed at exit";
}

TEST(SimProgram, IdlesWithoutSpinningAndEndsOnSigint) {
    TempDir dir;
    SimProcess sim({"--memory", (dir / "register").string()});
    ASSERT_NE(sim.FirstLine(5000), "");
    const long before = sim.CpuTicks();
    pollfd none{-1, 0, 0};
    // A pollfd with a negative fd is ignored, so this call just sleeps for 500 ms.
    poll(&none, 1, 500);  // half a second of waiting for an enquiry
    // An idle simulator may use at most two clock ticks in half a second, which rules out a busy
    // wait.
    EXPECT_LE(sim.CpuTicks() - before, 2);
    EXPECT_EQ(sim.Terminate(5000, SIGINT), 0);
}

TEST(SimProgram, HelpAndBadOptions) {
    SimProcess help({"--help"});
    EXPECT_EQ(help.FirstLine(5000), "Usage: kaskom-sim [options]");
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--enquiry-fault", "loud"},
          {"--firmware", "1.6"},
          {"--plu-prices", "3"},
          {"--split", "/Q:2"}}) {
        SCOPED_TRACE(wrong.front());
        SimProcess bad(wrong);
        // A rejected option prints nothing on standard output and ends with exit status 2.
        EXPECT_EQ(bad.FirstLine(5000), "");  // the complaint goes to standard error
        EXPECT_EQ(bad.Terminate(5000), 2);
    }
}

/// Runs kaskom-sim to its end; standard output and standard error kept apart.
struct Ended {
    int exitCode = -1;
    std::string out, err;
};

// Standard output and standard error go to files in a fresh temp dir, which is also the child's
// working directory. The check at the end can then see whether a memory was made there.
Ended RunToEnd(std::vector<std::string> args) {
    TempDir dir;
    const std::string outPath = (dir / "out").string(), errPath = (dir / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0644);
    // posix_spawn_file_actions_addchdir_np is a glibc extension; it changes the child's directory,
    // not this process's.
    posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
    args.insert(args.begin(), SimProgram());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    Ended ended;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        posix_spawn_file_actions_destroy(&actions);
        // When the spawn fails, exitCode stays -1 and both texts stay empty.
        return ended;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    ended.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ended.out = dir.Read("out");
    ended.err = dir.Read("err");
    EXPECT_FALSE(dir.Exists("kaskom-sim-memory")) << "an option run made a memory";
    return ended;
}

TEST(SimProgram, OptionsInTheSpellingsOfGetoptLong) {
    const std::string version = "kaskom-sim " KASKOM_VERSION_FOR_TESTS "\n";
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string out;  ///< the first line (empty: nothing)
        std::string err;  ///< the first line on standard error
    } cases[] = {
        {{"-V"}, 0, version, ""},
        {{"-Vh"}, 0, version, ""},
        {{"--vers"}, 0, version, ""},
        {{"--verbose", "--version"}, 0, version, ""},
        {{"-hV"}, 0, "Usage: kaskom-sim [options]\n", ""},
        {{"--he"}, 0, "Usage: kaskom-sim [options]\n", ""},
        // A value after "=" or in the next argument, names shortened, any order: the
        // options before a wrong value were taken, or their own complaint would come first.
        {{"--memory=m", "--speed=12"},
         2,
         "",
         "kaskom-sim: --speed wants a line speed such as 57600"},
        {{"--mem", "m", "--spe", "12"},
         2,
         "",
         "kaskom-sim: --speed wants a line speed such as 57600"},
        {{"--link=l", "--term=x"}, 2, "", "kaskom-sim: --terminal wants a number: x"},
        {{"--firm=1.6", "-h"}, 2, "", "kaskom-sim: --firmware wants 1.03, 1.52 or 1.64: 1.6"},
        {{"-h", "--firm=1.6"}, 0, "Usage: kaskom-sim [options]\n", ""},
        {{"--split", "11:x"}, 2, "", "kaskom-sim: --split wants a number: x"},
        {{"--enquiry=loud"},
         2,
         "",
         "kaskom-sim: --enquiry-fault wants nak, silence or wrong[=XX][:TIMES]: loud"},
        // getopt_long's own words.
        {{"--ver"},
         2,
         "",
         "kaskom-sim: option '--ver' is ambiguous; possibilities: '--version' '--verbose'"},
        {{"--foo"}, 2, "", "kaskom-sim: unrecognized option '--foo'"},
        {{"--verbose=1"}, 2, "", "kaskom-sim: option '--verbose' doesn't allow an argument"},
        {{"--memory"}, 2, "", "kaskom-sim: option '--memory' requires an argument"},
        {{"-x"}, 2, "", "kaskom-sim: invalid option -- 'x'"},
        {{"stray"}, 2, "", "kaskom-sim: takes no arguments besides options: 'stray'"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) shown += arg + " ";
        SCOPED_TRACE(shown);
        const Ended ended = RunToEnd(c.args);
        EXPECT_EQ(ended.exitCode, c.exitCode) << ended.err;
        // When there is no newline, find gives npos and npos + 1 wraps to 0, so an empty output
        // compares as "". Otherwise the newline is kept in the compared text.
        EXPECT_EQ(ended.out.substr(0, ended.out.find('\n') + 1), c.out);
        // Standard error is compared up to, but not including, its first newline, or whole when it
        // has none.
        EXPECT_EQ(ended.err.substr(0, ended.err.find('\n')), c.err);
    }
}

/// The text of a file of the source tree.
std::string SourceFile(const std::string& name) {
    // Two levels above the fixture directory is taken as the root of the source tree.
    std::ifstream file(std::filesystem::path(KASKOM_FIXTURE_DIR) / ".." / ".." / name);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

/// The blocks (STX to CR) among the bytes of a line trace.
std::vector<std::string> TracedBlocks(const std::string& trace) {
    std::vector<std::string> blocks;
    // Each search starts past the last CR, because `at` is set to `end` inside the loop.
    for (std::size_t at = trace.find('\x02'); at != std::string::npos;
         at = trace.find('\x02', at + 1)) {
        const std::size_t end = trace.find('\r', at);
        // An STX with no CR after it ends the search, so a cut-off last block is dropped.
        if (end == std::string::npos) break;
        blocks.push_back(trace.substr(at, end + 1 - at));
        at = end;
    }
    return blocks;
}

TEST(SimProgram, OverlongBlockIsAsLongAsItsHelpAndManualsSay) {
    SimProcess help({"--help"});
    const std::string text = help.AllOutput(5000);
    std::smatch said;
    ASSERT_TRUE(std::regex_search(text, said,
                                  std::regex("--overlong TIMES +send block N with "
                                             "([0-9]+) more payload digits")))
        << text;
    // The number of extra digits is taken from the help text, so the help, the line and the
    // manuals are checked against one value.
    const std::size_t digits = std::stoul(said[1]);

    // Measured on the line: block 1 over-long, then (after the NAK) as it is.
    TempDir dir;
    const std::string link = (dir / "era1").string();
    SimProcess sim({"--memory", (dir / "register").string(), "--link", link, "--block", "1",
                    "--overlong", "1"});
    ASSERT_NE(sim.FirstLine(5000), "");
    RecordingOutput output;
    Session session(output);
    session.settings.ProgramDir = dir.Prefix();
    session.settings.PortNumber = 95;
    session.settings.TerminalText = "000001";
    session.settings.NoDtr = true;
    session.settings.RawDebug = true;  // the bytes of the line go to "rsdata"
    session.command.CommandText = "/20-00/11/";
    const test::ScopedEnv com95("KASKOM_COM95", link);
    SerialPort port(session);
    ASSERT_TRUE(port.OpenPort());
    port.StartRawTrace();
    BlockProtocol(session, port).ReadSession(false);
    port.StopRawTrace();
    port.ClosePort();
    const std::vector<std::string> blocks = TracedBlocks(dir.Read("rsdata"));
    // Index 2 is the over-long block 1 and index 3 is the same block sent again after the NAK.
    ASSERT_GE(blocks.size(), 4u);  // command packet, header, block 1 over-long, block 1 again
    // The resent block is normal, so the length difference is exactly the extra digits.
    EXPECT_EQ(blocks[2].size() - blocks[3].size(), digits);

    EXPECT_NE(
        SourceFile("docs/user-guide.md")
            .find("`--overlong N` stretches it by " + std::to_string(digits) + " payload digits"),
        std::string::npos);
    const std::string manual = SourceFile("man/kaskom-sim.1.md");
    const std::size_t entry = manual.find("**\\--overlong**");
    ASSERT_NE(entry, std::string::npos) << "kaskom-sim(1) lists --overlong";
    // The search starts at the --overlong entry, so the number must appear in or after that entry.
    EXPECT_NE(manual.find(std::to_string(digits), entry), std::string::npos);
}

TEST(SimProgram, FirmwareAndPluPricesShapeAFreshMemory) {
    TempDir dir;
    SimProcess sim(
        {"--memory", (dir / "register").string(), "--firmware", "1.52", "--plu-prices", "1"});
    ASSERT_NE(sim.FirstLine(5000), "");
    const sim::RegisterMemory memory(dir / "register");
    // 285 texts of 21 bytes make the 5985 bytes of version 1.52.
    EXPECT_EQ(memory.Sets("A2").at(0).Records.size(), 285u);
    // The one-price option gives the same field sizes here as FillGoldenMemory with one price
    // gives in the register memory test.
    EXPECT_EQ(memory.Sets("11").at(0).Header.substr(sim::kFieldSizesAt, 10), "0808020410");
    EXPECT_EQ(sim.Terminate(5000), 0);
}

}  // namespace
}  // namespace kaskom::test
