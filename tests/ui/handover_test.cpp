// The hand-over from kaskom to kaskom-gui, and kaskom's independence from Qt.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/handover.h"
#include "core/command_line.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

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
        ASSERT_EQ(ParseCommandLine(session, args).action, CommandLineAction::Run);
        EXPECT_EQ(WantsWindow(session), c.wanted) << args.size() << " args, ini " << c.ini;
        EXPECT_TRUE(out.Messages().empty());
    }
}

TEST(HandOverTest, DisplayFromEitherVariable) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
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

TEST(HandOverTest, KaskomLinksNoQt) {
    const char* build = std::getenv("KASKOM_BUILD_DIR");
    if (build == nullptr) GTEST_SKIP() << "KASKOM_BUILD_DIR is not set";
    const std::string command = "ldd '" + std::string(build) + "/kaskom' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string libraries;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) libraries += buffer.data();
    ASSERT_EQ(::pclose(pipe), 0) << libraries;
    EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libQt"), std::string::npos) << libraries;
}

}  // namespace
}  // namespace kaskom
