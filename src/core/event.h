// ManualResetEvent: a flag that threads can wait for, with a deadline.
//
// Set() wakes every waiter and stays set until Reset(). Waits block on the exact deadline;
// there is no polling.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kaskom {

class ManualResetEvent {
public:
    void Set();
    void Reset();
    bool IsSet() const;
    void Wait();
    /// Returns true when the event was set within `timeout`.
    bool WaitFor(std::chrono::milliseconds timeout);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

}  // namespace kaskom
