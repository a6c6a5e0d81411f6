#include "core/program_dir_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "core/stop_request.h"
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

TEST(ProgramDirLock, StoppableWaitTakesTheLockWhenTheHolderEndsOrStopsAtOnce) {
    test::TempDir dir;
    StopRequest stop;
    std::optional<ProgramDirLock> first(std::in_place, dir.Prefix());
    auto second = std::async(std::launch::async,
                             [&] { return ProgramDirLock(dir.Prefix(), {}, &stop).Held(); });
    EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout);
    first.reset();  // the holder's close wakes the waiter
    ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(second.get());

    // A stop ends the wait without the lock, whatever its cause.
    for (const StopCause cause : {StopCause::Quiet, StopCause::Interrupt}) {
        first.emplace(dir.Prefix());
        auto waiting = std::async(std::launch::async, [&] {
            try {
                ProgramDirLock lock(dir.Prefix(), {}, &stop);
                return std::string("locked");
            } catch (const JobStopped&) {
                return std::string("stopped");
            }
        });
        EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
        const auto start = std::chrono::steady_clock::now();
        stop.Request(cause);
        ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
        EXPECT_EQ(waiting.get(), "stopped");
        stop.Clear();
        first.reset();
    }
}

TEST(ProgramDirLock, DirectoryWithoutRoomForTheLockGoesOnUnlocked) {
    EXPECT_FALSE(ProgramDirLock("/nonexistent-kaskom-dir/").Held());
}

}  // namespace
}  // namespace kaskom
