/*
 * Tests the download conversion, which turns a register work file into comma-separated data lines.
 * Each test writes work01.tmp, runs RunDownloadConversion on the serial or SD card link and
 * compares the data file or the failure text, given as code/detail or "no failure". Serial work
 * files are built from a header block and record or stream blocks whose sequence digits run on
 * from the header's; headers come from the format table by file code. Card tests write raw bytes
 * instead, with the header line as the description file.
 */
#include "convert/download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "block_text.h"
#include "convert/format_selection.h"
#include "convert/record_readers.h"
#include "serial_blocks.h"
#include "work_dir_fixture.h"

namespace kaskom {
namespace {

using test::Hex;
using test::Repeat;

using test::FailureText;
using test::SerialHeaderBlock;
using test::SerialRecordBlock;
using test::SerialStreamBlock;

// The header built for the `nth` description (0 the first) with this file code.
SetHeader HeaderFor(std::string_view code, int nth = 0) {
    // nth is decremented only for entries with a matching code, so nth 1 returns the second
    // matching description.
    for (const FormatTableEntry& entry : FormatTableEntries()) {
        if (entry.FileCode == code && nth-- == 0) return HeaderFitting(entry);
    }
    // An unknown code fails the test but still returns a default header so the caller can go on.
    ADD_FAILURE() << "no description " << code;
    return {};
}

std::size_t Lines(std::string_view text) {
    // Counts LF bytes, one per converted record line ending in CR LF.
    return std::count(text.begin(), text.end(), '\n');
}

class DownloadTest : public test::WorkDirTest {
  protected:
    DownloadTest() {
        session.command.DataFileName = "P_X.dat";
        session.command.DescriptionFileName = "P_X.fds";
    }

    // A serial work file: the header, then the record blocks (sequence digits from "1").
    std::string SerialRecords(const SetHeader& header, const std::vector<std::string>& blocks,
                              char first = '0') {
        // The header takes `first` as its sequence digit; record blocks take the following digits.
        std::string work = SerialHeaderBlock(first, header);
        char sequence = NextSequenceDigit(first);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // Blocks are hex, two digits per byte: for A6, whose records are 5 bytes, "0541424344"
            // is 10 digits and so one record.
            const std::size_t count = blocks[i].size() / (header.RecordLength * 2);
            // Only the last block is flagged as the end of the transfer.
            work += SerialRecordBlock(sequence, static_cast<unsigned>(count), blocks[i],
                                      i + 1 == blocks.size());
            sequence = NextSequenceDigit(sequence);
        }
        return work;
    }

    std::string Run(std::string_view work, LinkKind link = LinkKind::Serial) {
        dir.Write("work01.tmp", work);
        // The failure is given as text, so each case compares a single string.
        return FailureText([&] { RunDownloadConversion(session, link); });
    }

    // Converts `work` on the serial link and returns the data file (or the failure).
    std::string Convert(std::string_view work) {
        const std::string failure = Run(work);
        // A failure is returned in place of the data, so one comparison covers both outcomes.
        return failure == "no failure" ? dir.Read("P_X.dat") : failure;
    }
};

TEST_F(DownloadTest, RecordBecomesLineAndHeaderFileIsKept) {
    const SetHeader header = HeaderFor("A6");
    EXPECT_EQ(Convert(SerialRecords(header, {"0541424344"})), "05,\"ABCD\"\r\n");
    // The description file gets the header line of the set that was converted.
    EXPECT_EQ(dir.Read("P_X.fds"), FormatHeaderLine(header));
    // Without Debug the work file is removed after a successful run; with Debug it stays.
    EXPECT_FALSE(dir.Exists("work01.tmp"));

    session.settings.Debug = true;
    EXPECT_EQ(Convert(SerialRecords(header, {"0541424344"})), "05,\"ABCD\"\r\n");
    EXPECT_TRUE(dir.Exists("work01.tmp"));
}

TEST_F(DownloadTest, FieldForms) {
    struct Case {
        const char* name;
        SetHeader header;
        std::string records;  // hex, whole records
        std::string expected;
    };
    SetHeader bits = HeaderFor("01");
    const std::string bitsRecord =
        "01" + std::string("75003F12A53403") + std::string((bits.RecordLength - 8) * 2, '0');
    // The hex literals are split for reading, not by record: code 61 has 10-byte records, so the
    // second record is "0200000000010000001B". The prices record is 62 bytes, the length of code
    // 11.
    const Case cases[] = {
        {"signs", HeaderFor("61"),
         "0100001234500D12345A"
         "020000000001000000"
         "1B"
         "0399999999999700"
         "0010",
         "01,-00001234500,!12345\r\n02,+00000000010,!00001\r\n03,99999999999,+00001\r\n"},
        {"two prices", HeaderFor("11"),
         "1234567890123456"
         "0000000000000000"
         "0000"
         "0000012300000456" +
             Hex("Chleba          ") + Repeat("0", 40),
         "1234567890123456,00,0,0,0,0,0,0,0,0,0,0,00,0,00,00,00000123,00000456,\"Chleba          "
         "\",+00000000000,+0000000,+00000000000,+0000000\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(SerialRecords(c.header, {c.records})), c.expected) << c.name;
    }
    const std::string line = Convert(SerialRecords(bits, {bitsRecord}));
    const std::string prefix = "01,1,3,0,1,1,1,1,1,1,1,12,5,34,3,00000000,";
    // Only the leading fields are checked; the rest depend on the zero filler.
    EXPECT_EQ(line.substr(0, prefix.size()), prefix);
}

TEST_F(DownloadTest, StreamForms) {
    struct Case {
        const char* name;
        const char* code;
        std::string data;  // hex
        std::string expected;
    };
    const std::string c3 = Repeat("1234", 71);
    std::string c3Line;
    for (int i = 0; i < 71; ++i) c3Line += std::string(i ? "," : "") + "1234";
    const Case cases[] = {
        {"P leaves no empty field", "D0",
         "123456"
         "00"
         "7890"
         "AB"
         "FFFF",
         "123456,7890,AB\r\n"},
        {"71N2+", "C3", c3 + "5555", c3Line + "\r\n"},
        {"bracketed repetition", "F7", Repeat("01", 56), Repeat("01,01,01,01,01,01,01,01\r\n", 7)},
        {"text with a zero byte", "E1", "41420020", std::string("\"AB\0 \"\r\n", 8)},
        {"X drops its zero", "CA", Hex("HELLO       ") + "00", "\"HELLO       \"\r\n"},
        {"X not ending in zero", "CA", Hex("HELLO       ") + "10", "54/155"},
        {"X ending in 01", "CA", Hex("HELLO       ") + "01", "54/156"},
        {"non-hex text", "E1", "4142G020", "62/2"},
        {"stream shorter than the template ends its line", "C3", "12341234", "1234,1234\r\n"},
    };
    for (const Case& c : cases) {
        const SetHeader header = HeaderFor(c.code);
        const std::string work =
            SerialHeaderBlock('0', header) + SerialStreamBlock('1', 0, c.data, true);
        // Failure cases compare the code/detail text in place of the data.
        EXPECT_EQ(Convert(work), c.expected) << c.name;
    }
    // With character conversion the zero byte inside the text comes out as a blank.
    session.settings.CharConversion = true;
    const std::string work =
        SerialHeaderBlock('0', HeaderFor("E1")) + SerialStreamBlock('1', 0, "41420020", true);
    EXPECT_EQ(Convert(work), "\"AB  \"\r\n");
}

TEST_F(DownloadTest, StreamOf130LinesAcrossBlocks) {
    // 12576 hex digits go out in 800-digit blocks, 400 bytes each, so 16 blocks; the offset passed
    // is in bytes, hence at / 2.
    const std::string data = Repeat("0123456789AB", 1040) + Repeat("EE", 48);  // 6240 + 48 bytes
    std::string work = SerialHeaderBlock('0', HeaderFor("EE"));
    char sequence = '1';
    for (std::size_t at = 0; at < data.size(); at += 800, sequence = NextSequenceDigit(sequence)) {
        const std::string part = data.substr(at, 800);
        work += SerialStreamBlock(sequence, static_cast<unsigned>(at / 2), part,
                                  at + 800 >= data.size());
    }
    const std::string text = Convert(work);
    // 6240 bytes make 130 lines of 48 bytes each; the 48 trailing EE bytes add no line.
    EXPECT_EQ(text, Repeat(Repeat("0123456789AB", 8) + "\r\n", 130));
}

TEST_F(DownloadTest, FurtherDataSetsGoToNumberedFiles) {
    SetHeader first = HeaderFor("A6");
    SetHeader second = first;
    second.SetNumber = "02";
    second.RecordCapacity = "0002";
    // Two blocks holding three records of set 01; set 02 then follows with header '3' and record
    // '4'.
    std::string work = SerialRecords(first, {"0141414141"
                                             "0242424242",
                                             "0343434343"});
    work += SerialHeaderBlock('3', second) + SerialRecordBlock('4', 1, "0444444444", true);
    EXPECT_EQ(Run(work), "no failure");
    EXPECT_EQ(dir.Read("P_X.dat"), "01,\"AAAA\"\r\n02,\"BBBB\"\r\n03,\"CCCC\"\r\n");
    // The second set's file takes its set number as the extension.
    EXPECT_EQ(dir.Read("P_X.002"), "04,\"DDDD\"\r\n");
    // The description file holds the header of the last set converted.
    EXPECT_EQ(dir.Read("P_X.fds"), FormatHeaderLine(second));

    session.command.DataFileName = "ABCDEFGHIJKLMNOP.dat";
    // The same work with a 16-character base name fails with 50/6.
    EXPECT_EQ(Run(work), "50/6");
    second.SetNumber = "/.";
    session.command.DataFileName = "P_X.dat";
    work = SerialRecords(first, {"0141414141"}) + SerialHeaderBlock('2', second) +
           SerialRecordBlock('3', 1, "0444444444", true);
    // A set number that is not two digits fails with 52/20 at the second header.
    EXPECT_EQ(Run(work), "52/20");
}

TEST_F(DownloadTest, NothingAfterTheHeaderGivesAnEmptyDataFile) {
    for (const char* code : {"A6", "C3"}) {
        // An earlier data file is replaced by an empty one, not kept, for both a record and a
        // stream code.
        dir.Write("P_X.dat", "old");
        EXPECT_EQ(Convert(SerialHeaderBlock('0', HeaderFor(code))), "") << code;
    }
}

TEST_F(DownloadTest, MalformedSerialWorkFiles) {
    const SetHeader a6 = HeaderFor("A6");
    const std::string header = SerialHeaderBlock('0', a6);
    const std::string record = "0541424344";
    std::string badMarker = header;
    // Changes one character of the header block so its marker no longer matches.
    badMarker[6] = '2';
    struct Case {
        const char* name;
        std::string work;
        const char* expected;
    };
    const Case cases[] = {
        {"empty work file", "", "31/1"},
        {"header sequence", SerialHeaderBlock('1', a6), "41/3"},
        {"marker", badMarker, "31/6"},
        {"data sequence", header + SerialRecordBlock('2', 1, record, true), "41/1"},
        {"no STX", header + "x", "31/52"},
        {"truncated block", header + SerialRecordBlock('1', 2, record, true), "31/53"},
        {"non-hex count",
         header + "\x02"
                  "10000G000",
         "25/1"},
        {"block over the buffer",
         SerialRecords(HeaderFor("01"), {}) + SerialRecordBlock('1', 0xFF, "", true), "66/3"},
        {"stream beyond the file",
         SerialHeaderBlock('0', HeaderFor("C3")) + "\x02"
                                                   "100000FFF01",
         "31/10"},
        {"stream beyond the buffer",
         SerialHeaderBlock('0', HeaderFor("C3")) +
             SerialStreamBlock('1', 0, std::string(32770, '0'), true),
         "31/11"},
        {"stream sequence",
         SerialHeaderBlock('0', HeaderFor("C3")) + SerialStreamBlock('2', 0, "00", true), "41/5"},
        {"stream without STX", SerialHeaderBlock('0', HeaderFor("C3")) + "x", "31/9"},
        {"short header block", header.substr(0, 41) + "\r", "52/19"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.work), c.expected) << c.name;
}

// Every record of a block has the header's record length whatever the template covers:
// template bytes past the record read as zero, record bytes past the template are skipped,
// and the next record starts at the header's boundary.
TEST_F(DownloadTest, RecordsAndTemplatesOfDifferentLengths) {
    struct Case {
        const char* code;
        std::string records;  // two records of the header's length
        std::string expected;
    };
    const std::string s5s3 =
        "0000000120"
        "00001D";
    const std::string pair42 = "+000000012,-00001";
    const Case cases[] = {
        // 21-byte records, 22 template bytes (N12, S6, S4): the last S4 byte reads as 00.
        {"33",
         "0102030405060708091011"
         "120000012345"
         "0D006780"
         "2122232425262728293031"
         "320000000001"
         "00999990",
         "010203040506070809101112,-00000123450,+0067800\r\n"
         "212223242526272829303132,+00000000010,+9999900\r\n"},
        // 42-byte records, 41 template bytes (N1, four S5 S3, P8): the last byte is skipped.
        {"42",
         "07" + Repeat(s5s3, 4) + Repeat("00", 8) + "EE" + "08" + Repeat(s5s3, 4) +
             Repeat("00", 8) + "EE",
         "07," + pair42 + "," + pair42 + "," + pair42 + "," + pair42 + "\r\n08," + pair42 + "," +
             pair42 + "," + pair42 + "," + pair42 + "\r\n"},
    };
    for (const Case& c : cases) {
        const SetHeader header = HeaderFor(c.code);
        // Each case must hold exactly two records of the header's length, four hex digits per byte
        // pair.
        ASSERT_EQ(c.records.size(), header.RecordLength * 4u) << c.code;
        EXPECT_EQ(Convert(SerialRecords(header, {c.records})), c.expected) << c.code;
    }
}

// A failure after a field was written leaves that field's separator in the data file, so
// the last record of the partial output still ends its line.
TEST_F(DownloadTest, FailureKeepsTheSeparatorOfTheLastFieldWritten) {
    // Code CA is the stream "X13+.C": an end byte that is not zero fails after the text
    // and its line end are due.
    const std::string text = Hex("ABCDEFGHIJKL") + "01";
    const std::string work =
        SerialHeaderBlock('0', HeaderFor("CA")) + SerialStreamBlock('1', 0, text, true);
    // With Debug the partial output is kept beside the (absent) data file for a look.
    session.settings.Debug = true;
    // The end byte 01 fails with 54/156, as in the stream cases.
    EXPECT_EQ(Run(work), "54/156");
    // The text and its line end were written before the failure and stay in the part file.
    EXPECT_EQ(dir.Read("P_X.dat.part"), "\"ABCDEFGHIJKL\"\r\n");
}

TEST_F(DownloadTest, AtMost60001RecordsPerCommand) {
    const SetHeader a6 = HeaderFor("A6");
    const std::string block = Repeat("0141424344", 200);
    std::vector<std::string> blocks(300, block);
    // 300 blocks of 200 records plus one make 60001, the most accepted.
    blocks.push_back(Repeat("0141424344", 1));  // 60001
    EXPECT_EQ(Run(SerialRecords(a6, blocks)), "no failure");
    EXPECT_EQ(Lines(dir.Read("P_X.dat")), 60001u);
    blocks.back() += "0141424344";
    // One more record in the last block, 60002, fails with 66/1.
    EXPECT_EQ(Run(SerialRecords(a6, blocks)), "66/1");
}

TEST_F(DownloadTest, FailedConversionKeepsThePreviousDataFileAndItsPart) {
    const SetHeader a6 = HeaderFor("A6");
    const std::string previous = "99,\"OLD \"\r\n";
    dir.Write("P_X.dat", previous);
    // 60200 records pass the limit, so the run fails after most of them were written.
    std::vector<std::string> blocks(301, Repeat("0141424344", 200));  // 60200 records
    EXPECT_EQ(Run(SerialRecords(a6, blocks)), "66/1");
    EXPECT_EQ(dir.Read("P_X.dat"), previous);
    // The partial output goes, so that a full disk has room for the status files; with
    // Debug it stays for a look.
    EXPECT_FALSE(dir.Exists("P_X.dat.part"));
    session.settings.Debug = true;
    EXPECT_EQ(Run(SerialRecords(a6, blocks)), "66/1");
    // With Debug the part file keeps what was written before the limit was reached.
    EXPECT_GE(Lines(dir.Read("P_X.dat.part")), 60000u);
    session.settings.Debug = false;

    // A link left under the part's name is replaced, never written through.
    std::filesystem::remove(dir / "P_X.dat.part");
    dir.Write("victim", "untouched");
    std::filesystem::create_symlink(dir / "victim", dir / "P_X.dat.part");
    // Converts a single record while the part name is a symbolic link to another file.
    EXPECT_EQ(Run(SerialRecords(a6, {"0541424344"})), "no failure");
    EXPECT_EQ(dir.Read("P_X.dat"), "05,\"ABCD\"\r\n");
    EXPECT_EQ(dir.Read("victim"), "untouched");
    // Neither part file stays after success, the link included.
    EXPECT_FALSE(dir.Exists("P_X.dat.part"));
    EXPECT_FALSE(dir.Exists("P_X.fds.part"));
}

TEST_F(DownloadTest, TruncatedWorkFilesEndWithAReadOrDataError) {
    SetHeader second = HeaderFor("11");
    second.SetNumber = "02";
    const std::string plu = std::string(124, '1');
    const std::string work = SerialRecords(HeaderFor("11"), {plu + plu, plu}) +
                             SerialHeaderBlock('3', second) + SerialRecordBlock('4', 1, plu, true);
    // The whole work file converts, so only the cuts can cause the failures below.
    ASSERT_EQ(Run(work), "no failure");
    // Cuts through the header block, then every 13th.
    for (std::size_t length = 0; length < work.size(); length += length < 200 ? 2 : 13) {
        const std::string failure = Run(work.substr(0, length));
        // "no failure" has no slash, so npos keeps the whole text as the code; a cut at a block
        // end can convert.
        const std::string code = failure.substr(0, failure.find('/'));
        EXPECT_TRUE(code == "31" || code == "41" || code == "52" || code == "no failure")
            << length << ": " << failure;
    }
}

class CardDownloadTest : public DownloadTest {
  protected:
    std::string RunCard(const SetHeader& header, std::string_view bytes) {
        // The header goes in as the description file, and the bytes become work01.tmp through Run.
        dir.Write("P_X.fds", FormatHeaderLine(header));
        return Run(bytes, LinkKind::SdCard);
    }
};

TEST_F(CardDownloadTest, BinaryRecordsAndStreams) {
    // Card records are raw bytes, not hex: two 5-byte A6 records.
    EXPECT_EQ(RunCard(HeaderFor("A6"),
                      "\x05"
                      "ABCD\x06"
                      "EFGH"),
              "no failure");
    EXPECT_EQ(dir.Read("P_X.dat"), "05,\"ABCD\"\r\n06,\"EFGH\"\r\n");
    EXPECT_FALSE(dir.Exists("work01.tmp"));
    // A second record cut after its number fails with 35/54.
    EXPECT_EQ(RunCard(HeaderFor("A6"),
                      "\x05"
                      "ABCD\x06"),
              "35/54");
    EXPECT_EQ(RunCard(HeaderFor("A6"), ""), "no failure");
    EXPECT_EQ(dir.Read("P_X.dat"), "");

    SetHeader second = HeaderFor("A6");
    second.SetNumber = "02";
    // A header for set 02 on the card link fails with 31/1.
    EXPECT_EQ(RunCard(second,
                      "\x05"
                      "ABCD"),
              "31/1");

    EXPECT_EQ(RunCard(HeaderFor("D0"), std::string("\x12\x34\x56\x00\x78\x90\xAB", 7)),
              "no failure");
    EXPECT_EQ(dir.Read("P_X.dat"), "123456,7890,AB\r\n");
    // A C3 stream of 16384 bytes converts; one byte more fails with 31/133.
    EXPECT_EQ(RunCard(HeaderFor("C3"), std::string(16384, 'x')), "no failure");
    EXPECT_EQ(RunCard(HeaderFor("C3"), std::string(16385, 'x')), "31/133");
}

TEST_F(CardDownloadTest, JournalRecordsEndWithCrLf) {
    ConversionState state;
    // Only the record length is set; ReadRecordAsHex is called directly with the journal flag.
    state.Header.RecordLength = 2;
    struct Case {
        std::string bytes;
        const char* expected;
    };
    // A 2-byte record must be followed by CR then LF: a wrong first byte gives 35/64, a wrong or
    // missing second byte 35/65.
    for (const Case& c : {Case{"AB\r\n", "no failure"}, Case{"ABx\n", "35/64"},
                          Case{"AB\rx", "35/65"}, Case{"AB\r", "35/65"}}) {
        dir.Write("work01.tmp", c.bytes);
        ProgramFile work = OpenProgramFile(session, "work01.tmp", 'r');
        EXPECT_EQ(FailureText([&] { ReadRecordAsHex(state, work, c.bytes.size(), true); }),
                  c.expected)
            << c.bytes;
    }
    // Every case starts with the record "AB", so the buffer ends up holding its hex.
    EXPECT_EQ(state.RecordBuffer, "4142");
}

}  // namespace
}  // namespace kaskom
