// SignalWatcher: SIGINT, SIGTERM and SIGHUP stop the run instead of killing it.
//
// While a watcher lives, the first of these signals is handed to `onSignal` on the
// watcher's own thread (never inside the signal handler), which stops the job (the job's
// error end then writes the log line and the status files and ends the process with
// 128 + the signal). A second signal ends the process at once, with 128 + its number.
//
//   SignalWatcher signals([&](int signal) { stop.Request(StopCause::Interrupt, signal); });
//
// A signal the process inherited as ignored (nohup, a shell's background job) is left
// ignored. One watcher at a time; the destructor puts the previous handlers back.
#pragma once

#include <csignal>
#include <functional>
#include <thread>

namespace kaskom {

class SignalWatcher {
  public:
    explicit SignalWatcher(std::function<void(int signal)> onSignal);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

  private:
    void Watch();

    std::function<void(int)> onSignal_;
    int pipe_[2] = {-1, -1};
    int shutdown_ = -1;
    struct sigaction previous_[3] = {};
    bool installed_[3] = {};  ///< false where the signal was inherited as ignored
    std::thread thread_;
};

}  // namespace kaskom
