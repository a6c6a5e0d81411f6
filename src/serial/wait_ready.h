// WaitReady: one wait of the link on a descriptor, its deadline and the job's stop request.
//
// Every wait of a network port blocks in one poll on the socket (or a lookup's eventfd) and,
// when there is one, the stop descriptor of the job: whichever comes first ends it, and
// the deadline is exact (no sleep-and-retry). Nothing here raises.
#pragma once

#include <chrono>

namespace kaskom {

enum class WaitOutcome {
    Ready,     ///< `fd` has one of the events (or an error or hang-up to report)
    TimedOut,  ///< the deadline passed first
    Stopped,   ///< the stop descriptor became readable
    Failed,    ///< poll failed (errno)
};

/// Waits until `fd` (-1: none, only the stop or the deadline end the wait) is ready for
/// `events`, `stopFd` (-1: none) is readable or `deadline` passes.
WaitOutcome WaitReady(int fd, short events, int stopFd,
                      std::chrono::steady_clock::time_point deadline);

}  // namespace kaskom
