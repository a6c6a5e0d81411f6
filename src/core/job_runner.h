// JobRunner: the one thread a job runs on, and the request that stops it.
//
// A job (a command file's transfer, a single action, a utility with its built-in transfers)
// runs on the runner's worker thread. Its waits observe Stop() (core/stop_request.h): the
// port, the socket and the pauses poll its descriptor, and the window's hand-back to the GUI
// thread (ui/job_context.h) waits on its token, so that a stop ends them at once. Whoever
// stopped the job then waits for it to leave before touching what the job uses:
//
//   runner.Start([&] { ... the job ... });   // JobStopped thrown inside ends it quietly
//   if (!runner.WaitFor(timeout)) runner.StopAndJoin(StopCause::Quiet);
//
// In the window the GUI thread starts jobs and requests stops but never waits for one: it
// learns of a job's end from a queued notice. One job at a time: Start refuses while one
// runs. The destructor waits for the job.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/event.h"
#include "core/stop_request.h"

namespace kaskom {

class JobRunner {
  public:
    JobRunner() = default;
    ~JobRunner() { Join(); }
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    StopRequest& Stop() { return stop_; }
    const StopRequest& Stop() const { return stop_; }

    /// Runs `body` on the worker thread; false, running nothing, while a job runs. The job
    /// starts without the stop of an earlier one (a signal's interrupt stays). A JobStopped
    /// that leaves `body` ends the job quietly; the body catches the rest.
    /// Raises std::system_error when no thread can be started.
    bool Start(std::function<void()> body);
    /// True from Start until the body has left.
    bool Running() const { return running_; }
    /// True when the last job left through a quiet stop (JobStopped), not by itself.
    bool LastJobStopped() const { return lastStopped_; }
    /// True on the worker thread itself.
    bool OnWorker() const;
    /// Waits at most `timeout` for the body to leave; true when it has (or none ran).
    bool WaitFor(std::chrono::milliseconds timeout);
    /// Waits until no job runs, without joining (any thread but the worker: a signal's
    /// watcher waits here for the stopped job).
    void WaitIdle();
    /// Waits for the body to leave and joins the thread; does nothing on the worker itself.
    void Join();
    /// Requests the stop and waits for the job to leave (not on the worker itself).
    void StopAndJoin(StopCause cause, int signal = 0);

  private:
    StopRequest stop_;
    ManualResetEvent finished_;
    std::atomic<bool> running_{false};
    std::atomic<bool> lastStopped_{false};
    /// Set by the worker itself first thing, so that it can tell itself apart at once.
    std::atomic<std::thread::id> workerId_{};
    std::thread worker_;  ///< touched by the controlling thread only
};

}  // namespace kaskom
