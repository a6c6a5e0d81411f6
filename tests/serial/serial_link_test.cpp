/*
 * Runs the serial link against a simulated register on a pseudo-terminal, which it reaches as COM5
 * through KASKOM_COM5. The tests check when the link keeps the port between commands and when it
 * lets it go. Each test calls Begin, then Perform once per command prepared by Command, then End
 * or Abort. PortFree probes the device from outside to see whether the link still holds it.
 */
#include "serial/serial_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "blocks/block_framing.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "serial/enquiry.h"
#include "sim/simulator_thread.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kPort = 5;

class SerialLinkTest : public ::testing::Test {
  protected:
    static sim::SimOptions Options(const test::TempDir& dir) {
        sim::SimOptions options;
        options.memoryDir = dir / "register";
        return options;
    }

    // The wait function passed to the link returns at once, so its pauses cost no test time.
    SerialLinkTest() : session(output), simulator(Options(dir)) {
        ::setenv("KASKOM_COM5", simulator.DevicePath().c_str(), 1);
        session.settings.ProgramDir = dir.Prefix();
        session.settings.PortNumber = kPort;
        session.settings.TerminalText = "000001";
        link = MakeSerialLinkWithWait(session, [](std::chrono::milliseconds) {});
    }
    ~SerialLinkTest() override { ::unsetenv("KASKOM_COM5"); }

    void Command(const std::string& text, const std::string& data) {
        CommandEntry& c = session.command;
        c = CommandEntry{};
        c.CommandText = text;
        c.CommandDigit = text[1];
        c.SubCommand = text[2];
        // Only a /21 command asks to keep the connection, which is how these tests hold the port
        // for the next command.
        c.KeepConnection = text[1] == '2' && text[2] == '1';
        c.DataFileName = data + ".dat";
        c.DescriptionFileName = data + ".fds";
    }

    /// True when another program could take the port now.
    bool PortFree() const {
        const int fd = ::open(simulator.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // The port counts as free only if the device opens and an exclusive non-blocking flock
        // succeeds, so a lock the link still holds makes this false.
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0) ::close(fd);
        return free;
    }

    test::TempDir dir;
    RecordingOutput output;
    Session session;
    sim::SimulatorThread simulator;
    std::unique_ptr<LinkOperations> link;
};

TEST_F(SerialLinkTest, KeepsThePortAcrossCommandsAndTracesWithRawDebug) {
    session.settings.RawDebug = true;
    link->Begin(session);
    EXPECT_TRUE(dir.Exists("rsdata"));
    Command("/21-00/D6/", "P_TAX");
    link->Perform(session);
    EXPECT_FALSE(PortFree());  // kept for the next command
    Command("/50-00/D6/", "RAW");
    link->Perform(session);
    EXPECT_TRUE(PortFree());
    link->End(session);
    // The files are read only after the simulator has finished serving.
    ASSERT_TRUE(simulator.Register().WaitUntilServed(20s));
    EXPECT_NE(dir.Read("P_TAX.dat").find("01,01,"), std::string::npos);
    const std::string trace = dir.Read("rsdata");
    const std::string enquiry = EnquiryFor("000001");
    EXPECT_EQ(trace.find(enquiry), 0u);
    // Searching from offset 1 must find a second enquiry, because the trace holds one enquiry for
    // each command.
    EXPECT_NE(trace.find(enquiry, 1), std::string::npos);  // the second command's own
    const std::string raw = dir.Read("RAW.dat");
    // The trace must contain the raw file's first line, up to and including its CR.
    EXPECT_NE(trace.find(raw.substr(0, raw.find('\r') + 1)), std::string::npos);
}

TEST_F(SerialLinkTest, AbortReleasesAKeptPort) {
    link->Begin(session);
    Command("/21-00/D6/", "P_TAX");
    link->Perform(session);
    EXPECT_FALSE(PortFree());
    link->Abort(session);
    EXPECT_TRUE(PortFree());
}

TEST_F(SerialLinkTest, EndClosesAPortTheLastCommandKept) {
    link->Begin(session);
    Command("/21-00/D6/", "P_TAX");
    link->Perform(session);
    link->End(session);
    EXPECT_TRUE(PortFree());
    // Without RawDebug, Begin creates no rsdata trace file.
    EXPECT_FALSE(dir.Exists("rsdata"));
}

}  // namespace
}  // namespace kaskom
