/*
 * Waits with ppoll on one descriptor and the stop descriptor together, and reports whichever comes
 * first: readiness, a stop, the deadline or a failure.
 */
#include "serial/wait_ready.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

namespace kaskom {

WaitOutcome WaitReady(int fd, short events, int stopFd,
                      std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // The remaining time is recomputed on each pass, so EINTR retries never stretch the
        // deadline. A deadline already past polls once with a zero timeout.
        const auto now = std::chrono::steady_clock::now();
        const auto left =
            deadline > now ? deadline - now : std::chrono::steady_clock::duration::zero();
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(left);
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left - secs);
        const timespec timeout{static_cast<time_t>(secs.count()), static_cast<long>(nanos.count())};
        pollfd entries[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        const int ready = ::ppoll(entries, 2, &timeout, nullptr);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return WaitOutcome::Failed;
        }
        // The stop is checked before readiness, so it wins when both are signalled in the same
        // poll.
        if (entries[1].revents != 0) return WaitOutcome::Stopped;
        if (ready == 0) return WaitOutcome::TimedOut;
        return WaitOutcome::Ready;
    }
}

}  // namespace kaskom
