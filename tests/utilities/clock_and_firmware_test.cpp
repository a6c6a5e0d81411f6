/*
 * Tests the clock and firmware utilities on the fixture's simulated register. ClockLine turns a
 * std::tm into the register's time line. SendClock writes that line to p_time.dat, sends it as
 * P_TIME and reports it. DetectFirmware reads P_TRNTX and P_KEYATB from the register and maps the
 * pair of sizes to a version. It writes the version to the "verze" file and shows one message,
 * unless firmware mode is on. The clock is injected through `context.clock`, so the sent line is
 * fixed.
 */
#include "utilities/clock_and_firmware.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/error.h"
#include "support/failure_of.h"
#include "utility_fixture.h"

namespace kaskom {
namespace {

std::tm Time(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // The seconds are set to 42 so that the tests can show they never reach the line, which always
    // ends in ",00".
    t.tm_sec = 42;
    return t;
}

TEST(ClockLine, YearInTwoDigitsAndNoSeconds) {
    // 2026-12-05 09:07 gives year "26", then month and day as "1205", a comma and "0907". In the
    // last case the year 2100 wraps to "00".
    EXPECT_EQ(ClockLine(Time(2026, 12, 5, 9, 7)), "261205,0907,00\r\n");
    EXPECT_EQ(ClockLine(Time(1999, 1, 31, 23, 59)), "990131,2359,00\r\n");
    EXPECT_EQ(ClockLine(Time(2100, 3, 1, 0, 0)), "000301,0000,00\r\n");
}

class ClockAndFirmwareTest : public ::testing::Test, public test::UtilityFixture {
  protected:
    ClockAndFirmwareTest() {
        WriteCommandFiles();
        // A fixed clock makes the sent time line the same on every run.
        context.clock = [] { return Time(2026, 12, 5, 9, 7); };
    }
};

TEST_F(ClockAndFirmwareTest, ClockIsSent) {
    SendClock(context);
    EXPECT_EQ(dir.Read("p_time.dat"), "261205,0907,00\r\n");
    EXPECT_EQ(reg.sent["P_TIME"], "261205,0907,00\r\n");
    EXPECT_EQ(output.Messages(), std::vector<std::string>{"Čas je v pokladně."});
}

TEST_F(ClockAndFirmwareTest, TimeFileThatCannotBeCreatedSaysSoOnlyWithDebug) {
    // A directory with the file's name makes creating the time file fail.
    std::filesystem::create_directory(dir / "p_time.dat");  // takes the file's name
    struct Case {
        bool debug;
        bool window;
        bool shown;
    };
    // Debug on without a window shows the open failure. Debug off with the window shown keeps it
    // silent.
    for (const Case c : {Case{true, false, true}, Case{false, true, false}}) {
        SCOPED_TRACE(c.debug);
        s.Debug = c.debug;
        s.WindowShown = c.window;
        const std::size_t before = output.Messages().size();
        // SendClock may still go on to the transfer and fail there, because no time file exists.
        // Only the messages are checked, so the failure is caught.
        try {
            SendClock(context);
        } catch (const Failure&) {
            // the transfer has no time file to send; only the messages before it count here
        }
        std::vector<std::string> messages = output.Messages();
        // Only the messages of this pass are kept, since the messages of earlier passes stay in
        // the list.
        messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(before));
        const auto has = [&](const std::string& text) {
            return std::find(messages.begin(), messages.end(), text) != messages.end();
        };
        EXPECT_EQ(has("Nepodarilo se otevrit soubor data a casu."), c.shown);
        // The write message never appears, because the open failed first.
        EXPECT_FALSE(has("\nNepodarilo se zapsat do souboru data a casu."));
    }
}

TEST_F(ClockAndFirmwareTest, ClockTimeOutEndsWith38) {
    reg.hold = true;  // every command: the short time-out cannot cut a transfer short
    context.transferTimeout = std::chrono::milliseconds(300);
    // A clock transfer that times out raises failure 38 at place 33.
    EXPECT_EQ(test::FailureOf([&] { SendClock(context); }), (test::Raised{38, 33}));
}

TEST_F(ClockAndFirmwareTest, VersionFromTheSizesOfBothFiles) {
    struct Case {
        std::size_t texts;
        std::size_t attributes;
        int version;
        const char* verze;
        const char* message;
    };
    // Only the three known pairs of sizes give a version: 5922 with 11343 gives 103. A size that
    // fits one version paired with another's gives 0 and "000", as does an unknown size.
    const Case cases[] = {
        {5922, 11343, 103, "103\r\n", "Verze firmwaru pokladny je 1.03 "},
        {5985, 11476, 152, "152\r\n", "Verze firmwaru pokladny je 1.52 "},
        {6363, 11514, 164, "164\r\n", "Verze firmwaru pokladny je 1.64 "},
        {5985, 11343, 0, "000\r\n", "Verzi pokladny se nepodařilo zjistit."},
        {6000, 11514, 0, "000\r\n", "Verzi pokladny se nepodařilo zjistit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        reg.memory["P_TRNTX"] = std::string(c.texts, 'T');
        reg.memory["P_KEYATB"] = std::string(c.attributes, 'K');
        const std::size_t before = output.Messages().size();
        EXPECT_EQ(DetectFirmware(context), c.version);
        EXPECT_EQ(dir.Read("verze"), c.verze);
        // Each detection adds exactly one message.
        ASSERT_EQ(output.Messages().size(), before + 1);
        EXPECT_EQ(output.Messages().back(), c.message);
    }
    // The texts are read first and the key attributes second, each with its own register command.
    EXPECT_EQ(reg.commands.front(), "/20-00/A2/;P_TRNTX");
    EXPECT_EQ(reg.commands[1], "/20-00/61/;P_KEYATB");
}

// In firmware mode detection still returns the version, but it shows nothing, requests no exit and
// keeps RunCommandFile on.
TEST_F(ClockAndFirmwareTest, FirmwareModeShowsNoMessage) {
    s.FirmwareMode = true;
    s.RunCommandFile = true;
    reg.memory["P_TRNTX"] = std::string(5985, 'T');
    reg.memory["P_KEYATB"] = std::string(11476, 'K');
    EXPECT_EQ(DetectFirmware(context), 152);
    EXPECT_TRUE(output.Messages().empty());
    EXPECT_FALSE(session.exit.Code());  // the reads did not end the run
    EXPECT_TRUE(s.RunCommandFile);
}

TEST_F(ClockAndFirmwareTest, KeyAttributesCommandFileMustBeBesideTheProgram) {
    std::filesystem::remove(dir / "keyatbu.cmx");
    // P_TRNTX is filled so that the first read succeeds, and it is the missing keyatbu.cmx that
    // ends with code 30.
    reg.memory["P_TRNTX"] = std::string(5985, 'T');
    EXPECT_EQ(test::FailureOf([&] { DetectFirmware(context); }).code, 30u);
}

TEST_F(ClockAndFirmwareTest, ReadTimeOutEndsWith109) {
    reg.hold = true;  // every command: the short time-out cannot cut a transfer short
    context.transferTimeout = std::chrono::milliseconds(300);
    // The read time-out surfaces as 109 at place 2, as it does for RunUtilityRead alone.
    EXPECT_EQ(test::FailureOf([&] { DetectFirmware(context); }), (test::Raised{109, 2}));
}

}  // namespace
}  // namespace kaskom
