/*
 * Tests the interpreter that loads the command file named in the settings, classifies its header
 * as serial, network, SD card or USB, and yields one command per NextCommand call. The fixture
 * helpers write job.cmd through UseCommandFile and reset the loaded file with ForgetCommandFile
 * before each new text. Failures are observed as a Raised code and place, so each malformed input
 * is pinned to one exact place. The data-file numbering and the card-file name table are tested
 * here as well.
 */
#include "jobs/command_interpreter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "jobs/card_file_table.h"
#include "jobs/jobs_fixture.h"
#include "support/failure_of.h"

namespace kaskom {
namespace {

using test::FailureOf;
using test::Raised;

constexpr std::string_view kHeader = "000001,1,7,1,era\r\n";

class CommandInterpreterTest : public ::testing::Test, public test::JobsFixture {
  protected:
    /// Loads `text` as job.cmd and returns every CommandText it yields.
    std::vector<std::string> Commands(std::string_view text) {
        // Forgetting the loaded file first makes the following NextCommand read the new text
        // instead of continuing the previous one.
        ForgetCommandFile(session);
        UseCommandFile(text);
        std::vector<std::string> commands;
        while (NextCommand(session)) commands.push_back(session.command.CommandText);
        return commands;
    }

    Raised LoadFailure(std::string_view text) {
        // Yields Raised{} when every command was read without failure, so a success case can be
        // written with the same comparison.
        return FailureOf([&] { Commands(text); });
    }

    /// The header followed by one command line, padded to the minimum size.
    static std::string WithHeader(std::string_view header,
                                  std::string_view lines = "/10-00/;X\r\n") {
        // kHeader alone is 18 bytes, below the 21-byte size that fails as too small, so the
        // default command line keeps short tests loadable.
        return std::string(header) + std::string(lines);
    }
};

using CommandList = std::vector<std::string>;

TEST_F(CommandInterpreterTest, SerialHeaderAndCommands) {
    // Each CommandText is the text before ";". The data and description names come from the last
    // command's name with .dat and .fds, and the log name is the header's last field plus ".log".
    EXPECT_EQ(Commands(WithHeader(kHeader, "/20-00/D6/;P_TAX\r\n/10-00/;P_TIME\r\n")),
              (CommandList{"/20-00/D6/", "/10-00/"}));
    EXPECT_EQ(s.TerminalText, "000001");
    EXPECT_EQ(s.TerminalNumber, 1u);
    EXPECT_EQ(s.PortNumber, 1u);
    EXPECT_EQ(s.BaudRate, 38400u);
    EXPECT_EQ(s.Link, LinkKind::Serial);
    EXPECT_EQ(session.commandFile.LogFileName, "era.log");
    EXPECT_EQ(session.command.DataFileName, "P_TIME.dat");
    EXPECT_EQ(session.command.DescriptionFileName, "P_TIME.fds");
    EXPECT_EQ(s.CommandFileName, "job.cmd");
}

// The name is lower-cased and the extension is appended when absent. A name carrying a different
// extension fails with code 50, place 3.
TEST_F(CommandInterpreterTest, ExtensionRules) {
    dir.Write("timd.cmd", WithHeader(kHeader));
    dir.Write("timd.cmx", WithHeader(kHeader));
    s.CommandFileName = "TIMD";
    EXPECT_TRUE(NextCommand(session));  // timd.cmd, name turned to lower case
    EXPECT_EQ(s.CommandFileName, "timd");

    ForgetCommandFile(session);
    s.CommandFileName = "timd.cmx";
    EXPECT_EQ(FailureOf([&] { NextCommand(session); }), (Raised{50, 3}));
    s.CommandExtension = "cmx";
    EXPECT_TRUE(NextCommand(session));

    ForgetCommandFile(session);
    s.CommandExtension = "C28";  // an upper-case extension never matches
    s.CommandFileName = "timd.C28";
    EXPECT_EQ(FailureOf([&] { NextCommand(session); }), (Raised{50, 3}));

    // Empty name, a 261-character name and a file that does not exist each fail with their own
    // code and place.
    s.CommandFileName = "";
    EXPECT_EQ(FailureOf([&] { NextCommand(session); }), (Raised{50, 1}));
    s.CommandFileName = std::string(261, 'a');
    EXPECT_EQ(FailureOf([&] { NextCommand(session); }), (Raised{50, 2}));
    s.CommandExtension = "cmd";
    s.CommandFileName = "absent";
    EXPECT_EQ(FailureOf([&] { NextCommand(session); }), (Raised{30, 1}));
}

// 21 bytes is too small, exactly 2048 bytes loads, and one more byte fails. The loop adds 9-byte
// lines until under 200 bytes remain, and the last line pads: 8 + (2048 - size - 10) + 2 bytes
// fill it exactly.
TEST_F(CommandInterpreterTest, FileSizeLimits) {
    EXPECT_EQ(LoadFailure(std::string(21, ' ')), (Raised{50, 4}));
    std::string exact(kHeader);
    while (2048 - exact.size() > 200) exact += "/10-00/\r\n";
    exact += "/10-00/;" + std::string(2048 - exact.size() - 10, 'N') + "\r\n";
    ASSERT_EQ(exact.size(), 2048u);
    EXPECT_EQ(LoadFailure(exact), (Raised{}));
    EXPECT_EQ(LoadFailure(exact + "\n"), (Raised{50, 5}));
}

// LF, CR and CRLF line ends are all accepted, and a final line without a terminator still yields
// its command.
TEST_F(CommandInterpreterTest, LineEndsAreNormalised) {
    const CommandList expected{"/10-00/", "/20-00/D6/"};
    EXPECT_EQ(Commands("000001,1,7,1,era\n/10-00/;A\n/20-00/D6/;B\n"), expected);
    EXPECT_EQ(Commands("000001,1,7,1,era\r/10-00/;A\r/20-00/D6/;B\r"), expected);
    EXPECT_EQ(Commands("000001,1,7,1,era\r\n/10-00/;A\r\n/20-00/D6/;B"), expected);
}

// An empty line is accepted at load time and only fails when NextCommand reaches it, after the
// first command was already returned.
TEST_F(CommandInterpreterTest, EmptyLineFailsWhenReached) {
    ForgetCommandFile(session);
    UseCommandFile(WithHeader(kHeader, "/10-00/;A\r\n\r\n/10-00/;B\r\n"));
    ASSERT_TRUE(NextCommand(session));
    EXPECT_EQ(session.command.CommandText, "/10-00/");
    EXPECT_EQ(FailureOf([&] { NextCommand(session); }), (Raised{51, 31}));
}

TEST_F(CommandInterpreterTest, HeaderKinds) {
    // An SDCARD header carries label, customer, path and log name. For card code D6 the card names
    // come out as Taxtb.sda and Taxtb.fdc.
    Commands(WithHeader("SDCARD,SHARP,cust,/card/dir,sdlog\r\n", "/20-00/D6/;TAX\r\n"));
    EXPECT_EQ(s.Link, LinkKind::SdCard);
    EXPECT_EQ(session.commandFile.SelectedLink, LinkKind::SdCard);
    EXPECT_EQ(session.commandFile.CardLabel, "SHARP");
    EXPECT_EQ(session.commandFile.CardCustomer, "cust");
    EXPECT_EQ(session.commandFile.CardPath, "/card/dir");
    EXPECT_EQ(session.commandFile.LogFileName, "sdlog.log");
    EXPECT_EQ(session.command.CardDataName, "Taxtb.sda");
    EXPECT_EQ(session.command.CardDescriptionName, "Taxtb.fdc");

    // The keyword is matched without regard to case.
    Commands(WithHeader("sdCard,,,,era\r\n"));
    EXPECT_EQ(s.Link, LinkKind::SdCard);

    Commands(WithHeader("10.0.0.1,192.168.1.20:8000/1,net\r\n"));
    EXPECT_EQ(s.Link, LinkKind::Network);
    EXPECT_EQ(session.commandFile.LogFileName, "net.log");

    Commands(WithHeader("usb,device,usb\r\n"));
    EXPECT_EQ(s.Link, LinkKind::Usb);
    EXPECT_EQ(session.commandFile.SelectedLink, LinkKind::Usb);

    // Speed code 5 gives 9600 baud, and the log name is cut at its first ".".
    Commands(WithHeader("000007,12,5,1,Log.x\r\n"));
    EXPECT_EQ(s.PortNumber, 12u);
    EXPECT_EQ(s.BaudRate, 9600u);
    EXPECT_EQ(s.TerminalNumber, 7u);
    EXPECT_EQ(session.commandFile.LogFileName, "Log.log");  // "." ends the log name
}

TEST_F(CommandInterpreterTest, UsbSimulationReadsEveryHeaderTheSerialWay) {
    // With UsbSimulation set, a serial header is parsed the serial way but the link becomes Usb.
    // An SDCARD header is then rejected with code 51.
    s.UsbSimulation = true;
    Commands(WithHeader(kHeader));
    EXPECT_EQ(s.Link, LinkKind::Usb);
    EXPECT_EQ(session.commandFile.SelectedLink, LinkKind::Serial);
    EXPECT_EQ(LoadFailure(WithHeader("SDCARD,,,,era\r\n")).code, 51u);
}

TEST_F(CommandInterpreterTest, SpeedCodeOutsideTheDigitsMeans300Baud) {
    // ':' follows '9' in ASCII, so it checks the upper edge of the digit range as well as a
    // letter.
    for (const char* header : {"000001,1,x,1,era\r\n", "000001,1,:,1,era\r\n"}) {
        Commands(WithHeader(header));
        EXPECT_EQ(s.BaudRate, 300u) << header;
    }
}

TEST_F(CommandInterpreterTest, HeaderErrorPlaces) {
    // The test expects a distinct place per header fault: wrong terminal width (7 or 10 digits),
    // empty terminal, terminal 256, port 1000, port 0 or 100, a two-character speed code, a
    // two-digit fourth field, and an empty or 121-character log name. It also expects overlong SD
    // card, network and USB fields, each with its own place.
    const std::pair<std::string, std::uint32_t> cases[] = {
        {"0000000001,1,7,1,era\r\n", 8},
        {"0000001,1,7,1,era\r\n", 11},
        {",1,7,1,era\r\n", 12},
        {"000256,1,7,1,era\r\n", 13},
        {"000001,1000,7,1,era\r\n", 14},
        {"000001,0,7,1,era\r\n", 15},
        {"000001,100,7,1,era\r\n", 15},
        {"000001,1,77,1,era\r\n", 16},
        {"000001,1,7,11,era\r\n", 18},
        {"000001,1,7,1,\r\n", 28},
        {"000001,1,7,1," + std::string(121, 'l') + "\r\n", 28},
        {"000001,1,7,1,era," + std::string(130, ' ') + "\r\n", 29},
        {"SDCARDX1,,,,era\r\n", 25},
        {"SDCARD," + std::string(33, 'L') + ",,,era\r\n", 2227},
        {"SDCARD,," + std::string(33, 'C') + ",,era\r\n", 5827},
        {"SDCARD,,," + std::string(261, 'p') + ",era\r\n", 27},
        {"1.2" + std::string(20, '3') + ",1.2.3.4,era\r\n", 20},
        {"1.2.3.4,1234.2.3.4,era\r\n", 21},
        {"1.2.3.4,1.2345.3.4,era\r\n", 121},
        {"1.2.3.4,1.2.3456.4,era\r\n", 122},
        {"1.2.3.4,1.2.3.4567,era\r\n", 123},
        {"USBXX,dev,era\r\n", 22},
        {"USB,dev" + std::string(120, 'd') + ",era\r\n", 24},
    };
    for (const auto& [header, place] : cases) {
        EXPECT_EQ(LoadFailure(WithHeader(header)), (Raised{51, place})) << header;
    }
}

TEST_F(CommandInterpreterTest, HangUpMarks) {
    ForgetCommandFile(session);
    // "$" is stripped from the command. HangUpRequested counts consecutive marked commands (1,
    // then 2), and an unmarked command resets it to 0.
    UseCommandFile(WithHeader(kHeader, "$/30-00/;A\r\n$/30-00/;B\r\n/30-00/;C\r\n"));
    s.HangUpRequested = 0;
    ASSERT_TRUE(NextCommand(session));
    EXPECT_EQ(s.HangUpRequested, 1u);
    EXPECT_EQ(session.command.CommandText, "/30-00/");
    ASSERT_TRUE(NextCommand(session));
    EXPECT_EQ(s.HangUpRequested, 2u);
    ASSERT_TRUE(NextCommand(session));
    EXPECT_EQ(s.HangUpRequested, 0u);
}

TEST_F(CommandInterpreterTest, CommandFields) {
    // Digit '2' with sub-command '1' keeps the connection, while "/20-00/a0/" does not and marks a
    // journal command. The card code is read as hex in either case.
    Commands(WithHeader(kHeader, "/21-00/D6/;P_TAX\r\n"));
    const CommandEntry& c = session.command;
    EXPECT_EQ(c.CommandDigit, '2');
    EXPECT_EQ(c.SubCommand, '1');
    EXPECT_EQ(c.Direction, 1);
    EXPECT_TRUE(c.KeepConnection);
    EXPECT_FALSE(c.JournalCommand);
    EXPECT_EQ(c.CardFileCode, 0xD6);

    Commands(WithHeader(kHeader, "/20-00/a0/;EJ\r\n"));
    EXPECT_TRUE(c.JournalCommand);
    EXPECT_FALSE(c.KeepConnection);
    EXPECT_EQ(c.CardFileCode, 0xA0);

    Commands(WithHeader(kHeader, "/99-00/;STS\r\n"));
    EXPECT_EQ(c.SubCommand, '9');
    EXPECT_EQ(c.Direction, 1);

    Commands(WithHeader(kHeader, "/40-00/;RAW\r\n"));
    EXPECT_EQ(c.Direction, 0);
}

TEST_F(CommandInterpreterTest, CommandErrors) {
    // Digit 6 is rejected, a card-file command without a valid hex code fails with 62, and a bad
    // field after digit 3 fails with 25. "0012" directly after the prefix is accepted.
    EXPECT_EQ(LoadFailure(WithHeader(kHeader, "/60-00/;X\r\n")), (Raised{51, 31}));
    EXPECT_EQ(LoadFailure(WithHeader(kHeader, "/20-00/;X\r\n")).code, 62u);
    EXPECT_EQ(LoadFailure(WithHeader(kHeader, "/20-00/Z1/;X\r\n")).code, 62u);
    EXPECT_EQ(LoadFailure(WithHeader(kHeader, "/30-00/G/;X\r\n")).code, 25u);
    EXPECT_EQ(LoadFailure(WithHeader(kHeader, "/30-00/0012;X\r\n")), (Raised{}));
    // The command part may be 200 characters long ("/1" plus 198 zeros) but not 201, and the data
    // name may be 260 characters but not 261.
    EXPECT_EQ(LoadFailure(WithHeader(kHeader, "/1" + std::string(198, '0') + ";X\r\n")),
              (Raised{}));
    EXPECT_EQ(LoadFailure(WithHeader(kHeader, "/1" + std::string(199, '0') + ";X\r\n")),
              (Raised{51, 30}));
    EXPECT_EQ(LoadFailure(WithHeader(kHeader, "/10-00/;" + std::string(260, 'n') + "\r\n")),
              (Raised{}));
    EXPECT_EQ(LoadFailure(WithHeader(kHeader, "/10-00/;" + std::string(261, 'n') + "\r\n")),
              (Raised{51, 32}));
}

TEST_F(CommandInterpreterTest, DataNames) {
    Commands(WithHeader(kHeader, "/10-00/;NAME.TXT\r\n"));
    EXPECT_EQ(session.command.DataFileName, "NAME.dat");
    EXPECT_EQ(session.command.DescriptionFileName, "NAME.fds");

    ForgetCommandFile(session);
    // A command without ";" keeps the data and description names of the previous command.
    UseCommandFile(WithHeader(kHeader, "/10-00/;FIRST\r\n/30-00/\r\n"));
    NextCommand(session);
    NextCommand(session);  // no ";": the names stay
    EXPECT_EQ(session.command.DataFileName, "FIRST.dat");
}

TEST_F(CommandInterpreterTest, DebugPrintsTheDataFile) {
    s.Debug = true;
    Commands(WithHeader(kHeader, "/10-00/;P_TIME\r\n"));
    EXPECT_EQ(output.Status(), "Pracuji se souborem P_TIME.dat.\r");
}

TEST_F(CommandInterpreterTest, NumberingOfDataFiles) {
    // "xxxx" becomes four digits and any text after it is dropped. With no matching file the
    // number is 0000.
    EXPECT_EQ(NumberDataFile(session, "P_PLUxxxx"), "P_PLU0000");

    // Timestamps are coarse: the pauses make the order of creation certain.
    dir.Write("P_PLU0004.dat", "");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    dir.Write("P_PLU0007.dat", "");
    // The prefix match ignores case, so p_plu0003.DAT counts, and other0009.dat has a different
    // prefix and is ignored.
    dir.Write("other0009.dat", "");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    dir.Write("p_plu0003.DAT", "");
    // The newest is 0003; 0004 exists, so 0005 is the next free number.
    EXPECT_EQ(NumberDataFile(session, "P_PLUxxxxTAIL"), "P_PLU0005");

    dir.Write("Z9999.dat", "");
    EXPECT_EQ(NumberDataFile(session, "Zxxxx"), "Z0001");  // above 9998 counts from 0

    // A command name containing "xxxx" is numbered the same way while the file is loaded.
    Commands(WithHeader(kHeader, "/20-00/D6/;TAXxxxx\r\n"));
    EXPECT_EQ(session.command.DataFileName, "TAX0000.dat");
}

TEST_F(CommandInterpreterTest, CardFileTable) {
    EXPECT_EQ(CardFileName(0x01), "Deptdt");
    EXPECT_EQ(CardFileName(0xA0), "Ejfile");
    EXPECT_EQ(CardFileName(0xFB), "Srvsectb");
    EXPECT_EQ(CardFileName(0x00), "");
    // The test expects 58 of the 256 codes to have names, code 0 among those without one.
    int named = 0;
    for (int code = 0; code < 256; ++code) {
        if (!CardFileName(static_cast<std::uint8_t>(code)).empty()) ++named;
    }
    EXPECT_EQ(named, 58);
}

TEST_F(CommandInterpreterTest, RandomFilesEndWithAnErrorCodeOrCommands) {
    // The fixed seed makes the 300 files the same on every run. Every third file starts without a
    // header, and each generated character has a 1 in 5 chance of being an arbitrary byte.
    std::mt19937 random(11);
    const std::string alphabet = "0123456789,./$;-\r\nSDCARDusbxA ";
    for (int round = 0; round < 300; ++round) {
        std::string text(kHeader);
        if (round % 3 == 0) text.clear();
        // Lengths run from 22 to 321, so each file is at least one byte above the too-small limit.
        const int length = 22 + static_cast<int>(random() % 300);
        while (static_cast<int>(text.size()) < length) {
            text.push_back(random() % 5 == 0 ? static_cast<char>(random() % 256)
                                             : alphabet[random() % alphabet.size()]);
        }
        const Raised raised = LoadFailure(text);
        // Loading must end either normally or with one of these codes, never with any other
        // failure.
        EXPECT_TRUE(raised.code == 0 || raised.code == 51 || raised.code == 62 ||
                    raised.code == 25 || raised.code == 50 || raised.code == 89)
            << raised;
    }
}

}  // namespace
}  // namespace kaskom
