/*
 * Runs the whole download conversion for journal commands and checks the signed section in the
 * journal file, the marker for missing lines, and the failure codes. Input comes either from
 * serial blocks, which start with a header block, or from an SD card. On the card, the header
 * comes from the description file and the records are 30 bytes, each ended by CRLF. VerifyJournal
 * then counts the sections that fail their signature.
 */
#include "convert/journal.h"

#include <gtest/gtest.h>

#include <regex>

#include "block_text.h"
#include "blocks/hex.h"
#include "convert/download.h"
#include "convert/journal_digest.h"
#include "convert/set_header.h"
#include "work_dir_fixture.h"

namespace kaskom {
namespace {

using test::Block;
using test::Hex;

using test::FailureText;

// Record mode with code A0 and size 0 of "1E", which is 30, one record's length. With "1D" (29)
// the serial run fails with 35/66.
SetHeader JournalHeader(const char* size0 = "1E") {
    SetHeader header;
    header.RecordFileCode = "A0";
    header.StreamFileCode = "00";
    header.RecordCapacity = "0000";
    header.Carried4 = "00";
    header.Carried5 = "0000";
    header.SetNumber = "01";
    header.Carried7 = "00";
    for (std::string& size : header.FieldSizes) size = "00";
    header.FieldSizes[0] = size0;
    return header;
}

std::string Text(std::string_view text) {
    std::string bytes(text);
    bytes.resize(30, ' ');
    return bytes;
}

std::string Control(unsigned lines) {
    std::string bytes(30, '\0');
    // A single count byte, one above the announced lines: Control(3) stores 4.
    bytes[0] = 0x21;
    bytes[26] = 0x01;
    bytes[27] = 0x02;
    bytes[29] = static_cast<char>(lines + 1);
    return bytes;
}

/// A serial data block carrying `records`.
std::string DataBlock(char sequence, const std::vector<std::string>& records, bool last) {
    // The body is the sequence character, "0000", the record count as two hex digits, "0", and "1"
    // only on the last block.
    std::string body(1, sequence);
    body +=
        "0000" + ByteToHex(static_cast<std::uint8_t>(records.size())) + "0" + (last ? "1" : "0");
    for (const std::string& r : records) body += Hex(r);
    return Block(body);
}

class JournalTest : public test::WorkDirTest {
  protected:
    JournalTest() {
        session.command.JournalCommand = true;
        session.command.DataFileName = "JOURNAL.dat";
        session.command.DescriptionFileName = "JOURNAL.fds";
    }

    void Serial(const std::string& blocks, const SetHeader& header = JournalHeader()) {
        // The "0/HDR1/" header block carrying the header's digits comes before the data blocks.
        dir.Write("work01.tmp", Block("0/HDR1/" + HeaderDigits(header)) + blocks);
        RunDownloadConversion(session, LinkKind::Serial);
    }
    void Card(const std::string& records) {
        dir.Write("JOURNAL.fds", FormatHeaderLine(JournalHeader()));
        dir.Write("work01.tmp", records);
        RunDownloadConversion(session, LinkKind::SdCard);
    }
    std::uint32_t Verify() { return VerifyJournal(session, (dir / "JOURNAL.txt").string()); }
};

TEST_F(JournalTest, SerialBlocksBecomeASignedSection) {
    // The control record announces three lines, and they arrive spread over two blocks.
    Serial(DataBlock('1', {Control(3), Text("one")}, false) +
           DataBlock('2', {Text("two"), Text("three")}, true));
    const std::string journal = dir.Read("JOURNAL.txt");
    const std::string lines =
        "|------------------------------|\r\n"
        "|one                           |\r\n"
        "|two                           |\r\n"
        "|three                         |\r\n";
    // The date and time come from the clock, so only their shape is matched here. The lines and
    // signature are checked by the search below.
    EXPECT_TRUE(std::regex_match(journal,
                                 std::regex("\r\n\x02P\xF8id\xE1no [0-9]{2}\\.[0-9]{2}\\.[0-9]{4}, "
                                            "[0-9]{2}:[0-9]{2}\r\n\r\n([^]*)")));
    EXPECT_NE(journal.find("\r\n\r\n" + lines + "\x02Signature:\r\n" + DigestHex(lines) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(Verify(), 0u);
    EXPECT_TRUE(dir.Exists("work01.tmp"));  // journal downloads keep the work file

    // Two lines are announced but only one is sent before a control record with none. The marker
    // follows that line, and the section still verifies.
    Serial(DataBlock('1', {Control(2), Text("x")}, false) + DataBlock('2', {Control(0)}, true));
    EXPECT_NE(dir.Read("JOURNAL.txt")
                  .find("|x                             |\r\n"
                        "|------ MISTO S CHYBOU ! ------|\r\n"),
              std::string::npos);
    EXPECT_EQ(Verify(), 0u);
}

TEST_F(JournalTest, SerialFaultsLeaveTheSectionUnsigned) {
    // A first data block numbered '2' fails with 41/6, and the section left behind is unsigned, so
    // Verify counts one bad section.
    EXPECT_EQ(FailureText([&] { Serial(DataBlock('2', {Text("a")}, true)); }), "41/6");
    EXPECT_EQ(Verify(), 1u);
    // Input that ends without a last block fails with 31/53, and so does plain garbage.
    EXPECT_EQ(FailureText([&] { Serial(DataBlock('1', {Text("a")}, false)); }), "31/53");
    EXPECT_EQ(FailureText([&] { Serial("x"); }), "31/53");
    EXPECT_EQ(FailureText([&] { Serial(DataBlock('1', {Text("a")}, true), JournalHeader("1D")); }),
              "35/66");
}

TEST_F(JournalTest, CardRecordsEndWithCrLf) {
    // Card records end with CRLF. A bare LF gives 35/64, a bare CR gives 35/65, and a 29-byte
    // record gives 35/54.
    Card(Control(1) + "\r\n" + Text("card") + "\r\n");
    EXPECT_NE(dir.Read("JOURNAL.txt").find("|card                          |\r\n\x02"),
              std::string::npos);
    EXPECT_EQ(Verify(), 0u);

    EXPECT_EQ(FailureText([&] { Card(Text("a") + "\n"); }), "35/64");
    EXPECT_EQ(FailureText([&] { Card(Text("a") + "\r"); }), "35/65");
    EXPECT_EQ(FailureText([&] { Card(Text("a").substr(0, 29)); }), "35/54");
}

TEST(JournalFileName, TakesTheDataNameUpToItsFirstDot) {
    // Everything from the first dot on is dropped: "EJ.2.dat" gives "EJ.txt", and a name without a
    // dot just gets ".txt".
    EXPECT_EQ(JournalFileName("JOURNAL.dat"), "JOURNAL.txt");
    EXPECT_EQ(JournalFileName("EJ.2.dat"), "EJ.txt");
    EXPECT_EQ(JournalFileName("EJ"), "EJ.txt");
}

}  // namespace
}  // namespace kaskom
