/*
 * Tests the file layer: listing a directory, finding a name regardless of case, opening only
 * regular files without blocking, and writing files through replacement, creation and PartFile.
 * The replacement test checks that new files take the process umask and that replaced files keep
 * their permission bits. It also checks that no temporary file is left behind.
 */
#include "core/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/part_file.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

// The order of the listing is not fixed, so it is sorted; in byte order "B.CMD" comes before
// "a.cmd".
TEST(ListDirectory, ListsEveryEntryButDotsAndTellsAMissingDirectory) {
    test::TempDir dir;
    dir.Write("a.cmd", "");
    dir.Write("B.CMD", "");
    std::vector<std::string> names;
    EXPECT_EQ(ListDirectory(dir.Prefix(), names), ListVerdict::Listed);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B.CMD", "a.cmd"}));

    names.clear();
    // A missing directory gives NotOpened, leaves errno as ENOENT, and adds no names.
    EXPECT_EQ(ListDirectory(dir.Prefix() + "absent", names), ListVerdict::NotOpened);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(names.empty());
}

TEST(FindNameIgnoringCase, FindsTheStoredSpellingAndKeepsErrno) {
    test::TempDir dir;
    dir.Write("P_TIME.FDS", "");
    // errno is preset so the test can show that a successful lookup, a missing name and a missing
    // directory all leave it untouched. The name must match whole: "p_time.fd" does not match as a
    // prefix.
    errno = EAGAIN;
    EXPECT_EQ(FindNameIgnoringCase(dir.Prefix(), "p_time.fds"), "P_TIME.FDS");
    EXPECT_EQ(FindNameIgnoringCase(dir.Prefix(), "p_time.fd"), std::nullopt);
    EXPECT_EQ(FindNameIgnoringCase(dir.Prefix() + "absent", "x"), std::nullopt);
    EXPECT_EQ(errno, EAGAIN);
}

/// Sets the umask for the length of a test.
class ScopedUmask {
  public:
    // umask returns the previous mask, which is kept here and restored by the destructor. Copying
    // is deleted so that the restore happens only once.
    explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(saved_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t saved_;
};

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat st {};
    // Returns the permission bits, including setuid, setgid and sticky, or 0 when stat fails.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A FIFO, a directory and /dev/null are all refused, whether opened read-only or read-write.
TEST(OpenFile, OnlyRegularFilesOpenForReadingAndNothingBlocks) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "folder");
    // A FIFO without a writer would block an open that waits.
    for (const std::string& path :
         {(dir / "fifo").string(), (dir / "folder").string(), std::string("/dev/null")}) {
        for (const int flags : {O_RDONLY, O_RDWR}) {
            EXPECT_FALSE(OpenFile(path, flags)) << path;
        }
    }
    dir.Write("plain", "x");
    const FileDescriptor plain = OpenFile((dir / "plain").string(), O_RDONLY);
    ASSERT_TRUE(plain);
    // The returned descriptor has O_NONBLOCK cleared and close-on-exec set.
    EXPECT_EQ(::fcntl(plain.Get(), F_GETFL) & O_NONBLOCK, 0) << "reads block again";
    EXPECT_NE(::fcntl(plain.Get(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(ReplaceFile, NewFilesTakeTheUmaskAndReplacedFilesKeepTheirMode) {
    test::TempDir dir;
    RecordingOutput output;
    Session session(output);
    session.settings.ProgramDir = dir.Prefix();
    for (const mode_t mask : {mode_t{027}, mode_t{002}}) {
        SCOPED_TRACE(mask);
        const ScopedUmask umask(mask);
        // For example, mask 027 gives 0640 and mask 002 gives 0664.
        const mode_t fresh = 0666 & ~mask;
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directory(dir.Path());

        EXPECT_EQ(ReplaceFileContents((dir / "whole").string(), "a"), ReplaceVerdict::Replaced);
        EXPECT_EQ(ReplaceFileEntryContents((dir / "entry").string(), "a"),
                  ReplaceVerdict::Replaced);
        EXPECT_EQ(CreateFileContents((dir / "created").string(), "a"), ReplaceVerdict::Replaced);
        // PartFile resolves its name against session.settings.ProgramDir, which points at the
        // temporary directory.
        PartFile part(session, "data.dat");
        part.File().Write("a");
        part.Commit();
        ASSERT_TRUE(WriteAll(OpenFile((dir / "opened").string(), O_WRONLY | O_CREAT).Get(), "a"));
        for (const char* name : {"whole", "entry", "created", "data.dat", "opened"}) {
            EXPECT_EQ(ModeOf(dir / name), fresh) << name;
            EXPECT_EQ(dir.Read(name), "a") << name;
            ::chmod((dir / name).c_str(), 0604);
        }

        EXPECT_EQ(ReplaceFileContents((dir / "whole").string(), "b"), ReplaceVerdict::Replaced);
        EXPECT_EQ(ReplaceFileEntryContents((dir / "entry").string(), "b"),
                  ReplaceVerdict::Replaced);
        // CreateFileContents will not overwrite an existing file: it reports NotRenamed and the
        // old content stays.
        EXPECT_EQ(CreateFileContents((dir / "created").string(), "b"), ReplaceVerdict::NotRenamed);
        PartFile again(session, "DATA.DAT");  // found ignoring case, replaced under its name
        again.File().Write("b");
        again.Commit();
        for (const char* name : {"whole", "entry", "data.dat"}) {
            EXPECT_EQ(ModeOf(dir / name), 0604u) << name;
            EXPECT_EQ(dir.Read(name), "b") << name;
        }
        EXPECT_EQ(dir.Read("created"), "a") << "an existing file is kept";
        std::vector<std::string> names;
        ListDirectory(dir.Path().string(), names);
        // Five names means the five files and nothing else.
        EXPECT_EQ(names.size(), 5u) << "no temporary file is left";
    }
}

}  // namespace
}  // namespace kaskom
