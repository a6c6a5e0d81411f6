/*
 * Tests StopRequest, which ends blocking waits when a stop is requested, and JobRunner, which runs
 * one job at a time on a worker thread and stops it through that StopRequest. Each wait is made on
 * a pipe nobody writes to, so only its deadline or a stop can end it. The stop's cause decides how
 * a wait ends: a quiet stop throws JobStopped, and an interrupt throws a Failure whose place comes
 * from the signal. Clear drops a quiet or signal-less stop but keeps a signal stop for the rest of
 * the process.
 */
#include "core/job_runner.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "core/error.h"
#include "support/failure_of.h"

namespace kaskom {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// A pipe nobody writes to: a wait on it lasts until its deadline or a stop.
struct SilentLine {
    // If pipe fails, both descriptors stay -1 and the test records the failure instead of
    // aborting.
    SilentLine() { EXPECT_EQ(::pipe(fds), 0); }
    ~SilentLine() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

TEST(StopRequest, WaitsEndAtOnceAndRaiseByCause) {
    struct Case {
        StopCause cause;
        int signal;
        // What the waiting thread returns: 0 when JobStopped was thrown, otherwise the place of
        // the Failure.
        std::uint32_t place;  ///< 0: JobStopped
    };
    // The place follows the signal (15 gives 15), and an interrupt with signal 0 gives
    // kCancelPlace.
    for (const Case c : {Case{StopCause::Quiet, 0, 0}, Case{StopCause::Interrupt, 15, 15},
                         Case{StopCause::Interrupt, 0, kCancelPlace}}) {
        SCOPED_TRACE(c.place);
        StopRequest stop;
        SilentLine line;
        auto wait = std::async(std::launch::async, [&]() -> std::uint32_t {
            try {
                stop.WaitReady(line.fds[0], POLLIN, Clock::now() + 10s);
            } catch (const JobStopped&) {
                return 0;
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.Code(), kErrInterrupted);
                return failure.Place();
            }
            // 999 marks a wait that returned normally, which no case expects.
            return 999;
        });
        // Proves the waiter is really blocked before the stop, so the later wake-up comes from
        // Request and not from the 10 s deadline.
        EXPECT_EQ(wait.wait_for(50ms), std::future_status::timeout);
        const auto start = Clock::now();
        stop.Request(c.cause, c.signal);
        ASSERT_EQ(wait.wait_for(5s), std::future_status::ready);
        // The 100 ms bound, set against a 10 s deadline, shows that Request wakes a blocked wait
        // at once.
        EXPECT_LT(Clock::now() - start, 100ms);
        EXPECT_EQ(wait.get(), c.place);
    }
}

TEST(StopRequest, PauseLastsItsTimeWithoutAStop) {
    StopRequest stop;
    const auto start = Clock::now();
    stop.Pause(30ms);
    EXPECT_GE(Clock::now() - start, 30ms);
    SilentLine line;
    // With no stop requested, WaitReady returns 0 at its deadline instead of throwing.
    EXPECT_EQ(stop.WaitReady(line.fds[0], POLLIN, Clock::now() + 20ms), 0);
}

TEST(StopRequest, ASignalOutranksAndOutlivesQuietStopsAndCancel) {
    StopRequest stop;
    stop.Request(StopCause::Quiet);
    stop.Clear();
    EXPECT_FALSE(stop.Requested());
    stop.Request(StopCause::Interrupt, 0);  // "Zrušit" ends with its job
    stop.Clear();
    EXPECT_FALSE(stop.Requested());

    stop.Request(StopCause::Quiet);
    stop.Request(StopCause::Interrupt, 2);
    stop.Request(StopCause::Interrupt, 15);  // the first signal tells the story
    stop.Request(StopCause::Quiet);
    // Clear leaves the signal stop in place, with its cause and the first signal (2, not the later
    // 15).
    stop.Clear();
    EXPECT_EQ(stop.Cause(), StopCause::Interrupt);
    EXPECT_EQ(stop.Signal(), 2);
    // The place raised is the kept signal, 2.
    EXPECT_EQ(test::FailureOf([&] { stop.RaiseIfRequested(); }), (test::Raised{67, 2}));
    pollfd entry{stop.Fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&entry, 1, 0), 1);  // still readable for every other poller
}

TEST(StopRequest, ItsTokenEndsAConditionWaitAndIsFreshAfterAClear) {
    StopRequest stop;
    std::mutex mutex;
    std::condition_variable_any changed;
    auto wait = std::async(std::launch::async, [&] {
        std::unique_lock lock(mutex);
        // The predicate is never true, so only the stop token can end this wait.
        return changed.wait(lock, stop.Token(), [] { return false; });
    });
    EXPECT_EQ(wait.wait_for(50ms), std::future_status::timeout);
    stop.Request(StopCause::Interrupt, 0);
    ASSERT_EQ(wait.wait_for(5s), std::future_status::ready);
    // False is the predicate's value, which shows that the stop ended the wait.
    EXPECT_FALSE(wait.get());
    EXPECT_TRUE(stop.Token().stop_requested());

    stop.Clear();  // "Zrušit" ends with its job: the next job's waits start unstopped
    EXPECT_FALSE(stop.Token().stop_requested());
    stop.Request(StopCause::Interrupt, 15);
    stop.Clear();  // a signal stays for the rest of the process
    EXPECT_TRUE(stop.Token().stop_requested());
}

TEST(JobRunner, OneJobAtATimeStoppedJobLeavesQuietly) {
    JobRunner runner;
    SilentLine line;
    std::atomic<bool> onWorker{false};
    // The job records which thread runs it, then blocks on the silent pipe until a stop arrives.
    ASSERT_TRUE(runner.Start([&] {
        onWorker = runner.OnWorker();
        runner.Stop().WaitReady(line.fds[0], POLLIN, Clock::now() + 10s);
    }));
    EXPECT_TRUE(runner.Running());
    EXPECT_FALSE(runner.OnWorker());
    EXPECT_FALSE(runner.Start([] {}));  // refused while the first runs
    // After 20 ms the job is still blocked, so WaitFor reports false.
    EXPECT_FALSE(runner.WaitFor(20ms));
    const auto start = Clock::now();
    runner.StopAndJoin(StopCause::Quiet);
    EXPECT_LT(Clock::now() - start, 100ms);
    EXPECT_FALSE(runner.Running());
    // The quiet stop made the job's wait throw JobStopped; the runner records this instead of
    // passing it on.
    EXPECT_TRUE(runner.LastJobStopped());
    EXPECT_TRUE(onWorker);

    // Clears the quiet stop left by StopAndJoin before the runner is reused.
    runner.Stop().Clear();
    ASSERT_TRUE(runner.Start([] {}));
    EXPECT_TRUE(runner.WaitFor(5s));
    // WaitFor only reports that the job ended, so Join is still called to collect the worker.
    runner.Join();
    EXPECT_FALSE(runner.LastJobStopped());
}

}  // namespace
}  // namespace kaskom
