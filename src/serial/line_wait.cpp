#include "serial/line_wait.h"

#include <thread>

namespace kaskom {

void SleepFor(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

}  // namespace kaskom
