/*
 * Tests JournalSection, which appends one signed section to the journal. A section has an opening
 * with the given time and one framed line per 30-byte text record. Control records become
 * separator lines, and a marker line shows where announced lines are missing. A signature over the
 * lines follows, and VerifyJournal checks it. The Write helper opens the file, seeks to its end,
 * feeds each hex record to AddRecord, calls Finish and closes the file before reading it back.
 */
#include "convert/journal_section.h"

#include <gtest/gtest.h>

#include "blocks/hex.h"
#include "convert/journal_digest.h"
#include "work_dir_fixture.h"

namespace kaskom {
namespace {

/// A text record: `text` padded with blanks to 30 bytes, as hex digits.
std::string TextRecord(std::string_view text) {
    // Short text is padded with blanks, so each record is 30 bytes or 60 hex digits.
    std::string bytes(text);
    bytes.resize(kJournalRecordLength, ' ');
    std::string hex;
    for (const char c : bytes) AppendByteHex(hex, static_cast<std::uint8_t>(c));
    return hex;
}

/// A control record with byte 0 `first` announcing `lines` text records.
std::string ControlRecord(std::uint8_t first, unsigned lines) {
    std::string bytes(kJournalRecordLength, '\0');
    bytes[0] = static_cast<char>(first);
    // Bytes 26 and 27 hold 0x01 and 0x02, and bytes 28–29 hold a big-endian count one above the
    // announced lines, so 3 lines store 0x0004.
    bytes[26] = 0x01;
    bytes[27] = 0x02;
    bytes[28] = static_cast<char>((lines + 1) >> 8);
    bytes[29] = static_cast<char>((lines + 1) & 0xFF);
    std::string hex;
    for (const char c : bytes) AppendByteHex(hex, static_cast<std::uint8_t>(c));
    return hex;
}

class JournalSectionTest : public test::WorkDirTest {
  protected:
    /// The file after one section of `records`, started on `before`.
    std::string Write(const std::vector<std::string>& records, std::string before = "") {
        dir.Write("J.txt", before);
        ProgramFile journal = OpenProgramFile(session, "J.txt", 'B');
        // Seeking to the end places the new section after any `before` content.
        journal.Seek(journal.Size());
        std::tm now{};
        now.tm_mday = 3;
        now.tm_mon = 1;
        // tm_mon counts from 0 and tm_year from 1900, so this is 3 February 2026, 09:05, matching
        // kOpening.
        now.tm_year = 126;
        now.tm_hour = 9;
        now.tm_min = 5;
        JournalSection section(session, journal, now);
        for (const std::string& r : records) section.AddRecord(r);
        section.Finish();
        journal.Close();
        return dir.Read("J.txt");
    }

    static constexpr std::string_view kOpening = "\r\n\x02P\xF8id\xE1no 03.02.2026, 09:05\r\n\r\n";
};

TEST_F(JournalSectionTest, SectionWithAllAnnouncedLines) {
    const std::string file =
        Write({ControlRecord(0x4A, 3), TextRecord("one"), TextRecord("two"), TextRecord("three")});
    const std::string lines =
        "|------------------------------|\r\n"
        "|one                           |\r\n"
        "|two                           |\r\n"
        "|three                         |\r\n";
    EXPECT_EQ(file,
              std::string(kOpening) + lines + "\x02Signature:\r\n" + DigestHex(lines) + "\r\n");
    EXPECT_EQ(VerifyJournal(session, (dir / "J.txt").string()), 0u);
}

TEST_F(JournalSectionTest, MissingLinesAreMarkedBeforeTheNextControlRecord) {
    session.settings.Debug = true;
    // Three lines are announced but only two arrive before the next control record. The marker
    // line goes between the last text line and that record's separator, and with Debug on, one
    // message is reported.
    const std::string file = Write({ControlRecord(0x4A, 3), TextRecord("one"), TextRecord("two"),
                                    ControlRecord(0x4B, 1), TextRecord("x")});
    // The separator shows the control record's first byte in hex: 0x4B appears as "-4B-".
    EXPECT_NE(file.find("|two                           |\r\n"
                        "|------ MISTO S CHYBOU ! ------|\r\n"
                        "|-4B---------------------------|\r\n"),
              std::string::npos);
    EXPECT_EQ(output.Messages().size(), 1u);
}

TEST_F(JournalSectionTest, ExtendedSeparatorShowsTheFirstByte) {
    session.settings.ExtendJournal = true;
    // With ExtendJournal on, the first byte is shown even when no lines are missing, and no
    // message is reported.
    const std::string file = Write({ControlRecord(0x0C, 0)});
    EXPECT_NE(file.find("|-0C---------------------------|\r\n"), std::string::npos);
    EXPECT_TRUE(output.Messages().empty());
}

TEST_F(JournalSectionTest, TextBytesBecomeBlanksOrPcCharacters) {
    // Bytes 0xFF and 0x00 become blanks. 0xA0 stays unchanged unless CharConversion is on, in
    // which case it becomes 0xE1.
    std::string raw =
        "a\xFF"
        "b";
    raw += '\0';
    raw += "\xA0";
    const std::string record = TextRecord(raw);
    EXPECT_NE(Write({record}).find("|a b \xA0"), std::string::npos);
    session.settings.CharConversion = true;
    EXPECT_NE(Write({record}).find("|a b \xE1"), std::string::npos);
}

TEST_F(JournalSectionTest, SectionsAppendAndStaySigned) {
    const std::string first = Write({TextRecord("one")});
    const std::string both = Write({TextRecord("\x02"
                                               "two")},
                                   first);
    // The earlier section is kept byte for byte ahead of the new one.
    EXPECT_EQ(both.substr(0, first.size()), first);
    // The STX inside the second section's text makes that section unverifiable.
    EXPECT_EQ(VerifyJournal(session, (dir / "J.txt").string()), 1u);
}

TEST_F(JournalSectionTest, NonHexRecordIsRefused) {
    std::string record = TextRecord("abc");
    // Index 6 is the first hex digit of the fourth byte, so the record has a non-hex digit.
    record[6] = 'G';
    EXPECT_EQ(test::FailureText([&] { Write({record}); }), "62/2");
}

}  // namespace
}  // namespace kaskom
