#include "core/job_runner.h"

#include <system_error>

namespace kaskom {

bool JobRunner::Start(std::function<void()> body) {
    if (running_) return false;
    Join();
    stop_.Clear();
    finished_.Reset();
    lastStopped_ = false;
    running_ = true;
    try {
        worker_ = std::thread([this, body = std::move(body)]() mutable {
            workerId_ = std::this_thread::get_id();
            try {
                body();
            } catch (const JobStopped&) {
                // Stopped quietly: whoever stopped the job reports its outcome.
                lastStopped_ = true;
            }
            // What the job captured goes before anyone learns that it ended: a thread that
            // sees the end may free what those captures still refer to.
            body = nullptr;
            running_ = false;
            finished_.Set();
        });
    } catch (const std::system_error&) {
        running_ = false;
        finished_.Set();
        throw;
    }
    return true;
}

bool JobRunner::OnWorker() const {
    return workerId_.load() == std::this_thread::get_id();
}

bool JobRunner::WaitFor(std::chrono::milliseconds timeout) {
    if (!worker_.joinable()) return true;
    return finished_.WaitFor(timeout);
}

void JobRunner::WaitIdle() {
    if (running_) finished_.Wait();
}

void JobRunner::Join() {
    if (worker_.joinable() && !OnWorker()) {
        worker_.join();
        workerId_ = std::thread::id();
    }
}

void JobRunner::StopAndJoin(StopCause cause, int signal) {
    if (OnWorker()) return;
    if (running_) stop_.Request(cause, signal);
    Join();
}

}  // namespace kaskom
