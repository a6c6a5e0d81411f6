#include "core/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace kaskom
