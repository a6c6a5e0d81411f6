/*
 * Tests ReadSettingsFile, which reads kaskom.ini (found whatever its case) from the ProgramDir
 * that ParseCommandLine sets, and applies its keys to the settings. A key is skipped when the
 * matching command-line option was given. The tests cover comments, the end marker, numbers parsed
 * like atoi, clamped timeouts, portN device lines, the line limits, and the error codes and places
 * reported through FailureOf.
 */
#include "core/ini_file.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "core/command_line.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

using test::FailureOf;
using test::Raised;

class IniFileTest : public ::testing::Test {
  protected:
    IniFileTest() : session(output) {}

    /// Parses the command line (program in the temp dir), writes the INI text, reads it.
    void Read(std::string_view ini, std::vector<std::string> options = {}) {
        // With the program inside the temporary directory, ProgramDir becomes that directory, so
        // kaskom.ini is read from there.
        std::vector<std::string> args{dir.Prefix() + "kaskom", "job"};
        args.insert(args.end(), options.begin(), options.end());
        ParseCommandLine(session, args);
        dir.Write("kaskom.ini", ini);
        ReadSettingsFile(session);
    }

    Raised ReadFailure(std::string_view ini) {
        // FailureOf captures a raised failure as its code and place; an empty Raised{} means
        // nothing was raised.
        return FailureOf([&] { Read(ini); });
    }

    test::TempDir dir;
    RecordingOutput output;
    Session session;
    const Settings& s = session.settings;
};

TEST_F(IniFileTest, MissingFileChangesNothing) {
    ParseCommandLine(session, std::vector<std::string>{dir.Prefix() + "kaskom", "job"});
    ReadSettingsFile(session);
    EXPECT_FALSE(s.SettingsFileFound);
    // Without the file, CommandExtension keeps its default "cmd".
    EXPECT_EQ(s.CommandExtension, "cmd");
}

TEST_F(IniFileTest, ReadsEveryKeyAndIsFoundInAnyCase) {
    // Line ends are CRLF, and trailing blanks are trimmed from values, so "c28  " is stored as
    // "c28".
    dir.Write("KASKOM.INI",
              "pripona_cmd = c28  \r\ncislo_modem = 0123456\r\ntimeout = 20\r\nbtout = 500\r\n"
              "zvuk = 3\r\nkomunikace_modem = 1\r\nwait_modem = 45\r\nzpozdeni = 250\r\n"
              "simulace = 1\r\nprogres = 0\r\nokno = 1\r\nhlaseni = 1\r\nkonverze = 1\r\n"
              "usbsimul = 0\r\n");
    ParseCommandLine(session, std::vector<std::string>{dir.Prefix() + "kaskom", "job"});
    ReadSettingsFile(session);
    EXPECT_TRUE(s.SettingsFileFound);
    EXPECT_EQ(s.CommandExtension, "c28");
    EXPECT_EQ(s.ModemNumber, "0123456");
    EXPECT_EQ(s.ReceiveTimeout, 20);
    EXPECT_EQ(s.ByteTimeout, 500);
    EXPECT_EQ(s.BeepSound, 3);
    EXPECT_EQ(s.ModemUse, 1);
    EXPECT_EQ(s.ModemWait, 45);
    EXPECT_EQ(s.CommandDelay, 250);
    EXPECT_TRUE(s.Simulation);
    EXPECT_FALSE(s.ShowProgress);
    EXPECT_TRUE(s.WindowShown);
    EXPECT_TRUE(s.ReportResult);
    EXPECT_TRUE(s.CharConversion);
    EXPECT_TRUE(s.UsbSimulation);
    EXPECT_TRUE(output.Messages().empty());
}

TEST_F(IniFileTest, CommandLineOptionWinsOverKey) {
    // Every "-" option given on the command line beats its key in the file.
    Read("ticho = 1\r\nnokomun = 1\r\nokno = 1\r\nhlaseni = 1\r\nkonverze = 1\r\n",
         {"/quiet-", "/nokomun-", "/window-", "/mess-", "/konverze-"});
    EXPECT_FALSE(s.Quiet);
    EXPECT_FALSE(s.NoComm);
    EXPECT_FALSE(s.WindowShown);
    EXPECT_FALSE(s.ReportResult);
    EXPECT_FALSE(s.CharConversion);
}

// "//" marks a comment only in the first column; a leading blank makes the line count, and "ticho"
// is applied.
TEST_F(IniFileTest, CommentsOnlyAtTheStartOfTheLine) {
    Read("// ticho = 1\r\n");
    EXPECT_FALSE(s.Quiet);
    Read(" // ticho = 1\r\n");
    EXPECT_TRUE(s.Quiet);
}

TEST_F(IniFileTest, RawdebugLineAlsoMatchesDebug) {
    // The "rawdebug" line also matches the "debug" key. With both flags given by "/dd", the line
    // changes neither; with only "/d", Debug stays set.
    Read("rawdebug = 0\r\n", {"/dd"});  // both given: the line changes nothing
    EXPECT_TRUE(s.Debug && s.RawDebug);
    Read("debug = 1\r\nrawdebug = 0\r\n");
    EXPECT_FALSE(s.Debug);
    EXPECT_FALSE(s.RawDebug);
    Read("rawdebug = 1\r\n");
    EXPECT_TRUE(s.Debug && s.RawDebug);
    Read("rawdebug = 0\r\n", {"/d"});
    EXPECT_TRUE(s.Debug);
}

TEST_F(IniFileTest, KonecEndsAndLastLineNeedsItsLineEnd) {
    // "konec" ends the reading, even in the middle of a line. A final line without a line end is
    // not read, while LF-only line ends lose nothing.
    Read("zvuk = 4 konec\r\nticho = 1\r\n");
    EXPECT_EQ(s.BeepSound, 4);
    EXPECT_FALSE(s.Quiet);
    Read("zvuk = 5\r\nticho = 1");
    EXPECT_EQ(s.BeepSound, 5);
    EXPECT_FALSE(s.Quiet);
    Read("zvuk = 6\nticho = 1\n");  // LF-only line ends lose nothing
    EXPECT_EQ(s.BeepSound, 6);
    EXPECT_TRUE(s.Quiet);
}

TEST_F(IniFileTest, NumbersReadLikeAtoi) {
    // Numbers are read from the leading digits and sign, non-numbers read as 0, and overflow
    // saturates at 2147483647.
    Read("zvuk = -12abc\r\nzpozdeni = abc\r\nwait_modem = 99999999999999\r\n");
    EXPECT_EQ(s.BeepSound, -12);
    EXPECT_EQ(s.CommandDelay, 0);
    EXPECT_EQ(s.ModemWait, 2147483647);
}

TEST_F(IniFileTest, TimeoutsAreClampedWithMessages) {
    struct Case {
        const char* line;
        std::int32_t receive;
        std::int32_t byte;
        const char* message;
    };
    // Allowed ranges are 1 to 100 seconds for timeout and 1 to 1000000 milliseconds for btout. An
    // out-of-range value is clamped with one message, and the other timeout keeps its default (10
    // or 1000).
    const Case cases[] = {
        {"timeout = 0\r\n", 1, 1000,
         "V souboru .ini je prilis mala hodnota timeoutu.\rNastavuji 1 sec."},
        {"timeout = 101\r\n", 100, 1000,
         "V souboru .ini je prilis velka hodnota timeoutu.\rNastavuji 100 sec."},
        {"btout = 0\r\n", 10, 1,
         "V souboru .ini je prilis mala hodnota btimeoutu.\rNastavuji 1 msec."},
        {"btout = 100001\r\n", 10, 100000,
         "V souboru .ini je prilis velka hodnota btimeoutu.\rNastavuji 100000 msec."},
    };
    for (const Case& c : cases) {
        // A fresh session per case, so exactly one message is recorded. ProgramDir is set directly
        // instead of parsing a command line.
        RecordingOutput fresh;
        Session clean(fresh);
        clean.settings.ProgramDir = dir.Prefix();
        dir.Write("kaskom.ini", c.line);
        ReadSettingsFile(clean);
        EXPECT_EQ(clean.settings.ReceiveTimeout, c.receive) << c.line;
        EXPECT_EQ(clean.settings.ByteTimeout, c.byte) << c.line;
        ASSERT_EQ(fresh.Messages().size(), 1u) << c.line;
        EXPECT_EQ(fresh.Messages()[0], c.message);
    }
}

TEST_F(IniFileTest, ErrorsWithTheirPlaces) {
    // Each error is code 29 with a place. A missing '=' gives place 3, or 5 for ticho; too long a
    // value gives 4. A line of 255 characters is accepted, while 256 characters, or a long text
    // with no line end, gives code 23 at place 1.
    EXPECT_EQ(ReadFailure("pripona_cmd c28\r\n"), (Raised{29, 3}));
    EXPECT_EQ(ReadFailure("ticho 1\r\n"), (Raised{29, 5}));
    EXPECT_EQ(ReadFailure("usbsimul\r\n"), (Raised{29, 3}));
    EXPECT_EQ(ReadFailure("pripona_cmd = 12345678\r\n"), (Raised{29, 4}));
    EXPECT_EQ(ReadFailure("cislo_modem = 1234567890123456789012\r\n"), (Raised{29, 4}));
    EXPECT_EQ(ReadFailure(std::string(255, 'x') + "\r\n"), (Raised{}));
    EXPECT_EQ(ReadFailure(std::string(256, 'x') + "\r\n"), (Raised{23, 1}));
    EXPECT_EQ(ReadFailure(std::string(100000, 'y')), (Raised{23, 1}));
}

TEST_F(IniFileTest, StopsAfter1002CountedLines) {
    std::string ini;
    // The "ticho" line comes after 1002 pairs of a comment and an "x" line; reading has already
    // stopped, so it is not applied.
    for (int i = 0; i < 1002; ++i) ini += "// comment\r\nx\r\n";
    ini += "ticho = 1\r\n";
    Read(ini);
    EXPECT_FALSE(s.Quiet);
}

// A line whose number is 1 to 99 maps a port to everything after its first '=', with blanks
// trimmed. A bare device name gets "/dev/" in front, and an empty value is stored as "". Key names
// and "konec" inside these values have no effect.
TEST_F(IniFileTest, PortLinesNameDevicesAndNothingElse) {
    // The device paths hold key names and the end marker: none of them may take effect.
    Read(
        "com3 = /dev/serial/by-id/usb-ticho_debug_konec-port0\r\n"
        "  COM12\t=\tttyUSB1 \r\n"
        "com99=/tmp/zvuk = 5\r\n"
        "com4 =\r\n"
        "com0 = /dev/x\r\n"    // not a port: read for keys as before
        "com100 = /dev/y\r\n"  // not a port either
        "comX = 1\r\n"
        "zpozdeni = 250\r\n");
    const std::map<std::uint32_t, std::string> expected = {
        {3, "/dev/serial/by-id/usb-ticho_debug_konec-port0"},
        {4, ""},
        {12, "/dev/ttyUSB1"},
        {99, "/tmp/zvuk = 5"}};
    EXPECT_EQ(s.PortDevices, expected);
    EXPECT_FALSE(s.Quiet);
    EXPECT_FALSE(s.Debug);
    EXPECT_EQ(s.BeepSound, -1);
    EXPECT_EQ(s.CommandDelay, 250);  // reading went on past the "konec" in a device path
}

TEST_F(IniFileTest, ExistingFilesReadAsBeforeBesideAPortLine) {
    // Adding a port line leaves every other key's effect the same.
    const std::string keys = "ticho = 1\r\nport = 3\r\nzvuk = 4\r\n";
    Read(keys);
    const Settings before = s;
    Read("com3 = /dev/ttyACM0\r\n" + keys);
    EXPECT_EQ(s.Quiet, before.Quiet);
    EXPECT_EQ(s.BeepSound, before.BeepSound);
    EXPECT_EQ(s.PortNumber, before.PortNumber);
    EXPECT_EQ(s.PortDevices.at(3), "/dev/ttyACM0");
}

TEST_F(IniFileTest, RandomContentEndsCleanly) {
    // The fixed seed makes all 200 inputs the same on each run. About a quarter of the characters
    // are random bytes, and the only results allowed are no failure, 23 or 29.
    std::mt19937 random(7);
    const std::string alphabet = "=/ \r\n0123456789-tichozvukdebugrawkonecpripona_cmdtimeoutbt";
    for (int round = 0; round < 200; ++round) {
        std::string ini;
        const int length = static_cast<int>(random() % 600);
        for (int i = 0; i < length; ++i) {
            ini.push_back(random() % 4 == 0 ? static_cast<char>(random() % 256)
                                            : alphabet[random() % alphabet.size()]);
        }
        const Raised raised = ReadFailure(ini);
        EXPECT_TRUE(raised.code == 0 || raised.code == 23 || raised.code == 29) << raised;
    }
}

}  // namespace
}  // namespace kaskom
