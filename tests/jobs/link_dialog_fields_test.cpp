/*
 * Tests ReadDialogPresets and AcceptDialogFields. ReadDialogPresets starts from the session's
 * settings and overwrites them with the terminal, port and speed it reads, field by field, from
 * the header of timd.cmx. The reading stops at the first field it refuses, and a timd.cmx shorter
 * than 22 or longer than 48 bytes is an error. AcceptDialogFields turns the dialog's values back
 * into settings: the typed terminal clamped to 255, the port, and a baud rate chosen by the speed
 * code. The speed codes checked here are '4' for 4800, '5' for 9600 and '8' for 57600.
 */
#include "jobs/link_dialog_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

class DialogFieldsTest : public ::testing::Test {
  protected:
    // These settings differ from every value in the timd headers below, so each expected field
    // shows whether it came from the file or from the settings.
    DialogFieldsTest() : session(output) {
        session.settings.ProgramDir = dir.Prefix();
        session.settings.PortNumber = 5;
        session.settings.BaudRate = 9600;
        session.settings.TerminalNumber = 3;
    }

    test::TempDir dir;
    RecordingOutput output;
    Session session;
};

TEST_F(DialogFieldsTest, WithoutTimdTheValuesLastSetArePreset) {
    const DialogFields fields = ReadDialogPresets(session);
    EXPECT_EQ(fields.PortNumber, 5u);
    // BaudRate 9600 appears in the dialog as speed code '5'.
    EXPECT_EQ(fields.SpeedCode, '5');
    // TerminalNumber 3 appears as six zero-padded digits.
    EXPECT_EQ(fields.TerminalText, "000003");
}

TEST_F(DialogFieldsTest, PresetsFromTheTimdHeader) {
    struct Case {
        const char* header;  // padded below to a valid file length
        std::uint32_t port;
        char speed;
        const char* terminal;
    };
    // Each row gives a header line and the port, speed and terminal expected from it; a field that
    // is refused stops the reading, and the fields after it keep their preset values.
    const Case cases[] = {
        {"000001,1,7,1,era", 1, '7', "000001"},
        {"000012,42,8,1,era", 42, '8', "000012"},
        {"300,42,8,1,era", 42, '8', "1"},           // terminal 256 or more becomes 1
        {"0000001,42,8,1,era", 5, '5', "000003"},   // terminal too long: nothing is read
        {"000009,0,8,1,era", 1, '5', "000009"},     // port 0 becomes 1 and stops the reading
        {"000009,100,8,1,era", 1, '5', "000009"},   // port above 99
        {"000009,0042,8,1,era", 1, '5', "000009"},  // port field too long
        {"000009,42,88,1,era", 42, '5', "000009"},  // no comma after the speed character
        {"000009,42,2,1,era", 42, '5', "000009"},   // a speed the dialog cannot show
        {"000009\r\n,42,8,1,era", 5, '5', "000003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        std::string text = std::string(c.header) + "\r\n/10-00/;P_TIME\r\n";
        // Short headers are padded with 'x' up to 22 bytes, the smallest size accepted (21 bytes
        // fails below).
        text.resize(std::max<std::size_t>(text.size(), 22), 'x');
        dir.Write("timd.cmx", text);
        const DialogFields fields = ReadDialogPresets(session);
        EXPECT_EQ(fields.PortNumber, c.port);
        EXPECT_EQ(fields.SpeedCode, c.speed);
        EXPECT_EQ(fields.TerminalText, c.terminal);
    }
}

TEST_F(DialogFieldsTest, TimdOutsideItsSizeLimitsIsAnError) {
    // 21 bytes fails with code 50 at place 4 and 49 bytes at place 5; 22 and 48, the limits
    // themselves, pass. The upper-case name "TIMD.CMX" is still found, since the failures come
    // from its size.
    const std::pair<std::size_t, std::uint32_t> cases[] = {{21, 4}, {49, 5}, {22, 0}, {48, 0}};
    for (const auto& [size, place] : cases) {
        SCOPED_TRACE(size);
        std::string text = "000001,1,7,1,era\r\n";
        text.resize(size, 'x');
        dir.Write("TIMD.CMX", text);
        // An empty Raised means that nothing was thrown.
        const test::Raised expected = place == 0 ? test::Raised{} : test::Raised{50, place};
        EXPECT_EQ(test::FailureOf([&] { ReadDialogPresets(session); }), expected);
    }
}

TEST_F(DialogFieldsTest, AcceptedTerminalIsClampedAndStoredWithPortAndSpeed) {
    // Typed terminal text and the number stored: values above 255 become 255, negative ones 1,
    // empty or non-numeric text 0, and surrounding spaces are ignored.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"300", 255}, {"255", 255}, {"7", 7},     {"-4", 1},
        {"", 0},      {"abc", 0},   {" 12 ", 12}, {"99999999999999", 255}};
    for (const auto& [typed, terminal] : cases) {
        SCOPED_TRACE(typed);
        // Speed code '8' stores 57600 baud, whatever the terminal text was.
        AcceptDialogFields(session, DialogFields{12, '8', typed});
        EXPECT_EQ(session.settings.TerminalNumber, terminal);
        EXPECT_EQ(session.settings.PortNumber, 12u);
        EXPECT_EQ(session.settings.BaudRate, 57600u);
    }
    AcceptDialogFields(session, DialogFields{1, '4', "7"});
    // TerminalText follows the accepted number in six zero-padded digits, and '4' gives 4800 baud.
    EXPECT_EQ(session.settings.TerminalText, "000007");
    EXPECT_EQ(session.settings.BaudRate, 4800u);
}

}  // namespace
}  // namespace kaskom
