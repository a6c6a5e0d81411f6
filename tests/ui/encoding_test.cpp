// CP1250 text and the editor's files: conversions, the size limit, saving in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "failing_writes.h"
#include "support/temp_dir.h"
#include "ui/cp1250.h"
#include "ui/editor_file.h"

namespace kaskom {
namespace {

// "Žluťoučký kůň úpěl ďábelské ódy" in CP1250 and in UTF-8, written out by hand.
const std::string kCp1250Sample =
    "\x8El\x75\x9Do\x75\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1\x62\x65lsk\xE9 \xF3\x64y";
const std::string kUtf8Sample = "Žluťoučký kůň úpěl ďábelské ódy";

TEST(Cp1250Test, CzechTextBothWays) {
    EXPECT_EQ(Cp1250ToUtf8(kCp1250Sample), kUtf8Sample);
    EXPECT_EQ(Utf8ToCp1250(kUtf8Sample), kCp1250Sample);
}

TEST(Cp1250Test, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(all)), all);
}

TEST(Cp1250Test, WhatCp1250LacksAndBrokenUtf8) {
    EXPECT_EQ(Utf8ToCp1250("a€b"),
              "a\x80"
              "b");
    EXPECT_EQ(Utf8ToCp1250("日本"), "??");
    // Bytes that are no UTF-8 (raw register bytes) pass unchanged.
    EXPECT_EQ(Utf8ToCp1250("\xE8\xF9x"), "\xE8\xF9x");
    EXPECT_EQ(Utf8ToCp1250("\xC3"), "\xC3");
}

class EditorFileTest : public ::testing::Test {
  protected:
    std::string Path(const char* name) const { return (dir / name).string(); }
    test::TempDir dir;
};

TEST_F(EditorFileTest, SizeLimitIsExactly32000Bytes) {
    dir.Write("max.cmd", std::string(32000, 'a'));
    dir.Write("over.cmd", std::string(32001, 'a'));
    const LoadedFile max = LoadEditorFile(Path("max.cmd"));
    EXPECT_EQ(max.result, LoadResult::Loaded);
    EXPECT_EQ(max.text.size(), 32000u);
    EXPECT_EQ(LoadEditorFile(Path("over.cmd")).result, LoadResult::TooLarge);
    EXPECT_EQ(LoadEditorFile(Path("missing.cmd")).result, LoadResult::CannotOpen);
}

TEST_F(EditorFileTest, Utf16WithEitherMarkLoadsAsCp1250) {
    // "Kůň" + CR LF in UTF-16 LE and BE with their marks.
    dir.Write("le.txt", std::string("\xFF\xFE"
                                    "K\0o\x01\x48\x01\r\0\n\0",
                                    12));
    dir.Write("be.txt", std::string("\xFE\xFF\0K\x01o\x01\x48\0\r\0\n", 12));
    EXPECT_EQ(LoadEditorFile(Path("le.txt")).text, "K\xF9\xF2\r\n");
    EXPECT_EQ(LoadEditorFile(Path("be.txt")).text, "K\xF9\xF2\r\n");
    // Without a mark the bytes stay as they are, even when they look like UTF-16.
    dir.Write("plain.txt", std::string("K\0o\x01", 4));
    EXPECT_EQ(LoadEditorFile(Path("plain.txt")).text, std::string("K\0o\x01", 4));
}

TEST(EditorLinesTest, EachLineKeepsItsOwnEnd) {
    struct Case {
        std::string file;
        std::vector<std::pair<std::string, LineEnd>> lines;
        LineEnd first;
    };
    using enum LineEnd;
    const Case cases[] = {
        {"a\r\nb\nc\rd\r\n", {{"a", CrLf}, {"b", Lf}, {"c", Cr}, {"d", CrLf}, {"", None}}, CrLf},
        {"a\rb\r\n", {{"a", Cr}, {"b", CrLf}, {"", None}}, Cr},
        {"\n\r\r\n", {{"", Lf}, {"", Cr}, {"", CrLf}, {"", None}}, Lf},
        {"ab", {{"ab", None}}, CrLf},
        {"", {{"", None}}, CrLf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<FileLine> lines = SplitFileLines(c.file);
        ASSERT_EQ(lines.size(), c.lines.size());
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].bytes, c.lines[i].first);
            EXPECT_EQ(lines[i].end, c.lines[i].second);
            joined += lines[i].bytes + std::string(LineEndBytes(lines[i].end));
        }
        EXPECT_EQ(joined, c.file);
        EXPECT_EQ(DetectLineEnd(c.file), c.first);
    }
}

TEST(EditorLinesTest, EveryByteIsOneCharacterThatSavesAsIt) {
    for (int b = 0; b < 256; ++b) {
        const char16_t shown = ShownChar(static_cast<unsigned char>(b));
        EXPECT_EQ(FileByteOf(shown), static_cast<char>(b)) << b;
    }
    // Bytes an editor would hide or change are shown as visible stand-ins.
    EXPECT_EQ(ShownChar(0x00), u'\u2400');
    EXPECT_EQ(ShownChar(0x1B), u'\u241B');
    EXPECT_EQ(ShownChar(0x7F), u'\u2421');
    EXPECT_EQ(ShownChar(0xA0), u'\u2423');
    EXPECT_EQ(ShownChar('\t'), u'\t');
    EXPECT_EQ(ShownChar(0xE1), u'\u00E1');
    // A typed no-break space is the same byte; what CP1250 lacks has none.
    EXPECT_EQ(FileByteOf(0xA0), '\xA0');
    EXPECT_EQ(FileByteOf(U'?'), '?');
    EXPECT_EQ(FileByteOf(U'\u65E5'), std::nullopt);
    EXPECT_EQ(FileByteOf(U'\u2028'), std::nullopt);
    EXPECT_EQ(FileByteOf(U'\U0001F600'), std::nullopt);
}

TEST_F(EditorFileTest, SaveReplacesTheFileWhole) {
    dir.Write("job.cmd", "old");
    EXPECT_TRUE(SaveEditorFile(Path("job.cmd"), "000001,1,7,1,era\r\n"));
    EXPECT_EQ(dir.Read("job.cmd"), "000001,1,7,1,era\r\n");
    EXPECT_TRUE(SaveEditorFile(Path("new.cmd"), "x"));
    EXPECT_EQ(dir.Read("new.cmd"), "x");
}

TEST_F(EditorFileTest, FailedSaveLeavesTheOldFile) {
    dir.Write("job.cmd", "old");
    {
        const test::FailingWrites full;  // the new text cannot be written whole
        EXPECT_FALSE(SaveEditorFile(Path("job.cmd"), "new text"));
    }
    EXPECT_EQ(dir.Read("job.cmd"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
        << "no temporary file is left behind";
    if (::geteuid() == 0) return;  // root writes into read-only directories
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    const bool saved = SaveEditorFile(Path("job.cmd"), "new");
    ::chmod(dir.Path().c_str(), 0755);
    EXPECT_FALSE(saved);
    EXPECT_EQ(dir.Read("job.cmd"), "old");
}

}  // namespace
}  // namespace kaskom
