// ProcessExit: the one way the process ends.
//
// Whatever decides that the run is over (a worker after its last command, the error end,
// a single-action mode) calls Request(code). The first request wins; the entry point waits
// for it and returns the code from main. Tests give a Session its own ProcessExit and read
// the code without the test binary ending.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

namespace kaskom {

class ProcessExit {
public:
    /// Records the exit code (only the first request counts) and wakes Wait().
    void Request(int code);
    /// The requested code, if any.
    std::optional<int> Code() const;
    /// Blocks until a code was requested and returns it.
    int Wait();

private:
    mutable std::mutex mutex_;
    std::condition_variable requested_;
    std::optional<int> code_;
};

}  // namespace kaskom
