// LineWait: the fixed pauses of the serial link (DTR settling, the modem's guard times).
//
// The port and the modem wait through a LineWait so that tests can run the carrier wait and
// the hang-up sequence on a virtual clock. Programs use SleepingWait, which blocks the
// calling thread for exactly the given time.
#pragma once

#include <chrono>
#include <functional>

namespace kaskom {

using LineWait = std::function<void(std::chrono::milliseconds)>;

/// Blocks the calling thread for `duration`.
void SleepFor(std::chrono::milliseconds duration);

/// A LineWait that sleeps.
inline LineWait SleepingWait() {
    return &SleepFor;
}

}  // namespace kaskom
