/*
 * Implements the two LineWait sources: a plain thread sleep, and a pause handed to a StopRequest.
 */
#include "serial/line_wait.h"

#include <thread>

#include "core/stop_request.h"

namespace kaskom {

void SleepFor(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

}  // namespace kaskom

namespace kaskom {

LineWait StoppableWait(const StopRequest& stop) {
    // The lambda holds `stop` by reference, so the StopRequest must outlive every copy of the
    // returned LineWait.
    return [&stop](std::chrono::milliseconds duration) { stop.Pause(duration); };
}

}  // namespace kaskom
