/*
 * Signals a job to stop through two things set together under one mutex: an eventfd that turns
 * readable and a std::stop_source that is stopped. Waits poll the eventfd beside their own
 * descriptor and call Raise, which throws JobStopped for a quiet stop or raises ErrorCode 67 for
 * an interrupt. Clear and ClearQuiet drain the eventfd and put in a fresh stop_source so the next
 * job starts unstopped.
 */
#include "core/stop_request.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "core/error.h"

namespace kaskom {
namespace {

// Time left until `deadline` as a ppoll timespec, clamped at zero so that a passed deadline polls
// once without waiting; 1500 ms left gives {1, 500000000}.
timespec Left(StopRequest::Clock::time_point deadline) {
    const auto now = StopRequest::Clock::now();
    const auto left = deadline > now ? deadline - now : StopRequest::Clock::duration::zero();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(left);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left - secs);
    return {static_cast<time_t>(secs.count()), static_cast<long>(nanos.count())};
}

}  // namespace

StopRequest::StopRequest() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

StopRequest::~StopRequest() {
    ::close(fd_);
}

void StopRequest::Request(StopCause cause, int signal) noexcept {
    if (cause == StopCause::None) return;
    std::stop_source source;
    {
        std::lock_guard lock(mutex_);
        if (cause_ == StopCause::Interrupt) return;  // the first interrupt tells the story
        // Only the first cause writes to the eventfd, so its counter is at most 1 and the single
        // read in Clear empties it; an interrupt after a quiet stop only changes the cause.
        const bool wasSet = cause_ != StopCause::None;
        cause_ = cause;
        if (cause == StopCause::Interrupt) signal_ = signal;
        if (wasSet) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
        // The copy shares the stop state of source_, so stopping it stops every token already
        // taken from source_.
        source = source_;
    }
    // Outside the lock: the token's callbacks wake condition variables, whose waiters may
    // ask this request at once.
    source.request_stop();
}

std::stop_token StopRequest::Token() const {
    std::lock_guard lock(mutex_);
    return source_.get_token();
}

bool StopRequest::Requested() const {
    std::lock_guard lock(mutex_);
    return cause_ != StopCause::None;
}

StopCause StopRequest::Cause() const {
    std::lock_guard lock(mutex_);
    return cause_;
}

int StopRequest::Signal() const {
    std::lock_guard lock(mutex_);
    return signal_;
}

void StopRequest::Clear() noexcept {
    std::lock_guard lock(mutex_);
    // The window's cancel is an interrupt with signal 0 and is forgotten here; an interrupt by a
    // signal is kept.
    if (cause_ == StopCause::None || (cause_ == StopCause::Interrupt && signal_ != 0)) return;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
    cause_ = StopCause::None;
    source_ = std::stop_source();
}

void StopRequest::ClearQuiet() noexcept {
    std::lock_guard lock(mutex_);
    if (cause_ != StopCause::Quiet) return;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
    cause_ = StopCause::None;
    source_ = std::stop_source();
}

void StopRequest::Raise() const {
    std::unique_lock lock(mutex_);
    const StopCause cause = cause_;
    const int signal = signal_;
    lock.unlock();
    if (cause != StopCause::Interrupt) throw JobStopped{};
    errno = EINTR;
    // The place is the signal number (SIGINT gives 2), or kCancelPlace, 100, for the window's
    // cancel.
    RaiseError(kErrInterrupted, signal != 0 ? static_cast<std::uint32_t>(signal) : kCancelPlace);
}

void StopRequest::Pause(std::chrono::milliseconds duration) const {
    const Clock::time_point deadline = Clock::now() + duration;
    for (;;) {
        const timespec left = Left(deadline);
        pollfd entry{fd_, POLLIN, 0};
        const int ready = ::ppoll(&entry, 1, &left, nullptr);
        if (ready > 0) Raise();
        // When a signal interrupts ppoll the loop polls again with the time recomputed from the
        // fixed deadline, so the pause never grows; any other failure ends the pause early.
        if (ready == 0 || errno != EINTR) return;
    }
}

short StopRequest::WaitReady(int fd, short events, Clock::time_point deadline) const {
    for (;;) {
        const timespec left = Left(deadline);
        pollfd entries[2] = {{fd, events, 0}, {fd_, POLLIN, 0}};
        const int ready = ::ppoll(entries, 2, &left, nullptr);
        if (ready > 0) {
            // A stop outranks readiness: when both descriptors are ready, Raise runs and the
            // revents of `fd` are never returned.
            if (entries[1].revents != 0) Raise();
            return entries[0].revents;
        }
        if (ready == 0) return 0;
        // A ppoll failure other than EINTR is reported as POLLERR, as if `fd` itself had failed.
        if (errno != EINTR) return POLLERR;
    }
}

}  // namespace kaskom
