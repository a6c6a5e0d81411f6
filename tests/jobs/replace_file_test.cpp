/*
 * Tests ReplaceFileWhole, which replaces a file's content as a whole rather than rewriting it in
 * place. A reader that opened the old file keeps seeing the old bytes, and a symlink keeps
 * pointing at the file it named, which gets the new content. When the replacement fails, the old
 * content stays and no extra entry is left beside the target. A failed rename raises code 89 at
 * place 173, and a write that runs out of space raises place 172.
 */
#include "jobs/replace_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/error.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

// Counts every entry, files and directories alike, so a leftover temporary file beside the target
// would show up as one more.
std::size_t EntriesIn(const std::filesystem::path& dir) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++count;
    return count;
}

TEST(ReplaceFileWhole, ReaderOfTheOldFileSeesTheOldContentWhole) {
    test::TempDir dir;
    dir.Write("a.cmd", "old content");
    // The reader is opened before the replacement, so it holds the old file.
    std::ifstream reader(dir / "a.cmd", std::ios::binary);
    ReplaceFileWhole((dir / "a.cmd").string(), "new");
    std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, "old content");
    EXPECT_EQ(dir.Read("a.cmd"), "new");
    // A single entry: no temporary file is left beside the new one.
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(ReplaceFileWhole, LinkKeepsPointingAtTheReplacedFile) {
    test::TempDir dir;
    dir.Write("real.cmd", "old");
    // The link's target is relative, "real.cmd", within the same directory.
    std::filesystem::create_symlink("real.cmd", dir / "link.cmd");
    ReplaceFileWhole((dir / "link.cmd").string(), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.cmd"));
    EXPECT_EQ(dir.Read("real.cmd"), "new");
}

TEST(ReplaceFileWhole, FailedRenameLeavesNoTemporaryFile) {
    test::TempDir dir;
    // The target is a non-empty directory, so the final rename cannot put a file in its place.
    std::filesystem::create_directory(dir / "busy");
    dir.Write("busy/inside", "x");
    EXPECT_EQ(test::FailureOf([&] { ReplaceFileWhole((dir / "busy").string(), "new"); }),
              (test::Raised{89, 173}));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
    EXPECT_EQ(dir.Read("busy/inside"), "x");
}

TEST(ReplaceFileWhole, WriteThatRunsOutOfSpaceKeepsTheOldFile) {
    test::TempDir dir;
    const std::string old(100, 'o');
    dir.Write("a.cmd", old);
    // A file-size limit makes the write fail as a full disk would; run it in a child so the
    // limit stays there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // A limit of 10 bytes, against 50 new bytes: the write fails partway, while the old
        // 100-byte file, already written, is untouched.
        const rlimit limit{10, 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const test::Raised raised = test::FailureOf(
            [&] { ReplaceFileWhole((dir / "a.cmd").string(), std::string(50, 'n')); });
        ::_exit(raised == test::Raised{} ? 0 : static_cast<int>(raised.place - 100));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 72 + 100 = 172, the place of the failed write.
    EXPECT_EQ(WEXITSTATUS(status), 72);  // place 172
    EXPECT_EQ(dir.Read("a.cmd"), old);
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

}  // namespace
}  // namespace kaskom
