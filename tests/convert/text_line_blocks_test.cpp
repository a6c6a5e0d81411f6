/*
 * Checks BuildTextLineBlocks, which reads the text lines of the command's data file and writes
 * them to work02.tmp as framed blocks of up to 24 lines. Each line is cut or space-padded to 20
 * characters and sent as hex digits. The second test builds twice over the same file to compare
 * output with and without character conversion.
 */
#include "convert/text_line_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "block_text.h"
#include "blocks/block_framing.h"
#include "work_dir_fixture.h"

namespace kaskom {
namespace {

using test::Hex;

/// A conversion of the current command's data file "NAME.dat".
class TextLineBlocksTest : public test::WorkDirTest {
  protected:
    void Command(std::string text, std::string dataName) {
        // Resetting the whole entry first keeps fields of an earlier command out of this one.
        session.command = CommandEntry{};
        session.command.CommandText = std::move(text);
        session.command.DataFileName = dataName + ".dat";
    }
};

TEST_F(TextLineBlocksTest, TextLinesArePaddedSplitAndGatheredInBlocksOf24) {
    // The empty lines after "Prvni" give no line. A lone CR ends a line just as LF does, so "L0"
    // stands on its own.
    std::string text = "Prvni\r\n\r\n\n";
    text += "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r";  // 21st character "U" is dropped
    for (int i = 0; i < 28; ++i) text += "L" + std::to_string(i) + "\n";
    dir.Write("TEXT.dat", text);
    Command("/92-00/", "TEXT");
    BuildTextLineBlocks(session);

    std::vector<std::string> lines = {"Prvni", "ABCDEFGHIJKLMNOPQRST", "VWXYZ"};
    for (int i = 0; i < 28; ++i) lines.push_back("L" + std::to_string(i));
    // The 31 lines split into 24 (hex 18) for the first block and 7 for the second.
    std::string first =
        "000018"
        "0"
        "0";  // 24 lines, not the last block
    std::string second =
        "000007"
        "0"
        "1";  // 7 lines, the last block
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string padded = lines[i];
        padded.resize(20, ' ');
        (i < 24 ? first : second) += Hex(padded);
    }
    EXPECT_EQ(dir.Read("work02.tmp"), FramePacket('1', first) + FramePacket('2', second));
}

TEST_F(TextLineBlocksTest, TextLinesPassTheCharacterConversionWhenOn) {
    dir.Write("CZ.dat", "\x8A");
    Command("/92-00/", "CZ");
    BuildTextLineBlocks(session);
    const std::string plain = dir.Read("work02.tmp");
    session.settings.CharConversion = true;
    // The second build overwrites work02.tmp from the same data file.
    BuildTextLineBlocks(session);
    const std::string converted = dir.Read("work02.tmp");
    EXPECT_EQ(plain.substr(10, 4), "8A20");      // after STX, digit, count, "0", flag
    EXPECT_EQ(converted.substr(10, 4), "5320");  // "\x8A" goes to the register as "S"
}

}  // namespace
}  // namespace kaskom
