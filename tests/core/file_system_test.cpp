#include "core/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "core/program_file.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

TEST(ListDirectory, ListsEveryEntryButDotsAndTellsAMissingDirectory) {
    test::TempDir dir;
    dir.Write("a.cmd", "");
    dir.Write("B.CMD", "");
    std::vector<std::string> names;
    EXPECT_EQ(ListDirectory(dir.Prefix(), names), ListVerdict::Listed);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B.CMD", "a.cmd"}));

    names.clear();
    EXPECT_EQ(ListDirectory(dir.Prefix() + "absent", names), ListVerdict::NotOpened);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(names.empty());
}

TEST(FindNameIgnoringCase, FindsTheStoredSpellingAndKeepsErrno) {
    test::TempDir dir;
    dir.Write("P_TIME.FDS", "");
    errno = EAGAIN;
    EXPECT_EQ(FindNameIgnoringCase(dir.Prefix(), "p_time.fds"), "P_TIME.FDS");
    EXPECT_EQ(FindNameIgnoringCase(dir.Prefix(), "p_time.fd"), std::nullopt);
    EXPECT_EQ(FindNameIgnoringCase(dir.Prefix() + "absent", "x"), std::nullopt);
    EXPECT_EQ(errno, EAGAIN);
}

class ProgramFilesTest : public ::testing::Test {
  protected:
    ProgramFilesTest() : session(output) { session.settings.ProgramDir = dir.Prefix(); }

    test::TempDir dir;
    RecordingOutput output;
    Session session;
};

TEST_F(ProgramFilesTest, CopyBytesCopiesFromThePositionUpToTheLimit) {
    dir.Write("from", "0123456789");
    struct Case {
        std::uint64_t start;
        std::uint64_t limit;
        const char* copied;
    };
    for (const Case& c : {Case{0, kCopyAll, "0123456789"}, Case{3, kCopyAll, "3456789"},
                          Case{0, 4, "0123"}, Case{8, 4, "89"}, Case{0, 0, ""}}) {
        ProgramFile source = OpenProgramFile(session, "from", 'r');
        source.Seek(c.start);
        ProgramFile target = OpenProgramFile(session, "to", 'w');
        EXPECT_EQ(CopyBytes(source, target, c.limit), std::string(c.copied).size());
        target.Close();
        EXPECT_EQ(dir.Read("to"), c.copied) << c.start << " " << c.limit;
    }
}

TEST_F(ProgramFilesTest, TruncateCutsWhatWasWrittenBeyondThePosition) {
    dir.Write("work", "old old old");
    ProgramFile file = OpenProgramFile(session, "work", 'b');
    file.Write("new");
    file.Truncate(file.Tell());
    EXPECT_EQ(file.Size(), 3u);
    file.Close();
    EXPECT_EQ(dir.Read("work"), "new");
}

}  // namespace
}  // namespace kaskom
