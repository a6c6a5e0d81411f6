// The simulated register against the PC side of the block protocol, over a pseudo-terminal.
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "blocks/block_framing.h"
#include "blocks/hex.h"
#include "core/text_format.h"
#include "sim/register_memory.h"
#include "sim_fixture.h"

namespace kaskom::test {
namespace {

using namespace std::chrono_literals;
using sim::AnswerFault;
using sim::AnswerKind;
using sim::DataSet;
using sim::Faults;

// Strips the framing: the two leading characters (the second is the sequence digit, as the block
// test checks) and the last three. A 12-character block yields the 7 characters starting at index
// 2.
std::string Body(const std::string& block) {
    return block.substr(2, block.size() - 5);
}

/// The records of a received record-mode set: every data block's records, in order.
std::vector<std::string> RecordsOf(const std::vector<std::string>& blocks, std::size_t length) {
    std::vector<std::string> records;
    // Block 0 is the header block, so records are taken from block 1 on.
    for (std::size_t b = 1; b < blocks.size(); ++b) {
        const std::string body = Body(blocks[b]);
        // The record count is two hex digits at body offsets 4 and 5. Offset 7 holds the
        // last-block flag, and records start at offset 8, each `length` bytes written as 2*length
        // hex characters. With length 10, record 2 of a block is body.substr(48, 20).
        const std::size_t count = HexToNumber(body.substr(4, 2));
        for (std::size_t r = 0; r < count; ++r) {
            records.push_back(body.substr(8 + r * length * 2, length * 2));
        }
    }
    return records;
}

class SimSessionTest : public SimFixture {
  protected:
    /// Replaces the PLU file by `items` items numbered 1, 2, … made from its first record,
    /// so that a read takes several data blocks.
    DataSet LargePluFile(int items = 30) {
        // Only the first data set of file "11" is used, and its first record serves as the
        // template; a template shorter than 16 characters would make substr(16) throw.
        DataSet plu = sim.Memory().Sets("11").at(0);
        const std::string first = plu.Records.at(0);
        plu.Records.clear();
        for (int item = 1; item <= items; ++item) {
            // The first 16 characters become the zero-padded item number and the rest is copied,
            // so item 7 gives "0000000000000007" followed by the template's remaining characters.
            plu.Records.push_back(Sprintf("%016d", item) + first.substr(16));
        }
        // Storing a single set replaces every set that file "11" had, so later reads see only this
        // one.
        sim.Memory().Store("11", {plu});
        return plu;
    }
};

TEST_F(SimSessionTest, ReadsThePluFileInBlocks) {
    // Thirty records make the read span at least two data blocks, so both the '0' and the '1'
    // last-block flags appear.
    LargePluFile();
    ASSERT_EQ(Read("/20-00/11/"), kNoError);

    const std::vector<std::string> blocks = ReceivedBlocks();
    const DataSet stored = sim.Memory().Sets("11").at(0);
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(Body(blocks[0]), "/HDR1/" + stored.Header);
    // Sequence digits run over every block, the header block included, starting at '0' and
    // advancing by NextSequenceDigit.
    char digit = '0';
    for (const std::string& block : blocks) {
        EXPECT_TRUE(PacketChecksumOk(block)) << block;
        EXPECT_EQ(block[1], digit);
        digit = NextSequenceDigit(digit);
    }
    EXPECT_EQ(RecordsOf(blocks, stored.RecordLength()), stored.Records);
    EXPECT_EQ(Body(blocks.back())[7], '1') << "last-block flag";
    EXPECT_EQ(Body(blocks[1])[7], '0');
    // The PC side can finish before the simulated register has logged the session, so the test
    // waits before it inspects Sessions().
    ASSERT_TRUE(sim.Register().WaitUntilServed(20s));
    EXPECT_TRUE(sim.Register().Sessions().back().completed);
}

TEST_F(SimSessionTest, AnUploadIsWhatTheNextReadReturns) {
    const DataSet plu = sim.Memory().Sets("11").at(0);
    // The two records are filled with different digits, so their order after the upload can be
    // checked.
    const std::string record(plu.RecordLength() * 2, '7');
    const std::string other(plu.RecordLength() * 2, '3');
    // The body "000002" "01" puts the count 02 at offsets 4-5 and the last-block flag '1' at
    // offset 7, so both records travel in one block.
    dir.Write("work02.tmp",
              FramePacket('1', "/HDR1/" + plu.Header) + FramePacket('2',
                                                                    "000002"
                                                                    "01" +
                                                                        record + other));
    ASSERT_EQ(Send("/10-00/"), kNoError);
    ASSERT_TRUE(sim.Register().WaitUntilServed(20s));
    EXPECT_EQ(sim.Memory().Sets("11").at(0).Records, (std::vector<std::string>{record, other}));

    ASSERT_EQ(Read("/20-00/11/"), kNoError);
    EXPECT_EQ(RecordsOf(ReceivedBlocks(), plu.RecordLength()),
              (std::vector<std::string>{record, other}));
    // The memory is files: a fresh look at the directory sees the upload too.
    EXPECT_EQ(sim::RegisterMemory(dir / "register").Sets("11").at(0).Records.size(), 2u);
}

TEST_F(SimSessionTest, StreamUploadAndRead) {
    const DataSet clock = sim.Memory().Sets("D0").at(0);
    ASSERT_TRUE(clock.StreamMode());
    // The stream-mode body carries the 14 clock characters after "00000007" "01"; the simulator
    // keeps them as the set's Stream string.
    dir.Write("work02.tmp",
              FramePacket('1', "/HDR1/" + clock.Header) + FramePacket('2',
                                                                      "00000007"
                                                                      "01"
                                                                      "26120500090700"));
    ASSERT_EQ(Send("/10-00/"), kNoError);
    ASSERT_TRUE(sim.Register().WaitUntilServed(20s));
    EXPECT_EQ(sim.Memory().Sets("D0").at(0).Stream, "26120500090700");
}

TEST_F(SimSessionTest, SeveralDataSetsInOneRead) {
    const DataSet plu = sim.Memory().Sets("11").at(0);
    // The read now sends one header block per set, each followed by that set's data.
    sim.Memory().Store("11", sim::SplitIntoSets(plu, 2));
    ASSERT_EQ(Read("/20-00/11/"), kNoError);
    std::vector<std::string> headers;
    for (const std::string& block : ReceivedBlocks()) {
        // Only header blocks start with "/HDR1/", so this collects the headers with that prefix
        // dropped.
        if (Body(block).starts_with("/HDR1/")) headers.push_back(Body(block).substr(6));
    }
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].substr(sim::kSetNumberAt, 2), "01");
    EXPECT_EQ(headers[1].substr(sim::kSetNumberAt, 2), "02");
}

TEST_F(SimSessionTest, FormatDescriptionsAndStatus) {
    ASSERT_EQ(Read("/90-00/"), kNoError);
    const std::vector<std::string> blocks = ReceivedBlocks();
    // "/90-00/" is answered with one block per file code the memory holds, each carrying only a
    // header.
    EXPECT_EQ(blocks.size(), sim.Memory().FileCodes().size());
    for (const std::string& block : blocks) {
        EXPECT_EQ(Body(block).size(), 6u + sim::kHeaderDigitCount);
        EXPECT_TRUE(Body(block).starts_with("/HDR1/"));
    }

    // As the register search does it: the enquiry is answered first, then the status read.
    session.command.CommandText = "/99-00/";
    // The enquiry must be acknowledged before ReadSession runs; AwaitAnswerMs(400) waits up to 400
    // ms for that answer.
    const Raised raised = WithProtocol([](BlockProtocol& p) {
        ASSERT_EQ(p.SendEnquiry(true), 0);
        ASSERT_EQ(p.AwaitAnswerMs(400), 0);
        ASSERT_TRUE(p.Flags().AckSeen);
        p.ReadSession(true);
    });
    ASSERT_EQ(raised, kNoError);
    const std::vector<std::string> status = ReceivedBlocks();
    ASSERT_EQ(status.size(), 1u);
    // The status block is the first block of its session, so it carries sequence digit '0'.
    EXPECT_EQ(status[0][1], '0');
    EXPECT_EQ(Body(status[0]), sim.Memory().Status());
}

TEST_F(SimSessionTest, CommandOnlyAndUnknownFile) {
    session.command.CommandText = "/30-00/0001/";
    // CommandSession sends only the command; the register logs its exact text and marks the
    // session completed.
    EXPECT_EQ(WithProtocol([](BlockProtocol& p) { p.CommandSession(); }), kNoError);
    ASSERT_TRUE(sim.Register().WaitUntilServed(20s));
    EXPECT_EQ(sim.Register().Sessions()[0].command, "/30-00/0001/");
    EXPECT_TRUE(sim.Register().Sessions()[0].completed);

    // A file the register does not hold ends the read at once: an empty work file.
    EXPECT_EQ(Read("/20-00/00/"), kNoError);
    // File "00" names nothing, so the read raises no error and leaves the work file empty.
    EXPECT_EQ(dir.Read("work01.tmp"), "");
}

TEST_F(SimSessionTest, CodesThatNameNoFileAreRefusedWithNak) {
    const std::vector<std::string> before = sim.Memory().FileCodes();
    // Each command is refused before any file is touched: an empty code followed by extra text, a
    // one-letter code, a code with the non-hex character G, and "..".
    for (const char* command : {"/20-00//e/", "/20-00/Q/", "/20-00/1G/", "/50-00/../"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Read(command), Raised(6, 1));  // three NAKs to the command
    }
    // An upload whose header names "/Q": the header block is refused four times.
    const DataSet plu = sim.Memory().Sets("11").at(0);
    // The first two header characters become "/Q", so the exists check below looks for "/Q.set" at
    // the filesystem root, where that code taken as a path would land.
    dir.Write("work02.tmp", FramePacket('1', "/HDR1/" + ("/Q" + plu.Header.substr(2))) +
                                FramePacket('2', "00000101" + plu.Records.at(0)));
    EXPECT_EQ(Send("/10-00/"), Raised(42, 1));
    EXPECT_FALSE(std::filesystem::exists("/Q.set"));
    EXPECT_EQ(sim.Memory().FileCodes(), before);
    std::size_t files = 0;
    // Every .set file in the memory directory is counted; the count must still equal the number of
    // codes known before the refused commands.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "register")) {
        files += entry.path().extension() == ".set";
    }
    EXPECT_EQ(files, before.size());
}

TEST_F(SimSessionTest, OtherTerminalsAreIgnored) {
    // With a terminal number other than the register's, the register stays silent: the read ends
    // with 38/1 and no session is logged.
    session.settings.TerminalText = "000002";
    EXPECT_EQ(Read("/20-00/11/"), Raised(38, 1));
    EXPECT_TRUE(sim.Register().Sessions().empty());
}

TEST_F(SimSessionTest, OnlyBytesSentAtTheLineSpeedAreHeard) {
    // The fixture's register runs at 38400 baud; enquiries at other speeds are line noise.
    for (const std::uint32_t speed : {19200u, 57600u}) {
        session.settings.BaudRate = speed;
        // Bytes at 19200 or 57600 baud reach the register as noise, so the enquiry goes
        // unanswered, just as with another terminal.
        EXPECT_EQ(Read("/20-00/D6/"), Raised(38, 1)) << speed;
    }
    EXPECT_TRUE(sim.Register().Sessions().empty());
    EXPECT_EQ(sim.Register().IgnoredSpeeds(), (std::vector<std::uint32_t>{19200, 57600}));

    session.settings.BaudRate = 38400;
    EXPECT_EQ(Read("/20-00/D6/"), kNoError);
    ASSERT_TRUE(sim.Register().WaitUntilServed(20s));
    EXPECT_TRUE(sim.Register().Sessions().back().completed);
    // A successful session at the right speed adds nothing to IgnoredSpeeds.
    EXPECT_EQ(sim.Register().IgnoredSpeeds().size(), 2u);
}

TEST(SimLinkSpeed, APtyRefusesASpeedThatIsNoLineSpeed) {
    // 12345 is no standard line speed, so opening the pseudo-terminal at it throws.
    EXPECT_THROW(sim::SimLink::OnPty(12345), std::runtime_error);
}

// One fault scenario: a name for the trace, a change to Faults, whether the exchange is an upload
// or a read, and the expected result.
struct FaultCase {
    const char* name;
    std::function<void(Faults&)> set;
    bool upload;
    Raised expected;
};

// Makes the register answer `times` times with `kind`; the third field is always '?'.
AnswerFault Times(AnswerKind kind, int times) {
    return AnswerFault{kind, times, '?'};
}

TEST_F(SimSessionTest, EachFaultIsRepairedOrEndsAsTheProtocolSays) {
    // A fault that occurs few enough times is absorbed by retries and ends in kNoError, while the
    // same fault repeated ends with a fixed code and place. One NAK to the enquiry is absorbed but
    // NAKs to every enquiry give 38/1, and one bad checksum is absorbed but two give 40/1.
    const std::vector<FaultCase> cases = {
        {"NAK to one enquiry", [](Faults& f) { f.enquiry = Times(AnswerKind::Nak, 1); }, false,
         kNoError},
        {"NAK to every enquiry",
         [](Faults& f) { f.enquiry = Times(AnswerKind::Nak, sim::kAlways); },
         false,
         {38, 1}},
        {"silence to one enquiry", [](Faults& f) { f.enquiry = Times(AnswerKind::Silence, 1); },
         false, kNoError},
        {"wrong byte to the enquiry",
         [](Faults& f) { f.enquiry = Times(AnswerKind::WrongByte, 1); },
         false,
         {20, 0}},
        {"NAK to two commands", [](Faults& f) { f.command = Times(AnswerKind::Nak, 2); }, false,
         kNoError},
        {"NAK to every command",
         [](Faults& f) { f.command = Times(AnswerKind::Nak, sim::kAlways); },
         false,
         {6, 1}},
        {"wrong turnaround answers",
         [](Faults& f) { f.turnaround = Times(AnswerKind::WrongByte, 3); },
         false,
         {7, 1}},
        {"one bad checksum",
         [](Faults& f) {
             f.blockIndex = 1;
             f.badChecksumTimes = 1;
         },
         false, kNoError},
        {"two bad checksums",
         [](Faults& f) {
             f.blockIndex = 1;
             f.badChecksumTimes = 2;
         },
         false,
         {40, 1}},
        {"noise before the header block", [](Faults& f) { f.garbageTimes = 1; }, false, kNoError},
        {"a withheld block",
         [](Faults& f) {
             f.blockIndex = 2;
             f.silentBlockTimes = 1;
         },
         false, kNoError},
        {"the line dies inside a block",
         [](Faults& f) {
             f.blockIndex = 1;
             f.deadAfterBytes = 9;
         },
         false,
         {40, 1}},
        {"NAK to one uploaded block",
         [](Faults& f) {
             f.blockIndex = 1;
             f.block = Times(AnswerKind::Nak, 1);
         },
         true, kNoError},
        {"NAK to every try of an uploaded block",
         [](Faults& f) {
             f.blockIndex = 1;
             f.block = Times(AnswerKind::Nak, sim::kAlways);
         },
         true,
         {42, 1}},
    };

    // The upload is built from the original PLU set before LargePluFile replaces it; its body
    // "000001" "01" is one record of '5' digits with the last-block flag set.
    const DataSet plu = sim.Memory().Sets("11").at(0);
    const std::string upload = FramePacket('1', "/HDR1/" + plu.Header) +
                               FramePacket('2',
                                           "000001"
                                           "01" +
                                               std::string(plu.RecordLength() * 2, '5'));
    const DataSet large = LargePluFile();
    std::string clean;
    // A fault-free read of the large file gives the reference work file that each repaired read
    // must match byte for byte, so retries must leave no trace in it.
    ASSERT_EQ(Read("/20-00/11/"), kNoError);
    clean = dir.Read("work01.tmp");

    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Faults faults;
        c.set(faults);
        sim.Register().SetFaults(faults);
        Raised raised;
        if (c.upload) {
            dir.Write("work02.tmp", upload);
            raised = Send("/10-00/");
        } else {
            raised = Read("/20-00/11/");
        }
        // For code 20 the place is an OS error number, which can vary, so only the code is
        // compared.
        if (c.expected.first == 20) {
            EXPECT_EQ(raised.first, 20u);  // the place is the OS error number
        } else {
            EXPECT_EQ(raised, c.expected);
        }
        if (c.expected == kNoError && !c.upload) {
            EXPECT_EQ(dir.Read("work01.tmp"), clean);
        }
        // A repaired upload leaves a single record, so the large file is stored again before any
        // later case compares with the clean read.
        if (c.expected == kNoError && c.upload) {
            ASSERT_TRUE(sim.Register().WaitUntilServed(20s));
            EXPECT_EQ(sim.Memory().Sets("11").at(0).Records.size(), 1u);
            sim.Memory().Store("11", {large});
        }
        // Faults are cleared after each case so that none carries over into the next.
        sim.Register().SetFaults({});
    }
}

TEST_F(SimSessionTest, PacedBytesTakeTheirTimeOnTheLine) {
    Faults faults;
    // With paceBaud set, the register sends its bytes no faster than 38400 baud allows.
    faults.paceBaud = 38400;
    sim.Register().SetFaults(faults);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Read("/20-00/11/"), kNoError);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Every byte the register sent: the blocks, the ACKs and ENQ, the closing EOT.
    const std::size_t bytes = dir.Read("work01.tmp").size() + 4;
    // Each byte counts as 10 bit times, so 3840 bytes at 38400 baud take 38400 bits, one second.
    const auto wire = std::chrono::microseconds(bytes * 10 * 1000000 / 38400);
    EXPECT_GE(elapsed, wire);
    // A loaded machine only adds to the pace; the bound catches a line that does not end.
    EXPECT_LT(elapsed, 2 * wire + 5s);
}

}  // namespace
}  // namespace kaskom::test
