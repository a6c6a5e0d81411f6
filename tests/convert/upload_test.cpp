/*
 * Checks PrepareUpload, which turns a data file of text lines into work02.tmp. It writes a header
 * block built from the description file, then either record-mode blocks of whole records or
 * stream-mode blocks with byte offsets. Each test writes a header fitting a table entry, runs the
 * upload and compares against blocks built with Block. Failures are compared as "code/place" text.
 * The cases pin block capacities, sequence-digit wrap, record length against template length, line
 * length limits and header faults.
 */
#include "convert/upload.h"

#include <gtest/gtest.h>

#include "block_text.h"
#include "blocks/hex.h"
#include "blocks/work_file.h"
#include "convert/format_selection.h"
#include "convert/format_table.h"
#include "core/text_format.h"
#include "work_dir_fixture.h"

namespace kaskom {
namespace {

using test::Block;

using test::FailureText;

// Linear search of the built-in table by file code. An unknown code throws, so a mistyped code
// fails the test rather than picking some entry.
const FormatTableEntry& Entry(std::string_view code) {
    for (const FormatTableEntry& e : FormatTableEntries()) {
        if (e.FileCode == code) return e;
    }
    throw std::runtime_error("no such code");
}

class UploadTest : public test::WorkDirTest {
  protected:
    UploadTest() {
        session.command.DataFileName = "P_X.dat";
        session.command.DescriptionFileName = "P_X.fds";
    }

    /// Writes the HeaderFile fitting `code` and `data`, runs the upload and returns the data
    /// blocks of work02.tmp, after checking the header block before them.
    std::string Upload(std::string_view code, const std::string& data) {
        const SetHeader header = HeaderFitting(Entry(code));
        dir.Write("P_X.fds", FormatHeaderLine(header));
        dir.Write("P_X.dat", data);
        ConversionState state;
        PrepareUpload(session, state);
        const std::string work = dir.Read("work02.tmp");
        // The header block carries sequence digit 1, so data blocks start at 2.
        const std::string headerBlock = Block("1/HDR1/" + HeaderDigits(header));
        EXPECT_EQ(work.substr(0, headerBlock.size()), headerBlock);
        // std::min keeps substr in range when work02.tmp is shorter than the expected header
        // block, so a short file gives a mismatch rather than an exception.
        return work.substr(std::min(work.size(), headerBlock.size()));
    }
};

TEST_F(UploadTest, RecordLineBecomesOneDataBlock) {
    // The data block holds sequence digit 2, record count 000001, a 0 and last-block flag 1,
    // followed by the record as hex digits.
    EXPECT_EQ(Upload("A6", "05,\"ABCD\"\r\n"), Block("2000001"
                                                     "0"
                                                     "1"
                                                     "0541424344"));
}

// Each record sent has the header's length: bytes past the template are zero, template
// bytes past the record are dropped.
TEST_F(UploadTest, RecordsTakeTheHeadersLengthWhateverTheTemplateCovers) {
    const std::string pair = "+000000012,-00001";
    const std::string line42 = "07," + pair + "," + pair + "," + pair + "," + pair + "\r\n";
    // For code 42, N1 plus four pairs of S5 and S3 cover 1 + 4 × 8 = 33 bytes, and P8 brings the
    // template to 41. The header's 42-byte length adds one zero byte. "+000000012" gives
    // "0000000120" and "-00001" gives "00001D".
    const std::string record42 = "07" +
                                 std::string(
                                     "0000000120"
                                     "00001D"
                                     "0000000120"
                                     "00001D"
                                     "0000000120"
                                     "00001D"
                                     "0000000120"
                                     "00001D") +
                                 std::string(16, '0') + "00";  // P8, then the 42nd byte
    EXPECT_EQ(Upload("42", line42 + line42), Block("2000002"
                                                   "0"
                                                   "1" +
                                                   record42 + record42));
    // Code 33: N12 over an 11-byte group, 21-byte records; the template's 22nd byte is cut.
    const std::string line33 = "010203040506070809101112,-00000123450,+0067800\r\n";
    // The field "+0067800" would fill four bytes as "00678000", but only three fit, since 12 + 6 +
    // 3 = 21.
    const std::string record33 =
        "010203040506070809101112"
        "00000123450D"
        "006780";
    EXPECT_EQ(Upload("33", line33 + line33), Block("2000002"
                                                   "0"
                                                   "1" +
                                                   record33 + record33));
}

TEST_F(UploadTest, EmptyRecordFileGivesTheHeaderBlockOnly) {
    // With no records nothing follows the header block.
    EXPECT_EQ(Upload("A6", ""), "");
}

TEST_F(UploadTest, RecordBlocksHoldAsManyWholeRecordsAsFit) {
    // A6 records are 5 bytes: 99 fit in 992 digits, 288 in 2888.
    std::string line = "05,\"ABCD\"\r\n";
    std::string records;
    for (int i = 0; i < 99; ++i) records += "0541424344";
    std::string data;
    for (int i = 0; i < 99; ++i) data += line;
    // 99 records of 10 digits take 990 digits, and a hundredth would pass 992. So one block holds
    // 99 (hex 63) and is the last.
    EXPECT_EQ(Upload("A6", data), Block("2000063"
                                        "0"
                                        "1" +
                                        records));

    // A 100th line starts block 3 with one record, and block 2's flag becomes 0.
    EXPECT_EQ(Upload("A6", data + line), Block("2000063"
                                               "0"
                                               "0" +
                                               records) +
                                             Block("3000001"
                                                   "0"
                                                   "1"
                                                   "0541424344"));

    // Over the SD card link a block takes up to 2888 digits. The 297 records split into 288 (hex
    // 120) and 9. Each block is 10 prefix characters, its digits and 3 closing characters.
    session.settings.Link = LinkKind::SdCard;
    const std::string work = Upload("A6", data + data + data);
    EXPECT_EQ(work.size(), (10 + 2880 + 3) + (10 + 90 + 3));
    EXPECT_EQ(work.substr(0, 10),
              "\x02"
              "2"
              "000120"
              "0"
              "0");
}

TEST_F(UploadTest, SequenceDigitsWrapAfterNine) {
    std::string data;
    // 793 records fill eight 99-record blocks numbered 2 to 9, so the ninth data block's sequence
    // digit wraps to 0 and holds the last record.
    for (int i = 0; i < 99 * 8 + 1; ++i) data += "05,\"ABCD\"\r\n";
    const std::string work = Upload("A6", data);
    const std::size_t lastBlock = work.rfind('\x02');
    EXPECT_EQ(work.substr(lastBlock, 10),
              "\x02"
              "0000001"
              "0"
              "1");
}

TEST_F(UploadTest, MalformedRecordFilesFailBeforeAnythingIsSent) {
    struct Case {
        std::string data;
        const char* failure;
    };
    // The prefix "05,\"ABCD\"," is 10 characters. With 989 x and CR it reaches 1000 bytes before
    // the LF, and with 990 x it reaches 1001. With 990 x and no line end the file stops inside the
    // line.
    const Case cases[] = {
        {"05,\"ABCD\"\n", "59/9"},   // LF without CR
        {"05,\"ABC\"\r\n", "59/7"},  // text shorter than T4
        {"05,\"ABCD\"\r", "58/1"},   // the file ends inside the line
        {"05,\"ABCD\"," + std::string(995, 'x') + "\r\n", "57/1"},
        // 1000 bytes before the LF are a line (its content is wrong), 1001 are too long.
        {"05,\"ABCD\"," + std::string(989, 'x') + "\r\n", "59/9"},
        {"05,\"ABCD\"," + std::string(990, 'x') + "\r\n", "57/1"},
        {"05,\"ABCD\"," + std::string(990, 'x'), "58/1"},
        {"05,\"ABCD\",06\r\n", "59/9"},  // one field too many
        {"\r\n", "59/1"},
    };
    for (const Case& k : cases) EXPECT_EQ(FailureText([&] { Upload("A6", k.data); }), k.failure);
    // The "!" where a sign belongs in a code 31 line fails as 59/3, as it does for S fields.
    EXPECT_EQ(
        FailureText([&] { Upload("31", "0001,!00000000001,+00001,+00000000002,+00003\r\n"); }),
        "59/3");
}

TEST_F(UploadTest, HeaderFileFaults) {
    // Each case writes a description file BuildHeaderBlock cannot use and calls it directly on an
    // open work02.tmp. A short code line gives place 1, and 268 zeros give place 2.
    EXPECT_EQ(FailureText([&] {
                  dir.Write("P_X.fds", "A6,00\n");
                  ProgramFile work = OpenProgramFile(session, "work02.tmp", 'w');
                  BuildHeaderBlock(session, work);
              }),
              "52/1");
    EXPECT_EQ(FailureText([&] {
                  dir.Write("P_X.fds", std::string(268, '0') + "\r\n");
                  ProgramFile work = OpenProgramFile(session, "work02.tmp", 'w');
                  BuildHeaderBlock(session, work);
              }),
              "52/2");
}

TEST_F(UploadTest, RecordsThatDoNotFitABlockAreRefused) {
    ConversionState state;
    // Starting from code 12's fitting header, the first two field sizes are changed.
    // ComputeRecordLength must follow each change so RecordLength matches the new sizes.
    state.Header = HeaderFitting(Entry("12"));
    state.Header.FieldSizes[0] = "FF";
    state.Header.FieldSizes[1] = "F2";  // 497 bytes: 994 digits
    ComputeRecordLength(state.Header);
    EXPECT_EQ(FailureText([&] { UploadRecordMode(session, state); }), "66/2");
    // With both sizes zero, the record that results is refused with the same code and place.
    state.Header.FieldSizes[0] = "00";
    state.Header.FieldSizes[1] = "00";
    ComputeRecordLength(state.Header);
    EXPECT_EQ(FailureText([&] { UploadRecordMode(session, state); }), "66/2");
}

TEST_F(UploadTest, EmptyStreamGivesOneEmptyLastBlock) {
    // A stream block holds the sequence digit, a four-digit hex byte offset, a four-digit hex byte
    // count, a 0 and the last flag. An empty stream still sends one such block, with count 0000
    // and flag 1.
    EXPECT_EQ(Upload("C3", ""), Block("2"
                                      "0000"
                                      "0000"
                                      "0"
                                      "1"));
}

TEST_F(UploadTest, StreamOfSeventyOneFieldsFromOneLine) {
    std::string line;
    std::string digits;
    // 71 fields of four digits make 284 digits, which is 142 bytes (hex 8E), all in one block at
    // offset 0000.
    for (int i = 0; i < 71; ++i) {
        const std::string field = Sprintf("%04d", i);
        line += field + (i < 70 ? "," : "\r\n");
        digits += field;
    }
    EXPECT_EQ(Upload("C3", line), Block("2"
                                        "0000"
                                        "008E"
                                        "0"
                                        "1" +
                                        digits));
}

TEST_F(UploadTest, StreamBlocksCloseAfterCrossingTheLimitWithOffsets) {
    // EE: 130 lines of 48 bytes. 12 + 9 x 96 = 876 > 866, so nine lines per block.
    const std::string field(96, '7');
    std::string data;
    for (int i = 0; i < 20; ++i) data += field + "\r\n";
    const std::string nine = [&] {
        std::string s;
        for (int i = 0; i < 9; ++i) s += field;
        return s;
    }();
    // Blocks 2 and 3 each hold nine 48-byte lines, 432 bytes (hex 1B0), at offsets 0 and 1B0.
    // Block 4, at 864 (hex 360), holds the last two lines, 96 bytes (hex 60). The second call
    // sends nine lines of 96 digits plus CRLF, exactly one full block.
    EXPECT_EQ(Upload("EE", data), Block("2"
                                        "0000"
                                        "01B0"
                                        "0"
                                        "0" +
                                        nine) +
                                      Block("3"
                                            "01B0"
                                            "01B0"
                                            "0"
                                            "0" +
                                            nine) +
                                      Block("4"
                                            "0360"
                                            "0060"
                                            "0"
                                            "1" +
                                            field + field));

    // The stream ends where a block closes for size: an empty last block follows.
    EXPECT_EQ(Upload("EE", data.substr(0, 9 * 98)), Block("2"
                                                          "0000"
                                                          "01B0"
                                                          "0"
                                                          "0" +
                                                          nine) +
                                                        Block("3"
                                                              "01B0"
                                                              "0000"
                                                              "0"
                                                              "1"));
}

TEST_F(UploadTest, OversizedStreamIsRefused) {
    // 32769 characters with no LF fail the size check as 66/3. 32768 characters plus two LF
    // instead fail as 59/1.
    EXPECT_EQ(FailureText([&] { Upload("C3", std::string(32769, '0')); }), "66/3");
    // LF characters do not count.
    EXPECT_EQ(FailureText([&] { Upload("C3", std::string(32768, '0') + "\n\n"); }), "59/1");
}

}  // namespace
}  // namespace kaskom
