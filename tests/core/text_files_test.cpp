// ReadTextLine and the built-in command files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/builtin_command_files.h"
#include "core/program_file.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "core/text_line.h"
#include "support/failure_of.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

class TextFilesTest : public ::testing::Test {
  protected:
    // output is declared before session, so it is constructed first and can be handed to the
    // session's constructor; program files then resolve inside the temporary directory.
    TextFilesTest() : session(output) { session.settings.ProgramDir = dir.Prefix(); }

    // Writes the bytes to lines.txt and calls ReadTextLine with the given size until it returns
    // false, keeping each line it produced.
    std::vector<std::string> Lines(std::string_view bytes, std::size_t size = kTextLineSize) {
        dir.Write("lines.txt", bytes);
        ProgramFile file = OpenProgramFile(session, "lines.txt", 'r');
        std::vector<std::string> lines;
        std::string line;
        while (ReadTextLine(file, line, size)) lines.push_back(line);
        return lines;
    }

    test::TempDir dir;
    RecordingOutput output;
    Session session;
};

using LineList = std::vector<std::string>;

TEST_F(TextFilesTest, LineEndsOfEveryKind) {
    EXPECT_EQ(Lines("a\r\nb\r\n"), (LineList{"a", "b"}));
    EXPECT_EQ(Lines("a\nbc\n"), (LineList{"a", "bc"}));
    EXPECT_EQ(Lines("a\rb\r"), (LineList{"a", "b"}));
    EXPECT_EQ(Lines("a\r\n\r\nb\r\n"), (LineList{"a", "", "b"}));
    EXPECT_EQ(Lines("a\r\nlast"), (LineList{"a"}));  // no line end: dropped
    EXPECT_EQ(Lines(""), (LineList{}));
}

TEST_F(TextFilesTest, LineReachingTheSizeRaises23) {
    // With a size of 5, a four-character line is read, while a five-character line, one that
    // reaches the size, fails with Raised{23, 1}.
    EXPECT_EQ(Lines("abcd\r\n", 5), (LineList{"abcd"}));
    EXPECT_EQ(test::FailureOf([&] { Lines("abcde\r\n", 5); }), (test::Raised{23, 1}));
}

TEST_F(TextFilesTest, BuiltInFilesAreWrittenOnceAndNeverOverwritten) {
    // The existing file differs from the built-in name only in case: afterwards its text is
    // unchanged and no lower-case timd.cmx appears, so it counts as that built-in file.
    dir.Write("TIMD.CMX", "edited by the user\r\n");
    WriteBuiltInCommandFiles(session);
    EXPECT_EQ(dir.Read("TIMD.CMX"), "edited by the user\r\n");
    EXPECT_FALSE(dir.Exists("timd.cmx"));
    EXPECT_EQ(dir.Read("taxu.cmx"), "000001,1,7,1,ERA\r\n/20-00/D6/;P_TAX\r\n");
    EXPECT_EQ(dir.Read("fdsu.cmx"), "000001,1,7,1,era\r\n/90-00/;FDS\r\n");

    const std::string fds = dir.Read("P_TIME.FDS");
    EXPECT_TRUE(fds.starts_with("00,D0,0000,00,0000,00,"));
    EXPECT_TRUE(fds.ends_with(",00\r\n"));
    EXPECT_EQ(std::count(fds.begin(), fds.end(), ','), 86);  // 87 fields
    // glogo1.fds and glogo2.fds are P_TIME.FDS with its first five characters replaced.
    EXPECT_EQ(dir.Read("glogo1.fds"), "00,EE" + fds.substr(5));
    EXPECT_EQ(dir.Read("glogo2.fds"), "00,EF" + fds.substr(5));
    EXPECT_EQ(BuiltInCommandFiles().size(), 11u);
    for (const BuiltInFile& file : BuiltInCommandFiles()) {
        // All 11 built-in names exist, timd.cmx only as the earlier TIMD.CMX.
        EXPECT_TRUE(dir.Exists(file.name) || file.name == "timd.cmx") << file.name;
    }
}

TEST_F(TextFilesTest, BuiltInFilesNeverAppearHalfWritten) {
    {
        test::FileSizeLimit fullDisk(8);  // shorter than any built-in file
        WriteBuiltInCommandFiles(session);
    }
    // With every write failing, no built-in file appears at all, not even a truncated one.
    for (const BuiltInFile& file : BuiltInCommandFiles()) {
        EXPECT_FALSE(dir.Exists(file.name)) << file.name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));  // no temporary file left either
    WriteBuiltInCommandFiles(session);                   // space again: the next start writes them
    EXPECT_EQ(dir.Read("fdsu.cmx"), "000001,1,7,1,era\r\n/90-00/;FDS\r\n");
}

}  // namespace
}  // namespace kaskom
