/*
 * Checks the work-file helpers. It covers framing a text block with its checksum, reading and
 * writing lines under kMaxLineLength, and reporting a failed write. It also covers checking single
 * characters against a class letter, taken either from a value or from a file.
 */
#include "blocks/work_file.h"

#include <gtest/gtest.h>

#include "work_dir_fixture.h"

namespace kaskom {
namespace {

using test::FailureText;

class WorkFileTest : public test::WorkDirTest {};

TEST_F(WorkFileTest, TextBlockCarriesNegatedSumAfterStx) {
    {
        ProgramFile file = OpenProgramFile(session, kSendWorkFile, 'w');
        WriteTextBlock(file, "zzz5");  // sums to 0x1A3
    }
    // The checksum is the two's complement of the low byte of the sum, 0x100 − 0xA3 = 0x5D,
    // written as "5D" before CR.
    EXPECT_EQ(dir.Read("work02.tmp"), "\x02zzz55D\r");
}

TEST_F(WorkFileTest, ReadLineTakesLinesUpToTheLimit) {
    const std::string longest(kMaxLineLength - 1, 'x');
    dir.Write("in.txt", "ab\r\n" + longest + "\nlast");
    ProgramFile file = OpenProgramFile(session, "in.txt", 'r');
    LineBuffer line;
    // ReadLine returns the number of bytes taken, line end included, and keeps the CR before the
    // LF in the text.
    EXPECT_EQ(ReadLine(file, line), 4u);
    EXPECT_EQ(line.text, "ab\r\n");
    // kMaxLineLength − 1 characters plus the LF make exactly the limit, which is still accepted.
    EXPECT_EQ(ReadLine(file, line), kMaxLineLength);
    EXPECT_EQ(ReadLine(file, line), 4u);
    EXPECT_EQ(line.text, "last");
    // A last line without a line end comes back whole. The end-of-file flag is set only by the
    // next call, which reads nothing.
    EXPECT_FALSE(line.endOfFile);
    EXPECT_EQ(ReadLine(file, line), 0u);
    EXPECT_TRUE(line.endOfFile);
}

TEST_F(WorkFileTest, OverlongLinesAreRefused) {
    // One character more than the longest accepted line makes ReadLine fail with 57/2. WriteLine
    // refuses text over the limit with 57/3.
    dir.Write("in.txt", std::string(kMaxLineLength, 'x') + "\n");
    ProgramFile file = OpenProgramFile(session, "in.txt", 'r');
    LineBuffer line;
    EXPECT_EQ(FailureText([&] { ReadLine(file, line); }), "57/2");

    line.text.assign(kMaxLineLength + 1, 'y');
    ProgramFile out = OpenProgramFile(session, "out.txt", 'w');
    EXPECT_EQ(FailureText([&] { WriteLine(out, line); }), "57/3");
}

TEST_F(WorkFileTest, WriteLineCopiesWhatReadLineRead) {
    dir.Write("in.txt", "one\r\ntwo");
    ProgramFile in = OpenProgramFile(session, "in.txt", 'r');
    ProgramFile out = OpenProgramFile(session, "out.txt", 'w');
    LineBuffer line;
    while (ReadLine(in, line) > 0) WriteLine(out, line);
    // The output file is closed before it is read back.
    out.Close();
    EXPECT_EQ(dir.Read("out.txt"), "one\r\ntwo");
}

TEST_F(WorkFileTest, WriteTextLineReportsAFullDisk) {
    ProgramFile file = OpenProgramFile(session, "/dev/full", 'w', true);
    // Writing to /dev/full fails, and WriteTextLine reports this as 26/17.
    EXPECT_EQ(FailureText([&] { WriteTextLine(file, "x"); }), "26/17");
}

TEST_F(WorkFileTest, CheckedCharactersFollowTheirClass) {
    struct Case {
        int c;
        char cls;
        bool fits;
    };
    // Class C takes 0 and 'x' but not -1, and H takes hex digits in either case. N takes decimal
    // digits, and T takes '[' and 'C' but not 'A' or -1. A fitting character comes back unchanged,
    // and a misfit raises the caller's code and place.
    const Case cases[] = {
        {'x', 'C', true}, {0, 'C', true},    {-1, 'C', false},  {'a', 'H', true},
        {'F', 'H', true}, {'g', 'H', false}, {'7', 'N', true},  {'A', 'N', false},
        {'[', 'T', true}, {'C', 'T', true},  {'A', 'T', false}, {-1, 'T', false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(FailureText([&] { EXPECT_EQ(CheckCharClass(k.c, 55, 7, k.cls), char(k.c)); }),
                  k.fits ? "no failure" : "55/7")
            << k.c << " " << k.cls;
    }
    // An unknown class letter is a failure of its own, 71/1, whatever the character.
    EXPECT_EQ(FailureText([] { CheckCharClass('x', 55, 7, 'Q'); }), "71/1");
}

TEST_F(WorkFileTest, ReadCheckedCharStopsAtTheEndOfTheFile) {
    dir.Write("in.txt", "4");
    ProgramFile file = OpenProgramFile(session, "in.txt", 'r');
    // Past the last character, ReadCheckedChar fails with the caller's code and place instead of
    // returning a value.
    EXPECT_EQ(ReadCheckedChar(file, 33, 2, 'N'), '4');
    EXPECT_EQ(FailureText([&] { ReadCheckedChar(file, 33, 2, 'N'); }), "33/2");
}

}  // namespace
}  // namespace kaskom
