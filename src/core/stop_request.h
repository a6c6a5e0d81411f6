// StopRequest: how a running job is told to stop, wherever it waits.
//
// A job waits on its port, a socket, the directory lock or a pause. Each of those waits
// polls Fd() beside its own descriptor (or uses Pause / WaitReady below); when the stop is
// requested the fd turns readable and the wait calls Raise(), which unwinds the job:
//
//   pollfd fds[2] = {{portFd, POLLIN, 0}, {stop.Fd(), POLLIN, 0}};
//   ppoll(fds, 2, &left, nullptr);
//   if (fds[1].revents) stop.Raise();
//
// Two kinds of stop:
// - Quiet: the job leaves without a word (a built-in transfer's time-out, an error end on
//   another thread). Raise() throws JobStopped, which the job runner's top swallows; the
//   one who stopped the job reports the outcome.
// - Interrupt: a signal (SIGINT, SIGTERM, SIGHUP) or the window's "Zrušit". Raise() raises
//   ErrorCode 67 ("Beh programu prerusen"), place = the signal number (kCancelPlace for
//   "Zrušit"), so that the job's own error end writes the log line and the status files. An
//   interrupt by a signal stays set for the rest of the process: whatever waits next stops.
//
// A wait that is not on a descriptor (a condition variable: the window's hand-back) waits
// with Token(), a std::stop_token that is stopped together with Fd():
//
//   std::condition_variable_any answered;
//   answered.wait(lock, stop.Token(), [&] { return done; });
//   stop.RaiseIfRequested();
//
// Thread-safe; Fd() stays valid for the object's life.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace kaskom {

/// ErrorCode of a run that was interrupted (a signal or "Zrušit").
inline constexpr std::uint32_t kErrInterrupted = 67;
/// Place of ErrorCode 67 when the window's "Zrušit" stopped the job.
inline constexpr std::uint32_t kCancelPlace = 100;

enum class StopCause { None, Quiet, Interrupt };

/// Thrown by a wait whose job was stopped quietly. Deliberately no std::exception, so that
/// nothing but the job runner's top takes it for a failure.
struct JobStopped {};

class StopRequest {
  public:
    using Clock = std::chrono::steady_clock;

    StopRequest();
    ~StopRequest();
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    /// Asks the job to stop. An interrupt outranks a quiet stop; `signal` is the signal's
    /// number, 0 for the window's "Zrušit".
    void Request(StopCause cause, int signal = 0) noexcept;
    bool Requested() const;
    StopCause Cause() const;
    /// The signal of an interrupt; 0 for "Zrušit" or when none.
    int Signal() const;
    /// Readable while a stop is requested.
    int Fd() const { return fd_; }
    /// Stopped while a stop is requested; a token taken before a Clear stays stopped, so
    /// take it for each wait.
    std::stop_token Token() const;
    /// Forgets a quiet stop or a "Zrušit" once its job has left (before the next job); an
    /// interrupt by a signal stays.
    void Clear() noexcept;
    /// Forgets a quiet stop only (a time-out whose job has left); any interrupt stays.
    void ClearQuiet() noexcept;

    /// Unwinds the job: JobStopped for a quiet stop, ErrorCode 67 for an interrupt.
    [[noreturn]] void Raise() const;
    void RaiseIfRequested() const {
        if (Requested()) Raise();
    }
    /// Blocks for `duration`, or raises as soon as a stop is requested.
    void Pause(std::chrono::milliseconds duration) const;
    /// Waits until `fd` is ready for `events` or the deadline passes; returns the revents,
    /// 0 on time-out. Raises as soon as a stop is requested.
    short WaitReady(int fd, short events, Clock::time_point deadline) const;

  private:
    mutable std::mutex mutex_;
    int fd_ = -1;
    std::stop_source source_;  ///< stopped with fd_; a fresh one after each Clear
    StopCause cause_ = StopCause::None;
    int signal_ = 0;
};

}  // namespace kaskom
