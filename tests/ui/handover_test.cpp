// The hand-over from kaskom to kaskom-gui, and kaskom's independence from Qt.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/handover.h"
#include "core/command_line.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

// Each case gets its own scratch directory, so a kaskom.ini written for one case cannot reach the
// next; argv[0] names a program inside that directory, and the cases that expect a window only
// because of an INI line pass only if the INI file beside argv[0] is the one read.
TEST(HandOverTest, RunsThatWantAWindowOrBoxes) {
    struct Case {
        std::vector<std::string> args;
        std::string ini;
        bool wanted;
    };
    const Case cases[] = {
        {{}, "", true},         // no command file: the window
        {{"timd"}, "", false},  // a plain background run
        {{"timd", "/window"}, "", true},
        {{"timd", "/mess"}, "", true},
        {{"timd"}, "okno = 1\r\n", true},
        {{"timd"}, "hlaseni = 1\r\n", true},
        {{"timd", "/window-"}, "okno = 1\r\n", false},  // the command line wins
        {{"/find"}, "", false},                         // single actions stay headless
        {{"/cardfind"}, "", false},
        {{"timd"}, "okno\r\n", false},  // a broken INI file: no wish
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        if (!c.ini.empty()) dir.Write("kaskom.ini", c.ini);
        std::vector<std::string> args{dir.Prefix() + "kaskom"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RecordingOutput out;
        Session session(out);
        // Every case, the single actions /find and /cardfind included, must parse as a plain run,
        // so the expected value rests on WantsWindow alone.
        ASSERT_EQ(ParseCommandLine(session, args).action, CommandLineAction::Run);
        EXPECT_EQ(WantsWindow(session), c.wanted) << args.size() << " args, ini " << c.ini;
        // Even the broken INI line okno, which has no value, is dropped without any message.
        EXPECT_TRUE(out.Messages().empty());
    }
}

TEST(HandOverTest, DisplayFromEitherVariable) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Copies are taken because the strings getenv returned may change once setenv and unsetenv run
    // below; the null pointers decide at the end whether each variable is set again or removed.
    const std::string savedDisplay = display ? display : "";
    const std::string savedWayland = wayland ? wayland : "";
    ::setenv("DISPLAY", "", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(DisplayAvailable());
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_TRUE(DisplayAvailable());
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("DISPLAY", ":0", 1);
    EXPECT_TRUE(DisplayAvailable());
    display ? ::setenv("DISPLAY", savedDisplay.c_str(), 1) : ::unsetenv("DISPLAY");
    if (wayland) ::setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

/// Starts `program` with `env` as its whole environment; returns its pid.
pid_t Start(const std::string& program, const std::string& dir, std::vector<std::string> env) {
    // The pointers aim into the strings of env, which this function holds by value; the child gets
    // its own copy of them through fork, so they stay valid up to execve.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // 127 is the child's exit code for any step that fails before the new program runs, execve
        // itself included.
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    return pid;
}

/// The program a process runs now, waiting up to 10 s for it to become `wanted`.
std::string ProgramOf(pid_t pid, const std::string& wanted) {
    std::string running;
    // 500 rounds of 20 ms give the 10 s bound; an unreadable link leaves an empty name, which is
    // retried like any other mismatch.
    for (int i = 0; i < 500; ++i) {
        std::error_code error;
        running = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error)
                      .filename()
                      .string();
        if (running == wanted) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // On timeout the last name seen comes back, so a failing comparison shows what the process
    // runs instead.
    return running;
}

TEST(HandOverTest, KaskomBecomesKaskomGuiOnADisplay) {
    const char* build = std::getenv("KASKOM_BUILD_DIR");
    if (build == nullptr) GTEST_FAIL() << "KASKOM_BUILD_DIR is not set";
    const std::string gui = std::string(build) + "/kaskom-gui";
    if (!std::filesystem::exists(gui)) GTEST_FAIL() << "kaskom-gui is not built";
    test::TempDir dir;
    // The program is started through a symlink in the scratch directory, which holds nothing else,
    // so there is no command file to find.
    std::filesystem::create_symlink(std::string(build) + "/kaskom", dir / "kaskom");
    const char* path = std::getenv("PATH");
    const std::string program = (dir / "kaskom").string();
    // No command file, a display: the window program takes over the process.
    const pid_t pid = Start(program, dir.Path().string(),
                            {"DISPLAY=:97", "QT_QPA_PLATFORM=offscreen",
                             "ASAN_OPTIONS=detect_leaks=0", std::string("PATH=") + path});
    ASSERT_GT(pid, 0);
    // exec keeps the pid, so /proc/<pid>/exe naming kaskom-gui shows that the same process went on
    // as the window program.
    EXPECT_EQ(ProgramOf(pid, "kaskom-gui"), "kaskom-gui");
    ::kill(pid, SIGTERM);
    // The window program is ended and reaped here so that it does not outlive the test; the second
    // start passes only PATH, so neither display variable is set.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Without a display it stays kaskom: windowed mode says so and ends with 0.
    const pid_t headless = Start(program, dir.Path().string(), {std::string("PATH=") + path});
    ASSERT_GT(headless, 0);
    ::waitpid(headless, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(HandOverTest, KaskomLinksNoQt) {
    const char* build = std::getenv("KASKOM_BUILD_DIR");
    if (build == nullptr) GTEST_FAIL() << "KASKOM_BUILD_DIR is not set";
    const std::string command = "ldd '" + std::string(build) + "/kaskom' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string libraries;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) libraries += buffer.data();
    // A nonzero status from pclose means ldd could not list the program, and then the absence
    // check below would prove nothing.
    ASSERT_EQ(::pclose(pipe), 0) << libraries;
    // libc in the list shows the output is a real library listing, so the missing libQt below
    // means something.
    EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libQt"), std::string::npos) << libraries;
}

}  // namespace
}  // namespace kaskom
