#include "core/program_dir_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "support/temp_dir.h"

namespace kaskom {
namespace {

using namespace std::chrono_literals;

TEST(ProgramDirLock, SecondRunWaitsUntilTheFirstEnds) {
    test::TempDir dir;
    std::optional<ProgramDirLock> first(std::in_place, dir.Prefix());
    ASSERT_TRUE(first->Held());
    EXPECT_TRUE(dir.Exists(kProgramDirLockName));

    std::atomic<bool> toldToWait{false};
    auto second = std::async(std::launch::async, [&] {
        return ProgramDirLock(dir.Prefix(), [&] { toldToWait = true; }).Held();
    });
    EXPECT_EQ(second.wait_for(300ms), std::future_status::timeout);
    EXPECT_TRUE(toldToWait);
    first.reset();
    ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(second.get());

    bool waited = false;  // free again: no wait, no message
    EXPECT_TRUE(ProgramDirLock(dir.Prefix(), [&] { waited = true; }).Held());
    EXPECT_FALSE(waited);
}

TEST(ProgramDirLock, DirectoryWithoutRoomForTheLockGoesOnUnlocked) {
    EXPECT_FALSE(ProgramDirLock("/nonexistent-kaskom-dir/").Held());
}

}  // namespace
}  // namespace kaskom
