// LineWait: the fixed pauses of the serial link (DTR settling, the modem's guard times).
//
// The port and the modem wait through a LineWait so that tests can run the carrier wait and
// the hang-up sequence on a virtual clock. Programs use StoppableWait, which blocks the
// calling thread for exactly the given time unless the job is stopped meanwhile.
#pragma once

#include <chrono>
#include <functional>

namespace kaskom {

class StopRequest;

using LineWait = std::function<void(std::chrono::milliseconds)>;

/// Blocks the calling thread for `duration`.
void SleepFor(std::chrono::milliseconds duration);

/// A LineWait that sleeps.
inline LineWait SleepingWait() {
    return &SleepFor;
}

/// A LineWait that sleeps, and raises as soon as `stop` is requested (core/stop_request.h).
LineWait StoppableWait(const StopRequest& stop);

}  // namespace kaskom
