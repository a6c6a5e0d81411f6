/*
 * Checks PerformSerialCommand and the read functions against test::RegisterPort, a scripted
 * register that records opens, closes, commands, blocks sent and the bytes written. The waits
 * lambda records each pause instead of sleeping. Command prepares session.command for each test,
 * and Perform dispatches on it. The settings NoComm, Simulation, NoDtr and Debug change which
 * steps touch the port and which work files survive. The upload and download cases first fetch
 * real data from a simulated register on a pseudo-terminal through DownloadFromSimulator.
 */
#include "serial/serial_operations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "blocks/block_framing.h"
#include "blocks/work_file.h"
#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "register_port.h"
#include "serial/enquiry.h"
#include "serial/serial_port.h"
#include "sim/simulator_thread.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

using namespace std::chrono_literals;

using test::FailureOf;

class SerialOperationsTest : public ::testing::Test {
  protected:
    SerialOperationsTest() : session(output) {
        session.settings.ProgramDir = dir.Prefix();
        session.settings.TerminalText = "000001";
    }

    /// Prepares the command as the command interpreter would.
    void Command(std::string text, std::string dataName = "") {
        CommandEntry& c = session.command;
        c = CommandEntry{};
        c.CommandText = text;
        // Texts shorter than three characters give 0 for the digit and the sub-command instead of
        // reading past the end.
        c.CommandDigit = text.size() > 1 ? text[1] : 0;
        c.SubCommand = text.size() > 2 ? text[2] : 0;
        // Only /21 keeps the connection open after the command.
        c.KeepConnection = c.CommandDigit == '2' && c.SubCommand == '1';
        if (!dataName.empty()) {
            c.DataFileName = dataName + ".dat";
            c.DescriptionFileName = dataName + ".fds";
        }
    }

    void Perform() { PerformSerialCommand(session, link); }

    test::TempDir dir;
    RecordingOutput output;
    Session session;
    test::RegisterPort port;
    std::vector<std::chrono::milliseconds> waits;
    // The context gets the scripted port and a wait function that appends each requested pause, so
    // a test can assert the exact sequence of delays.
    SerialContext link{port, [this](std::chrono::milliseconds ms) { waits.push_back(ms); }};
};

TEST_F(SerialOperationsTest, RawSendTransmitsTheLinesByteForByte) {
    const std::string first = FramePacket('1', "/HDR1/0102");
    const std::string second = FramePacket('2', std::string(1000, 'A'));
    dir.Write("RAW.dat", first + second);
    Command("/40-00/", "RAW");
    Perform();
    EXPECT_EQ(port.commands, std::vector<std::string>{"/40-00/"});
    EXPECT_EQ(port.blocksSent, (std::vector<std::string>{first, second}));
    // The raw send ends with EOT after its last block.
    EXPECT_EQ(port.line.Written().back(), kEot);
    EXPECT_EQ(dir.Read("work02.tmp"), first + second);  // kept
    EXPECT_EQ(port.opens, 1);
    EXPECT_EQ(port.closes, 1);
    EXPECT_EQ(port.line.DtrSets(), 1);
    // The raw send makes exactly one pause, of 150 ms.
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{150ms});
    EXPECT_TRUE(port.line.StopBitSwitches().empty());
}

TEST_F(SerialOperationsTest, RawReadStoresTheBlocksAndThenRawSendReplaysThem) {
    port.QueueBlock('0', "/HDR1/D6D6");
    // The 0xF0 byte checks that bytes above 0x7F are stored and replayed unchanged.
    port.QueueBlock('1', "0102030405\xF0");
    Command("/50-00/D6/", "TAXRAW");
    Perform();
    const std::string expected =
        FramePacket('0', "/HDR1/D6D6") + FramePacket('1', "0102030405\xF0");
    EXPECT_EQ(dir.Read("TAXRAW.dat"), expected);
    EXPECT_EQ(dir.Read("work01.tmp"), expected);  // kept
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{100ms});
    // Three ticks: one when the icon starts and one for each of the two blocks.
    EXPECT_EQ(output.Ticks(), 3);  // icon start plus one tick per block
    EXPECT_FALSE(output.IconShown());

    Command("/40-00/", "TAXRAW");
    Perform();
    EXPECT_EQ(port.blocksSent, (std::vector<std::string>{FramePacket('0', "/HDR1/D6D6"),
                                                         FramePacket('1', "0102030405\xF0")}));
}

TEST_F(SerialOperationsTest, KeptConnectionIsReusedWithItsOwnEnquiry) {
    Command("/21-00/D6/", "A");
    // Calling ReadFileRaw with a /21 command leaves the port open, so the next command reuses it
    // without a second open.
    ReadFileRaw(session, link);
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(port.closes, 0);
    Command("/30-00/");
    Perform();
    EXPECT_EQ(port.opens, 1);
    EXPECT_EQ(port.closes, 1);
    EXPECT_EQ(port.commands, (std::vector<std::string>{"/21-00/D6/", "/30-00/"}));
    const std::string enquiry = EnquiryFor("000001");
    std::size_t enquiries = 0;
    // Each command writes its own enquiry for terminal 000001, so two appear although the port was
    // opened only once.
    for (const std::string& write : port.line.Writes()) enquiries += write == enquiry;
    EXPECT_EQ(enquiries, 2u);
}

TEST_F(SerialOperationsTest, PortThatCannotOpenRaises92WithTheOperationsPlace) {
    port.openResult = false;
    dir.Write("T.dat", "hello\r\n");
    dir.Write("R.dat", FramePacket('1', "00"));
    struct Case {
        const char* command;
        const char* data;
        std::uint32_t place;
    };
    // The place in the 92 failure depends on the operation: 1 for /20, /50, /90 and /99, 3 for
    // /30, and 4 for /40 and /92.
    for (const Case c : {Case{"/20-00/D6/", "T", 1}, Case{"/30-00/", "", 3},
                         Case{"/40-00/", "R", 4}, Case{"/50-00/", "T", 1}, Case{"/90-00/", "F", 1},
                         Case{"/92-00/", "T", 4}, Case{"/99-00/", "S", 1}}) {
        Command(c.command, c.data);
        EXPECT_EQ(FailureOf([&] { Perform(); }), (test::Raised{92, c.place})) << c.command;
    }
}

TEST_F(SerialOperationsTest, UnknownDigitsRaise51) {
    Command("/60-00/");
    // Unknown digits raise 51, with place 63 for /60 and 62 for /95, before any port is opened.
    EXPECT_EQ(FailureOf([&] { Perform(); }), (test::Raised{51, 63}));
    Command("/95-00/");
    EXPECT_EQ(FailureOf([&] { Perform(); }), (test::Raised{51, 62}));
    EXPECT_EQ(port.opens, 0);
}

TEST_F(SerialOperationsTest, NoCommTouchesNoPort) {
    session.settings.NoComm = true;
    // Under NoComm, /50 copies the existing work01.tmp into the data file instead of reading from
    // a port.
    dir.Write("work01.tmp", FramePacket('0', "/HDR1/AA"));
    Command("/50-00/", "COPY");
    Perform();
    EXPECT_EQ(dir.Read("COPY.dat"), FramePacket('0', "/HDR1/AA"));
    Command("/30-00/");
    Perform();
    dir.Write("R.dat", FramePacket('1', "00"));
    Command("/40-00/", "R");
    Perform();
    // Under NoComm, /40 only prepares work02.tmp from the data file.
    EXPECT_EQ(dir.Read("work02.tmp"), FramePacket('1', "00"));
    // The status command and the hang-up neither hold a session nor write to the modem.
    session.settings.Debug = true;
    Command("/99-00/", "STS");
    Perform();
    // The status command writes no data file here, but with Debug on its command text still
    // reaches the status output.
    EXPECT_FALSE(dir.Exists("STS.dat"));
    EXPECT_NE(output.Status().find("/99-00/"), std::string::npos);
    Command("/97-00/");
    Perform();
    EXPECT_EQ(port.opens, 0);
    // No command in this test opened the port or wrote a byte.
    EXPECT_EQ(port.line.Written(), "");
}

TEST_F(SerialOperationsTest, SimulationCopiesTheDasFileAndSignalsTheWorker) {
    session.settings.Simulation = true;
    dir.Write("P_TAX.das", "1,2,3\r\n");
    Command("/20-00/D6/", "P_TAX");
    Perform();
    EXPECT_EQ(dir.Read("P_TAX.dat"), "1,2,3\r\n");
    // Simulation copies P_TAX.das into the data file and sets the worker-done event without
    // touching the port.
    EXPECT_TRUE(session.transfer.WorkerDoneEvent.IsSet());
    Command("/30-00/");
    Perform();
    EXPECT_EQ(port.opens, 0);
}

TEST_F(SerialOperationsTest, NoDtrLeavesDtrAlone) {
    session.settings.NoDtr = true;
    Command("/30-00/");
    Perform();
    EXPECT_EQ(port.line.DtrSets(), 0);
    // With NoDtr the pause that goes with DTR is skipped too, so no wait is recorded.
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(port.commands, std::vector<std::string>{"/30-00/"});
}

TEST_F(SerialOperationsTest, HangUpCommandWritesEscapeAndAthAndKeepsThePortOpen) {
    Command("/97-00/");
    Perform();
    EXPECT_TRUE(session.settings.HangUpCommandRun);
    EXPECT_EQ(port.line.Written(), "+++ath\r");
    EXPECT_TRUE(port.PortOpen());
    // The hang-up records two pauses, 1000 ms and then 100 ms.
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{1000ms, 100ms}));
}

/// Reads the register file `code` of a simulated register into `name`.dat and .fds.
void DownloadFromSimulator(Session& session, const test::TempDir& dir, const std::string& code,
                           const std::string& name) {
    sim::SimOptions options;
    options.memoryDir = dir / "register";
    sim::SimulatorThread simulator(options);
    ::setenv("KASKOM_COM6", simulator.DevicePath().c_str(), 1);
    session.settings.PortNumber = 6;
    SerialPort port(session);
    SerialContext real{port, [](std::chrono::milliseconds) {}};
    session.command = CommandEntry{};
    session.command.CommandText = "/20-00/" + code + "/";
    session.command.CommandDigit = '2';
    session.command.DataFileName = name + ".dat";
    session.command.DescriptionFileName = name + ".fds";
    // ReadFromRegister leaves name.dat and name.fds in dir, where the tests below upload or
    // reconvert them.
    ReadFromRegister(session, real);
    ::unsetenv("KASKOM_COM6");
}

TEST_F(SerialOperationsTest, UploadSendsWithTwoStopBitsAndDeletesItsWorkFileUnlessDebug) {
    DownloadFromSimulator(session, dir, "D6", "P_TAX");
    ASSERT_FALSE(dir.Read("P_TAX.dat").empty());
    Command("/10-00/", "P_TAX");
    Perform();
    EXPECT_EQ(port.commands, std::vector<std::string>{"/10-00/"});
    ASSERT_FALSE(port.blocksSent.empty());
    EXPECT_NE(port.blocksSent.front().find("/HDR1/"), std::string::npos);
    // The upload switches to two stop bits for sending and back to one afterwards.
    EXPECT_EQ(port.line.StopBitSwitches(), (std::vector<int>{2, 1}));
    EXPECT_EQ(port.line.DtrSets(), 1);
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{150ms});
    // Without Debug, the upload deletes its work02.tmp.
    EXPECT_FALSE(dir.Exists("work02.tmp"));
    EXPECT_EQ(port.closes, 1);
    EXPECT_FALSE(output.IconShown());

    session.settings.Debug = true;
    Perform();
    // With Debug on, the same upload keeps work02.tmp.
    EXPECT_TRUE(dir.Exists("work02.tmp"));
}

TEST_F(SerialOperationsTest, UploadWithNoCommOnlyConverts) {
    DownloadFromSimulator(session, dir, "D6", "P_TAX");
    session.settings.NoComm = true;
    Command("/10-00/", "P_TAX");
    Perform();
    EXPECT_TRUE(dir.Exists("work02.tmp"));
    EXPECT_EQ(port.opens, 0);
    EXPECT_EQ(port.line.Written(), "");
}

TEST_F(SerialOperationsTest, DownloadWithNoCommConvertsTheWorkFileThatIsThere) {
    DownloadFromSimulator(session, dir, "D6", "P_TAX");
    const std::string converted = dir.Read("P_TAX.dat");
    // Keep the received blocks this time, then convert them again without the register.
    session.settings.Debug = true;
    // With Debug on, this second download keeps work01.tmp, which the NoComm run below converts
    // again.
    DownloadFromSimulator(session, dir, "D6", "P_TAX");
    ASSERT_TRUE(dir.Exists("work01.tmp"));
    session.settings.Debug = false;
    session.settings.NoComm = true;
    Command("/20-00/D6/", "AGAIN");
    Perform();
    // Reconverting the kept blocks gives the same text as the first download, and with Debug off
    // the work file is then removed.
    EXPECT_EQ(dir.Read("AGAIN.dat"), converted);
    EXPECT_EQ(port.opens, 0);
    EXPECT_FALSE(dir.Exists("work01.tmp"));
}

// --- Text lines ---------------------------------------------------------------------------

TEST_F(SerialOperationsTest, EmptyTextFileGivesOneEmptyLastBlockAndIsSent) {
    // A file holding only CR LF still sends one block, with sequence digit 1 and payload 00000001.
    dir.Write("EMPTY.dat", "\r\n");
    Command("/92-00/", "EMPTY");
    Perform();
    EXPECT_EQ(port.blocksSent, std::vector<std::string>{FramePacket('1', "00000001")});
    EXPECT_EQ(port.commands, std::vector<std::string>{"/92-00/"});
}

// --- Format descriptions --------------------------------------------------------------------

/// The line a format-description block with `name` and the test fields becomes.
std::string FormatLine(std::string_view name) {
    std::string line = "/" + std::string(name) + "/01,02,0304,05,0607";
    // The 82 fields after the fixed ones alternate: an even i gives ,1B and an odd i gives ,0A.
    for (int i = 0; i < 82; ++i) line += i % 2 ? ",0A" : ",1B";
    return line + "\r\n";
}

TEST_F(SerialOperationsTest, FormatDescriptionBlocksBecomeLines) {
    std::string payload =
        "/PLU1/"
        "01"
        "02"
        "0304"
        "05"
        "0607";
    // These are the same 82 fields as raw hex pairs, without commas.
    for (int i = 0; i < 82; ++i) payload += i % 2 ? "0A" : "1B";
    std::string payload2 = payload;
    // Overwrites PLU1 at offset 1 with TAX1 to name the second description.
    payload2.replace(1, 4, "TAX1");
    port.QueueBlock('0', payload);
    port.QueueBlock('1', payload2);
    Command("/90-00/", "FDS");
    Perform();
    EXPECT_EQ(dir.Read("FDS.dat"), FormatLine("PLU1") + FormatLine("TAX1"));
    // The description read keeps work01.tmp.
    EXPECT_TRUE(dir.Exists("work01.tmp"));
}

}  // namespace
}  // namespace kaskom
