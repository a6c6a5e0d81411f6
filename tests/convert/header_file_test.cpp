/*
 * Tests ReadHeaderFile and FormatHeaderLine. ReadHeaderFile reads the comma-separated header line
 * of the command's description file into a SetHeader, applies the mode rule and sums the record
 * length. FormatHeaderLine writes that line back unchanged. Failures come back as "code/place"
 * texts: 52 for a line that ends early, 25 for a non-hex size, 30 for a missing file.
 */
#include "convert/header_file.h"

#include <gtest/gtest.h>

#include "convert/format_selection.h"
#include "work_dir_fixture.h"

namespace kaskom {
namespace {

using test::FailureText;

// The HeaderFile line of a PLU set (code 11, record mode).
std::string PluLine() {
    // Seven leading fields of 2, 2, 4, 2, 4, 2 and 2 characters, then the sizes: ten here and 70
    // more of "00".
    std::string line = "11,00,0BB8,01,0000,01,00,08,08,02,08,10,00,00,00,0A,0A";
    for (int k = 10; k < 80; ++k) line += ",00";
    return line + "\r\n";
}

class HeaderFileTest : public test::WorkDirTest {
  protected:
    HeaderFileTest() { session.command.DescriptionFileName = "P_PLU.fds"; }

    std::string ReadFailure(const std::string& text) {
        dir.Write("P_PLU.fds", text);
        SetHeader header;
        return FailureText([&] { ReadHeaderFile(session, header); });
    }
};

TEST_F(HeaderFileTest, ReadsFieldsModeAndRecordLength) {
    // The name on disk differs in letter case from the commanded "P_PLU.fds" and is still found.
    // Text after the line end is ignored.
    dir.Write("p_plu.FDS", PluLine() + "ignored after the 87th field");
    SetHeader header;
    ReadHeaderFile(session, header);
    EXPECT_FALSE(header.StreamMode);
    EXPECT_EQ(header.FileCode, "11");
    EXPECT_EQ(header.RecordCapacity, "0BB8");
    EXPECT_EQ(header.SetNumber, "01");
    EXPECT_EQ(header.FieldSizes[3], "08");
    EXPECT_EQ(header.FieldSizes[79], "00");
    // The length is the sum of the hex sizes 08,08,02,08,10,0A,0A, that is 8+8+2+8+16+10+10 = 62.
    EXPECT_EQ(header.RecordLength, 8u + 8 + 2 + 8 + 16 + 10 + 10);
    EXPECT_EQ(FormatHeaderLine(header), PluLine());
}

TEST_F(HeaderFileTest, ModeRuleKeepsThePreviousModeWhenNoCodeIsZero) {
    struct Case {
        const char* first;
        const char* second;
        bool previousStream;
        bool stream;
        const char* code;
    };
    // A "00" code decides the mode (both "00" gives record mode). When neither code is "00", the
    // previous mode stays and picks which code becomes FileCode.
    for (const Case c : {Case{"11", "00", true, false, "11"}, Case{"00", "C3", false, true, "C3"},
                         Case{"00", "00", true, false, "00"}, Case{"12", "34", true, true, "34"},
                         Case{"12", "34", false, false, "12"}}) {
        SetHeader header;
        header.StreamMode = c.previousStream;
        header.RecordFileCode = c.first;
        header.StreamFileCode = c.second;
        ApplyMode(header);
        EXPECT_EQ(header.StreamMode, c.stream) << c.first << "," << c.second;
        EXPECT_EQ(header.FileCode, c.code) << c.first << "," << c.second;
    }
    EXPECT_TRUE(SetHeader{}.StreamMode);  // a run starts in stream mode
}

TEST_F(HeaderFileTest, TruncatedFileNamesTheFieldWhereItEnds) {
    const std::string line = PluLine();
    struct Case {
        std::size_t length;
        const char* failure;
    };
    // The place follows each character up to the first sizes, for example 24 characters give 15
    // and 29 give 19. Every later cut stays at 19. Cutting only the LF passes, but cutting the
    // whole CRLF fails.
    for (const Case c : {Case{0, "52/3"}, Case{2, "52/3"}, Case{3, "52/5"}, Case{8, "52/7"},
                         Case{11, "52/9"}, Case{16, "52/11"}, Case{19, "52/13"}, Case{24, "52/15"},
                         Case{25, "52/16"}, Case{26, "52/17"}, Case{28, "52/18"}, Case{29, "52/19"},
                         Case{line.size() - 2, "52/19"}, Case{line.size() - 3, "52/19"},
                         Case{line.size() - 1, "no failure"}, Case{line.size(), "no failure"}}) {
        EXPECT_EQ(ReadFailure(line.substr(0, c.length)), c.failure) << c.length;
    }
    // Shorter cuts fail with the code of a truncated HeaderFile (every 5th past the start).
    for (std::size_t length = 0; length < line.size() - 1; length += length < 40 ? 1 : 5) {
        EXPECT_EQ(ReadFailure(line.substr(0, length)).substr(0, 3), "52/") << length;
    }
}

TEST_F(HeaderFileTest, RejectsNonHexSizesAndMissingFiles) {
    std::string line = PluLine();
    // Index 25 is the first digit of size 0.
    line[25] = 'G';
    EXPECT_EQ(ReadFailure(line), "25/1");
    SetHeader header;
    session.command.DescriptionFileName = "missing.fds";
    EXPECT_EQ(FailureText([&] { ReadHeaderFile(session, header); }), "30/1");
}

TEST_F(HeaderFileTest, OversizedFieldsSaturateTheRecordLength) {
    std::string line = PluLine();
    // Twelve 'F' digits in front of "08" make size 0 fourteen hex digits long. The sum cannot fit
    // in 32 bits, so the length stops at 0xFFFFFFFF.
    line.insert(25, "FFFFFFFFFFFF");  // size 0 of 14 digits
    dir.Write("P_PLU.fds", line);
    SetHeader header;
    ReadHeaderFile(session, header);
    EXPECT_EQ(header.RecordLength, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace kaskom
