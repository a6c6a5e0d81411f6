// What a register can make the PC receive: every download ends, and work01.tmp stays small.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "blocks/block_framing.h"
#include "blocks/receive_limits.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "serial/block_protocol.h"
#include "support/failure_of.h"
#include "support/scripted_line.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

using namespace std::chrono_literals;
using test::ScriptedLine;

const std::string kAckByte = "\x06";
const std::string kEnqByte = "\x05";

/// A header block: record mode with records of one byte, or stream mode.
std::string HeaderBlock(bool streamMode) {
    std::string digits = streamMode ? "00D0" : "1100";
    digits +=
        "0000"
        "00"
        "0000"
        "01"
        "00"
        "01";  // fields 3 to 7, size of group 1
    digits += std::string(79 * 2, '0');
    return FramePacket('0', "/HDR1/" + digits);
}

/// A line that lets `gap` pass before every byte after the first of each read burst.
class TrickleLine : public ScriptedLine {
  public:
    explicit TrickleLine(std::chrono::milliseconds gap) : gap_(gap) {}
    std::optional<std::uint8_t> ReadByte() override {
        if (trickling) std::this_thread::sleep_for(gap_);
        return ScriptedLine::ReadByte();
    }
    bool trickling = false;

  private:
    std::chrono::milliseconds gap_;
};

class ReceiveBoundsTest : public ::testing::Test {
  protected:
    ReceiveBoundsTest() : session(output) {
        session.settings.ProgramDir = dir.Prefix();
        session.settings.TerminalText = "000001";
        session.settings.BaudRate = 115200;
        // A block may take 2 x btout and more: ample, so that a loaded machine never makes a
        // scripted block late. The trickle test sets its own.
        session.settings.ByteTimeout = 2000;
        SetCommand("/20-00/11/");
    }

    void SetCommand(const std::string& text) {
        session.command.CommandText = text;
        session.command.CommandDigit = text[1];
        session.command.JournalCommand = false;
    }

    /// After the command's handshake, each ACK of the PC is answered by `next(n)` for the
    /// n-th block.
    void ServeBlocks(ScriptedLine& line, std::function<std::string(int)> next) {
        line.RespondWith([this, next](std::string_view written, ScriptedLine& l) {
            ++writes;
            if (writes == 1 || writes == 2) l.Feed(kAckByte);  // enquiry, command
            if (writes == 3) l.Feed(kEnqByte);                 // turnaround EOT
            if (writes > 3 && written == kAckByte) l.Feed(next(blocks++));
        });
    }

    std::uint64_t WorkFileSize() const { return dir.Read("work01.tmp").size(); }

    test::TempDir dir;
    RecordingOutput output;
    Session session;
    int writes = 0;
    int blocks = 0;
};

TEST_F(ReceiveBoundsTest, FloodWithoutCrIsABadBlockTwiceAndEndsWith40) {
    ScriptedLine line;
    BlockProtocol protocol(session, line);
    const std::string header = HeaderBlock(false);
    ServeBlocks(line,
                [&](int n) { return n == 0 ? header : std::string(5 * kMaxReceivedBlock, 'A'); });
    EXPECT_EQ(test::FailureOf([&] { protocol.ReadSession(false); }), (test::Raised{40, 1}));
    EXPECT_EQ(line.Writes().back(), "\x15");  // the flood was refused with NAK
    EXPECT_GT(line.Pending(), 0u);            // and not read to its end
    EXPECT_LE(WorkFileSize(), header.size() + kMaxReceivedBlock);
}

TEST_F(ReceiveBoundsTest, TrickleSlowerThanTheLineIsABadBlock) {
    session.settings.ByteTimeout = 100;
    TrickleLine line(30ms);  // below the byte time-out of 100 ms, far below 115200 baud
    BlockProtocol protocol(session, line);
    const std::string header = HeaderBlock(false);
    ServeBlocks(line, [&](int) {
        line.trickling = true;
        return header;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(test::FailureOf([&] { protocol.ReadSession(false); }), (test::Raised{40, 1}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(WorkFileSize(), 0u);
}

TEST_F(ReceiveBoundsTest, EndlessBlocksEndWithTheConversionsLimits) {
    struct Case {
        const char* command;
        bool streamMode;
        std::string dataPayload;  // the fields and digits of every data block
        test::Raised raised;
        int lastBlock;  // the block that passes the limit
    };
    const std::string records = "0000FF00" + std::string(255 * 2, '4');  // 255 records
    const std::string stream =
        "000001000"
        "0" +
        std::string(256 * 2, '4');  // 256 bytes
    const Case cases[] = {
        {"/20-00/11/", false, records, {66, 1}, 236},  // 236 * 255 > 60001
        {"/20-00/D0/", true, stream, {31, 11}, 65},    // 65 * 512 > 32768 digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SetCommand(c.command);
        writes = 0;
        blocks = 0;
        ScriptedLine line;
        BlockProtocol protocol(session, line);
        char sequence = '0';
        ServeBlocks(line, [&](int n) {
            const std::string block =
                n == 0 ? HeaderBlock(c.streamMode) : FramePacket(sequence, c.dataPayload);
            sequence = NextSequenceDigit(sequence);
            return block;
        });
        EXPECT_EQ(test::FailureOf([&] { protocol.ReadSession(false); }), c.raised);
        EXPECT_EQ(blocks, c.lastBlock + 1);
    }
}

TEST_F(ReceiveBoundsTest, UnconvertedDownloadEndsAfterTheLargestTransfer) {
    SetCommand("/50-00/");
    ScriptedLine line;
    BlockProtocol protocol(session, line);
    const std::string block = FramePacket('0', "x");
    ServeBlocks(line, [&](int) { return block; });
    EXPECT_EQ(test::FailureOf([&] { protocol.ReadSession(false); }), (test::Raised{66, 4}));
    EXPECT_EQ(blocks, static_cast<int>(kMaxReceivedBlocks) + 1);
    EXPECT_LE(WorkFileSize(), (kMaxReceivedBlocks + 1) * block.size());
}

}  // namespace
}  // namespace kaskom
