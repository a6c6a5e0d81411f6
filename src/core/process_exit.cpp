/*
 * Request stores only the first code under the mutex and wakes waiters; Wait checks the stored
 * code, so a request made before Wait is not missed.
 */
#include "core/process_exit.h"

namespace kaskom {

void ProcessExit::Request(int code) {
    {
        std::lock_guard lock(mutex_);
        if (code_) return;
        code_ = code;
    }
    requested_.notify_all();
}

std::optional<int> ProcessExit::Code() const {
    std::lock_guard lock(mutex_);
    return code_;
}

int ProcessExit::Wait() {
    std::unique_lock lock(mutex_);
    requested_.wait(lock, [this] { return code_.has_value(); });
    return *code_;
}

}  // namespace kaskom
