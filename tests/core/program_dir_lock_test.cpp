#include "core/program_dir_lock.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"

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

// A run that cannot open the lock never goes on unlocked: it fails naming the file and
// the owner of what stands in the way.
TEST(ProgramDirLock, LockFileThatCannotBeOpenedEndsTheRunNamingFileAndOwner) {
    try {
        ProgramDirLock lock("/nonexistent-kaskom-dir/");
        FAIL() << "locked";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Code(), 30u);
        EXPECT_EQ(failure.Place(), kProgramDirLockPlace);
        EXPECT_TRUE(IsProgramDirLockFailure(failure.Code(), failure.Place()));
        EXPECT_EQ(failure.Subject(), "/nonexistent-kaskom-dir/kaskom.lock (owner unknown)");
        EXPECT_NE(failure.Advice().find("kaskom(1)"), std::string::npos);
    }
    test::TempDir dir;
    std::filesystem::create_directory(dir / kProgramDirLockName);  // no file to lock
    try {
        ProgramDirLock lock(dir.Prefix());
        FAIL() << "locked";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Subject(), dir.Prefix() + "kaskom.lock (owner root)");
    }
}

// Every user of the directory can open a lock file another user made, whatever that user's
// umask: flock works on a descriptor opened for reading.
TEST(ProgramDirLock, NewLockFileIsReadableByEveryone) {
    test::TempDir dir;
    const mode_t saved = ::umask(077);
    { const ProgramDirLock lock(dir.Prefix()); }
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat((dir / kProgramDirLockName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

/// Takes every free descriptor below a lowered limit (restored afterwards) but `spare`.
class FewDescriptors {
  public:
    explicit FewDescriptors(int spare) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = 256;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) taken_.push_back(fd);
        for (int i = 0; i < spare && !taken_.empty(); ++i) {
            ::close(taken_.back());
            taken_.pop_back();
        }
    }
    ~FewDescriptors() {
        for (const int fd : taken_) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    FewDescriptors(const FewDescriptors&) = delete;
    FewDescriptors& operator=(const FewDescriptors&) = delete;

  private:
    rlimit saved_{};
    std::vector<int> taken_;
};

// Without an inotify watch (here: no descriptor left for it) the wait still takes the lock
// when the holder lets go and still ends at once at a stop: never a blocking flock, which a
// signal handled with SA_RESTART would not end.
TEST(ProgramDirLock, WaitWithoutInotifyTakesTheLockAndObservesTheStop) {
    test::TempDir dir;
    StopRequest stop;
    std::optional<ProgramDirLock> first(std::in_place, dir.Prefix());
    for (const bool stopIt : {false, true}) {
        std::promise<std::string> outcome;
        std::promise<void> go;
        std::promise<void> waiting;
        // The thread starts before the descriptors run out (its start may need some).
        std::thread waiter([&] {
            go.get_future().wait();
            try {
                const ProgramDirLock lock(
                    dir.Prefix(), [&] { waiting.set_value(); }, &stop);
                outcome.set_value(lock.Held() ? "locked" : "unlocked");
            } catch (const JobStopped&) {
                outcome.set_value("stopped");
            } catch (const Failure& failure) {
                outcome.set_value(failure.what());
            }
        });
        auto result = outcome.get_future();
        {
            const FewDescriptors few(1);  // the lock file's own descriptor, nothing more
            go.set_value();
            EXPECT_EQ(waiting.get_future().wait_for(5s), std::future_status::ready);
            EXPECT_EQ(result.wait_for(300ms), std::future_status::timeout);
            if (stopIt) {
                stop.Request(StopCause::Interrupt, 15);
            } else {
                first.reset();
            }
            EXPECT_EQ(result.wait_for(5s), std::future_status::ready);
        }
        waiter.join();
        EXPECT_EQ(result.get(), stopIt ? "stopped" : "locked");
        if (!stopIt) first.emplace(dir.Prefix());
    }
}

}  // namespace
}  // namespace kaskom
