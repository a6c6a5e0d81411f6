/*
 * Exercises BlockProtocol over a ScriptedLine that replays queued replies, records each write,
 * flush and read time-out, and can feed time-outs or fail writes. Every session starts with the
 * enquiry and then the command packet. A read session then sends EOT to turn the line round,
 * answers the far side's ENQ and stores each block in work01.tmp. A send session streams lines
 * from work02.tmp and ends with EOT. Tests check the bytes written, the waits, the beeps and ticks
 * in RecordingOutput, and the code and place of any Failure.
 */
#include "serial/block_protocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/program_file.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "support/failure_of.h"
#include "support/scripted_line.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

using test::ScriptedLine;

const std::string kAckByte = "\x06";
const std::string kNakByte = "\x15";
const std::string kEnqByte = "\x05";
const std::string kEotByte = "\x04";

class BlockProtocolTest : public ::testing::Test {
  protected:
    // The program directory is the temp dir, so the work files land there. Terminal "000001" is
    // the address Enquiry() expects, and the default command text is what Packet() frames.
    BlockProtocolTest() : session(output), protocol(session, line) {
        session.settings.ProgramDir = dir.Prefix();
        session.settings.TerminalText = "000001";
        session.command.CommandText = "/20-00/D6/";
    }

    /// Runs `action` and returns the code and place it raised; fails the test if none.
    test::Raised Raised(const std::function<void()>& action) {
        const test::Raised raised = test::FailureOf(action);
        if (raised == test::Raised{}) ADD_FAILURE() << "no error raised";
        return raised;
    }

    // The command packet is always framed with sequence '0'.
    std::string Packet() const { return FramePacket('0', session.command.CommandText); }
    std::string Enquiry() const { return EnquiryFor("000001"); }

    test::TempDir dir;
    RecordingOutput output;
    Session session;
    ScriptedLine line;
    BlockProtocol protocol;
};

// --- Reading ---------------------------------------------------------------------------------

TEST_F(BlockProtocolTest, ReadSessionStoresBlocksAsReceived) {
    const std::string header = FramePacket('0', "/HDR1/A6000010000001");
    const std::string data = FramePacket('1',
                                         "00000101"
                                         "0141424344");
    // Replies in order: ACK to the enquiry, ACK to the command, the far side's ENQ after our EOT
    // turnaround, two blocks, then the closing EOT.
    line.QueueReplies({kAckByte, kAckByte, kEnqByte, header, data, kEotByte});

    protocol.ReadSession(false);

    // The file holds each framed block byte for byte, with STX, checksum and CR kept and nothing
    // added between blocks.
    EXPECT_EQ(dir.Read("work01.tmp"), header + data);
    const std::vector<std::string> expected = {Enquiry(), Packet(), kEotByte,
                                               kAckByte,  kAckByte, kAckByte};
    EXPECT_EQ(line.Writes(), expected);
    EXPECT_EQ(line.Pending(), 0u);
    // One -1 beep and one tick for each of the two stored blocks.
    EXPECT_EQ(output.Beeps(), (std::vector<std::int32_t>{-1, -1}));
    EXPECT_EQ(output.Ticks(), 2);
    // Enquiry 1 s, command 4 s, ENQ with the command's time-out, then 7 x 1000 for the first
    // byte of each block and 1000 for the rest.
    const std::vector<std::uint32_t>& timeouts = line.ReadTimeouts();
    ASSERT_GE(timeouts.size(), 5u);
    EXPECT_EQ(timeouts[0], 1000u);
    EXPECT_EQ(timeouts[1], 4000u);
    EXPECT_EQ(timeouts[2], 4000u);
    EXPECT_EQ(timeouts[3], 7000u);
    EXPECT_EQ(timeouts[4], 1000u);
    EXPECT_EQ(timeouts.back(), 7000u);  // the closing EOT is a first byte
}

TEST_F(BlockProtocolTest, ByteTimeoutSetsBlockWaits) {
    session.settings.ByteTimeout = 250;
    line.QueueReplies({kAckByte, kAckByte, kEnqByte, FramePacket('0', "AB"), kEotByte});
    protocol.ReadSession(false);
    // A 250 ms byte time-out gives 7 x 250 = 1750 ms for a block's first byte and 250 ms for each
    // later byte.
    EXPECT_EQ(line.ReadTimeouts()[3], 1750u);
    EXPECT_EQ(line.ReadTimeouts()[4], 250u);
}

TEST_F(BlockProtocolTest, AnsweredEnquiryStartsWithTheCommand) {
    session.command.CommandText = "/99-00/";
    line.QueueReplies({kAckByte, kEnqByte, kEotByte});
    // With the enquiry already answered, no enquiry is sent: the first write is the command
    // packet, with the same checksum 73 as in the framing test.
    protocol.ReadSession(true);
    EXPECT_EQ(line.Writes().front(),
              "\x02"
              "0/99-00/73\r");
}

TEST_F(BlockProtocolTest, ImmediateEotLeavesAnEmptyWorkFile) {
    // Old content is truncated, not kept; the file exists but is empty, and with no block stored
    // there is no beep.
    dir.Write("work01.tmp", "old content");
    line.QueueReplies({kAckByte, kAckByte, kEnqByte, kEotByte});
    protocol.ReadSession(false);
    EXPECT_TRUE(dir.Exists("work01.tmp"));
    EXPECT_EQ(dir.Read("work01.tmp"), "");
    EXPECT_TRUE(output.Beeps().empty());
}

TEST_F(BlockProtocolTest, BadBlockIsRequestedAgainAndOverwritten) {
    session.settings.Debug = true;
    const std::string good = FramePacket('0', "GOOD");
    std::string bad = FramePacket('0', "GOOD-BUT-LONGER");
    // The bad copy is longer than the good one and has a damaged byte. After the NAK the good copy
    // replaces it in full, so nothing of the longer text is left before "next".
    bad[3] = 'X';
    const std::string next = FramePacket('1', "NEXT");
    line.QueueReplies({kAckByte, kAckByte, kEnqByte, bad, good, next, kEotByte});

    protocol.ReadSession(false);

    EXPECT_EQ(dir.Read("work01.tmp"), good + next);
    // Writes after the enquiry, the command and EOT: ACK to the ENQ, NAK to the bad block, then
    // one ACK for each good block.
    const std::vector<std::string> tail(line.Writes().begin() + 3, line.Writes().end());
    EXPECT_EQ(tail, (std::vector<std::string>{kAckByte, kNakByte, kAckByte, kAckByte}));
    // With Debug on, the retry first plays RetryBeepSound, then each stored block beeps -1.
    EXPECT_EQ(output.Beeps(), (std::vector<std::int32_t>{RetryBeepSound, -1, -1}));
}

TEST_F(BlockProtocolTest, BlockCutOffByTimeoutIsRequestedAgain) {
    const std::string good = FramePacket('0', "0000");
    const std::string start = good.substr(0, 3);
    line.QueueReplies({kAckByte, kAckByte, kEnqByte, start, good, kEotByte});
    // Behind the start of the block the line goes quiet, so a byte read times out.
    line.RespondWith([writes = 0](std::string_view, ScriptedLine& l) mutable {
        // The fourth write is the ACK to the ENQ; the time-out fed then cuts off the three-byte
        // fragment, so the fifth write is a NAK.
        if (++writes == 4) l.FeedTimeout();
    });

    protocol.ReadSession(false);

    EXPECT_EQ(dir.Read("work01.tmp"), good);
    EXPECT_EQ(line.Writes()[4], kNakByte);
    EXPECT_EQ(output.Beeps().size(), 1u);  // no retry sound without Debug
}

TEST_F(BlockProtocolTest, SecondBadBlockEndsWith40) {
    std::string bad = FramePacket('0', "DATA");
    // A text byte is damaged, so both copies fail the checksum; the second failure raises 40/1
    // instead of asking again.
    bad[2] = 'E';
    line.QueueReplies({kAckByte, kAckByte, kEnqByte, bad, bad});
    EXPECT_EQ(Raised([&] { protocol.ReadSession(false); }), (test::Raised{40u, 1u}));
    EXPECT_TRUE(dir.Exists("work01.tmp"));  // left for the error end to keep
}

TEST_F(BlockProtocolTest, EnquiryAndCommandRetries) {
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        bool read;  ///< ReadSession, else CommandSession
        std::uint32_t code, place;
    };
    // Each case uses a fresh line and protocol, and "" is a reply slot with no byte. NAK to the
    // enquiry or to the command counts as no answer, and three tries give 38 or 6, at place 1 from
    // ReadSession or 2 from CommandSession. Three non-ENQ bytes after the turnaround raise 7,
    // while silence there raises 21 on the first try.
    const std::vector<Case> cases = {
        {"NAK to the enquiry is silence", {kNakByte, "", kNakByte}, true, 38, 1},
        {"silent register when sending", {"", "", ""}, false, 38, 2},
        {"command refused (read)", {kAckByte, kNakByte, "", kNakByte}, true, 6, 1},
        {"command refused (command)", {kAckByte, "", "", ""}, false, 6, 2},
        {"three wrong turnaround answers", {kAckByte, kAckByte, "x", "y", "z"}, true, 7, 1},
        {"nothing after the turnaround", {kAckByte, kAckByte, ""}, true, 21, 1},
    };
    for (const Case& c : cases) {
        ScriptedLine fresh;
        BlockProtocol p(session, fresh);
        fresh.QueueReplies(c.replies);
        const auto raised = Raised([&] { c.read ? p.ReadSession(false) : p.CommandSession(); });
        EXPECT_EQ(raised, (test::Raised{c.code, c.place})) << c.name;
    }
}

TEST_F(BlockProtocolTest, EnquiryAnsweredOnTheThirdTry) {
    // Two unanswered enquiries, then ACKs: the enquiry is written three times and the input is
    // flushed three times.
    line.QueueReplies({"", kNakByte, kAckByte, kAckByte});
    protocol.CommandSession();
    const std::vector<std::string> expected = {Enquiry(), Enquiry(), Enquiry(), Packet(), kEotByte};
    EXPECT_EQ(line.Writes(), expected);
    EXPECT_EQ(line.Flushes(), 3);
}

TEST_F(BlockProtocolTest, WrongAnswerByteRaises20WithTheOsErrorAsPlace) {
    line.QueueReplies({"?"});
    try {
        protocol.CommandSession();
        FAIL() << "no error";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Code(), 20u);
        // A byte other than ACK or NAK in answer to the enquiry raises 20, and its place equals
        // the failure's own OsError value.
        EXPECT_EQ(failure.Place(), failure.OsError());
    }
}

TEST_F(BlockProtocolTest, AwaitAnswerMsOnlyReportsWrongBytes) {
    line.Feed("?");
    // AwaitAnswerMs uses its argument as the read time-out and returns 1 for a wrong byte. A NAK
    // returns 0 and sets NakSeen; the next call, with nothing fed, returns 1.
    EXPECT_EQ(protocol.AwaitAnswerMs(400), 1);
    EXPECT_EQ(line.ReadTimeouts().back(), 400u);
    line.Feed(kNakByte);
    EXPECT_EQ(protocol.AwaitAnswerMs(250), 0);
    EXPECT_TRUE(protocol.Flags().NakSeen);
    EXPECT_EQ(protocol.AwaitAnswerMs(250), 1);
}

TEST_F(BlockProtocolTest, CommandTextLimit) {
    // 188 characters is the largest command accepted; its packet adds STX, sequence, two checksum
    // digits and CR, 5 bytes. 189 raises 64/2.
    session.command.CommandText = std::string(188, 'A');
    line.QueueReplies({kAckByte, kAckByte});
    protocol.CommandSession();
    EXPECT_EQ(line.Writes()[1].size(), 188u + 5u);

    session.command.CommandText = std::string(189, 'A');
    EXPECT_EQ(Raised([&] { protocol.SendCommandPacket(); }), (test::Raised{64u, 2u}));
}

TEST_F(BlockProtocolTest, WriteFailuresRaiseTheirPlaces) {
    struct Case {
        const char* name;
        std::function<void(BlockProtocol&)> action;
        std::uint32_t code, place;
    };
    // When the first write fails, each kind of write raises its own code and place: enquiry 5/1,
    // command 6/3, and the ACK, NAK and EOT controls 9 with places 1 to 3.
    const std::vector<Case> cases = {
        {"enquiry", [](BlockProtocol& p) { p.SendEnquiry(false); }, 5, 1},
        {"command", [](BlockProtocol& p) { p.SendCommandPacket(); }, 6, 3},
        {"ACK", [](BlockProtocol& p) { p.SendControl(kAck); }, 9, 1},
        {"NAK", [](BlockProtocol& p) { p.SendControl(kNak); }, 9, 2},
        {"EOT", [](BlockProtocol& p) { p.SendControl(kEot); }, 9, 3},
    };
    for (const Case& c : cases) {
        ScriptedLine fresh;
        BlockProtocol p(session, fresh);
        fresh.FailWrites(1);
        EXPECT_EQ(Raised([&] { c.action(p); }), (test::Raised{c.code, c.place})) << c.name;
    }
}

TEST_F(BlockProtocolTest, SearchModeEnquiryReportsATimedOutWrite) {
    // The second argument marks the failed write as timed out. In search mode that makes
    // SendEnquiry return 1, while a failure without a time-out still raises 5/1. Outside search
    // mode a timed-out write raises too, and a successful send in search mode returns 0.
    line.FailWrites(1, true);
    EXPECT_EQ(protocol.SendEnquiry(true), 1);
    line.FailWrites(1, false);
    EXPECT_EQ(Raised([&] { protocol.SendEnquiry(true); }), (test::Raised{5u, 1u}));
    line.FailWrites(1, true);
    EXPECT_EQ(Raised([&] { protocol.SendEnquiry(false); }), (test::Raised{5u, 1u}));
    EXPECT_EQ(protocol.SendEnquiry(true), 0);
}

// --- Sending ---------------------------------------------------------------------------------

TEST_F(BlockProtocolTest, SendSessionSendsEveryLineThenEot) {
    const std::string header = FramePacket('1', "/HDR1/ABC");
    const std::string data = FramePacket('2',
                                         "000001"
                                         "01"
                                         "FF");
    dir.Write("work02.tmp", header + data);
    line.QueueReplies({kAckByte, kAckByte, kAckByte, kAckByte});

    protocol.SendSession();

    const std::vector<std::string> expected = {Enquiry(), Packet(), header, data, kEotByte};
    EXPECT_EQ(line.Writes(), expected);
    // Waits: 1 s for the enquiry's answer, 4 s for the command's, 12 s for the first block's and 5
    // s for each later block; EOT is not waited on.
    const std::vector<std::uint32_t> waits = {1000, 4000, 12000, 5000};
    EXPECT_EQ(line.ReadTimeouts(), waits);
    EXPECT_EQ(output.Beeps().size(), 2u);
}

TEST_F(BlockProtocolTest, EmptySendFileYieldsEnquiryCommandEot) {
    dir.Write("work02.tmp", "");
    line.QueueReplies({kAckByte, kAckByte});
    protocol.SendSession();
    EXPECT_EQ(line.Writes(), (std::vector<std::string>{Enquiry(), Packet(), kEotByte}));
}

TEST_F(BlockProtocolTest, UnansweredBlockIsSentAgain) {
    session.settings.Debug = true;
    const std::string block = FramePacket('1', "DATA");
    dir.Write("work02.tmp", block);
    // A NAK and then silence each cause the block to be sent again, so it goes out three times.
    // With Debug, each retry beeps RetryBeepSound between the -1 beeps.
    line.QueueReplies({kAckByte, kAckByte, kNakByte, "", kAckByte});
    protocol.SendSession();
    const std::vector<std::string> expected = {Enquiry(), Packet(), block, block, block, kEotByte};
    EXPECT_EQ(line.Writes(), expected);
    EXPECT_EQ(output.Beeps(),
              (std::vector<std::int32_t>{-1, RetryBeepSound, -1, RetryBeepSound, -1}));
}

TEST_F(BlockProtocolTest, FourthSendEndsWith42WithoutWaiting) {
    const std::string first = FramePacket('1', "ONE");
    const std::string second = FramePacket('2', "TWO");
    dir.Write("work02.tmp", first + second);
    // The first block is ACKed, then the second gets three NAKs. Its fourth send raises 42/1
    // without reading an answer, so the last ACK stays queued.
    line.QueueReplies({kAckByte, kAckByte, kAckByte, kNakByte, kNakByte, kNakByte, kAckByte});

    EXPECT_EQ(Raised([&] { protocol.SendSession(); }), (test::Raised{42u, 1u}));

    // Enquiry and command, the first block once, the second block four times.
    EXPECT_EQ(line.Writes().size(), 2u + 1u + 4u);
    EXPECT_EQ(line.Writes().back(), second);
    // Waits: enquiry, command, first block 12 s, three answers of 5 s; none after the fourth.
    const std::vector<std::uint32_t> waits = {1000, 4000, 12000, 5000, 5000, 5000};
    EXPECT_EQ(line.ReadTimeouts(), waits);
    EXPECT_EQ(line.Pending(), 1u);
}

TEST_F(BlockProtocolTest, MalformedSendFileLines) {
    struct Case {
        const char* name;
        std::string content;
        std::uint32_t place;
    };
    // SendBlockLine raises 44 with place 1 for a line without STX, 2 for one with 1012 text bytes,
    // and 3 for a file that ends before the CR.
    const std::vector<Case> cases = {
        {"no STX", "1ABC\r", 1},
        {"too long", "\x02" + std::string(1012, 'A') + "\r", 2},
        {"cut off",
         "\x02"
         "1ABC",
         3},
    };
    for (const Case& c : cases) {
        dir.Write("work02.tmp", c.content);
        ProgramFile work = OpenProgramFile(session, "work02.tmp", 'r');
        EXPECT_EQ(Raised([&] { protocol.SendBlockLine(work); }), (test::Raised{44u, c.place}))
            << c.name;
    }
    dir.Write("work02.tmp", "\x02" + std::string(1011, 'A') + "\r");
    ProgramFile work = OpenProgramFile(session, "work02.tmp", 'r');
    // 1011 text bytes is the longest line accepted: 1013 bytes with STX and CR are written and 0
    // is returned. The next call, at the end of the file, returns 2.
    EXPECT_EQ(protocol.SendBlockLine(work), 0);
    EXPECT_EQ(line.Written().size(), 1013u);
    EXPECT_EQ(protocol.SendBlockLine(work), 2);
}

TEST_F(BlockProtocolTest, QuietSilencesEveryBeep) {
    session.settings.Quiet = true;
    // Quiet silences even the Debug retry beep and the block beeps, and with ShowProgress off no
    // tick is recorded.
    session.settings.Debug = true;
    session.settings.ShowProgress = false;
    std::string bad = FramePacket('0', "DATA");
    bad[2] = 'E';
    line.QueueReplies({kAckByte, kAckByte, kEnqByte, bad, FramePacket('0', "DATA"), kEotByte});
    protocol.ReadSession(false);
    EXPECT_TRUE(output.Beeps().empty());
    EXPECT_EQ(output.Ticks(), 0);
}

TEST_F(BlockProtocolTest, ReceivedHighBytesCountUnsigned) {
    // Bytes above 0x7F are checksummed as unsigned, so the block passes and is stored unchanged.
    const std::string block = FramePacket('0', "\xC8\xE9");
    line.QueueReplies({kAckByte, kAckByte, kEnqByte, block, kEotByte});
    protocol.ReadSession(false);
    EXPECT_EQ(dir.Read("work01.tmp"), block);
}

}  // namespace
}  // namespace kaskom
