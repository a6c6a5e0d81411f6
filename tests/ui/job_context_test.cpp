// The one hand-back from a job to the GUI thread: the work runs on the GUI thread and its
// result comes back; a stop ends the job's wait at once (and cancels a dialog the work
// opened); a closed context runs nothing. Under ThreadSanitizer these run without a report.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/stop_request.h"
#include "ui/job_context.h"

namespace kaskom::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

/// How a job's call ended.
enum class Ended { Running, Answered, Stopped, Interrupted };

TEST(JobContextTest, TwoThousandHandBacksRunOnTheGuiThreadAndBringTheirResults) {
    StopRequest stop;
    JobContext jobs;
    jobs.Observe(&stop);
    constexpr int kCalls = 2000;
    std::atomic<int> wrong = 0;
    std::atomic<bool> done = false;
    QEventLoop loop;        // turns until the job posts its end
    std::vector<int> seen;  // written by the work on the GUI thread, read by the job
    std::thread job([&] {
        for (int i = 0; i < kCalls; ++i) {
            const int result = jobs.Call<int>(
                [&seen, i] {
                    if (QThread::currentThread() != qApp->thread()) return -1;
                    seen.push_back(i);
                    return i * 3;
                },
                -2);
            if (result != i * 3 || seen.back() != i) ++wrong;
        }
        done = true;
        jobs.Post([&loop] { loop.quit(); });
    });
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);  // a hang fails instead
    loop.exec();
    EXPECT_TRUE(done);
    job.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCalls));
}

TEST(JobContextTest, AStoppedJobLeavesItsWaitAtOnceAndTheWorkNeverRuns) {
    // The GUI thread does not turn while the job waits: only the stop can end the wait.
    constexpr int kRounds = 20;
    std::vector<Clock::duration> took;
    for (int round = 0; round < kRounds; ++round) {
        StopRequest stop;
        JobContext jobs;
        jobs.Observe(&stop);
        std::atomic<bool> waiting = false;
        std::atomic<Ended> ended = Ended::Running;
        auto ran = std::make_shared<std::atomic<bool>>(false);
        Clock::time_point left;
        std::thread job([&] {
            waiting = true;
            try {
                jobs.Call<int>(
                    [ran] {
                        *ran = true;
                        return 1;
                    },
                    0);
                ended = Ended::Answered;
            } catch (const JobStopped&) {
                left = Clock::now();
                ended = Ended::Stopped;
            }
        });
        while (!waiting) std::this_thread::yield();
        const Clock::time_point requested = Clock::now();
        stop.Request(StopCause::Quiet);
        job.join();
        ASSERT_EQ(ended, Ended::Stopped);
        took.push_back(std::max(left - requested, Clock::duration::zero()));
        // The work the job left behind does not run when the GUI thread turns again.
        QCoreApplication::processEvents();
        EXPECT_FALSE(*ran);
    }
    std::sort(took.begin(), took.end());
    EXPECT_LT(took[kRounds / 2], 100ms) << "median from the stop to the job's end";
}

TEST(JobContextTest, AStopWhileTheWorkStandsInABoxCancelsTheBoxAndUnwindsTheJob) {
    StopRequest stop;
    JobContext jobs;
    jobs.Observe(&stop);
    std::atomic<Ended> ended = Ended::Running;
    std::uint32_t code = 0;
    std::thread job([&] {
        try {
            jobs.Call<int>(
                [] {
                    QMessageBox box(QMessageBox::Question, "t", "question?",
                                    QMessageBox::Yes | QMessageBox::No);
                    return box.exec();
                },
                0);
            ended = Ended::Answered;
        } catch (const Failure& failure) {
            code = failure.Code();
            ended = Ended::Interrupted;
        }
    });
    // The box runs its own event loop: a timer there sees it and presses "Zrušit".
    bool boxSeen = false;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() == nullptr) return;
        boxSeen = true;
        cancel.stop();
        stop.Request(StopCause::Interrupt, 0);
    });
    cancel.start(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended != Ended::Running; }, 10000));
    job.join();
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(ended, Ended::Interrupted);
    EXPECT_EQ(code, kErrInterrupted);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 10000))
        << "the box stayed open";
}

TEST(JobContextTest, ClosingReleasesAWaitingCallAndLaterCallsRunNothing) {
    JobContext jobs;  // observes no stop: only closing ends the wait
    std::atomic<bool> waiting = false;
    std::optional<int> first;
    std::thread job([&] {
        waiting = true;
        first = jobs.TryCall<int>([] { return 1; });
    });
    while (!waiting) std::this_thread::yield();
    jobs.Close();
    job.join();
    EXPECT_FALSE(first.has_value());
    bool ran = false;
    const auto work = [&ran] {
        ran = true;
        return 5;
    };
    EXPECT_EQ(jobs.Call<int>(work, 7), 7);  // on the GUI thread too
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kaskom::test
