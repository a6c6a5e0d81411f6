// Child processes for end-to-end tests: the kaskom program and the register simulator.
//
// RunProcess starts a program, waits for it with a deadline (a process that outlives it is
// killed and reported with exit code -1) and returns its exit code, standard error and the
// time it took. BackgroundProcess keeps a program running for the length of a test, lets the
// test read its standard output line by line with a deadline, and ends it on destruction.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kaskom::test {

using Environment = std::vector<std::pair<std::string, std::string>>;

struct ProcessResult {
    int exitCode = -1;  ///< -1: killed at the deadline or ended by a signal
    std::string errorOutput;
    std::chrono::milliseconds elapsed{0};
};

/// Runs `argv` (argv[0] is the program path) with `environment` added to ours.
ProcessResult RunProcess(const std::vector<std::string>& argv, const Environment& environment,
                         std::chrono::milliseconds deadline);

/// A program that a test steers while it runs (signals) and then waits for.
class SteeredProcess {
  public:
    /// Starts `argv` with `environment` added to ours; standard error goes to `errorFile`.
    SteeredProcess(const std::vector<std::string>& argv, const Environment& environment,
                   const std::string& errorFile);
    /// Kills a process that is still running.
    ~SteeredProcess();
    SteeredProcess(const SteeredProcess&) = delete;
    SteeredProcess& operator=(const SteeredProcess&) = delete;

    void Signal(int signal) const;
    /// Waits at most `deadline` for the end; the exit code (-1: killed at the deadline),
    /// `signalled` the signal that ended it (0 when it exited), the time since this call.
    ProcessResult Wait(std::chrono::milliseconds deadline, int* signalled = nullptr);

  private:
    pid_t pid_ = -1;
    int pidFd_ = -1;
    std::string errorFile_;
};

class BackgroundProcess {
  public:
    /// Starts `argv`; its standard error goes to `errorFile`.
    BackgroundProcess(const std::vector<std::string>& argv, const std::string& errorFile);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    /// The next line of standard output (without its line end), or nothing when none came
    /// within `wait`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds wait);

  private:
    pid_t pid_ = -1;
    int pidFd_ = -1;
    int output_ = -1;
    std::string pending_;
};

}  // namespace kaskom::test
