/*
 * Runs child programs for end-to-end tests and watches each child's end through a pidfd, so one
 * poll can wait for the exit, for output and for a deadline together. Spawn is shared: it forks,
 * adds the environment, gives the child /dev/null as input and optionally redirects standard
 * output and error, then execs. RunProcess collects standard error from a pipe until the child has
 * exited and the pipe has closed. SteeredProcess sends standard error to a file that Wait reads
 * back after the end. BackgroundProcess reads standard output line by line and on destruction
 * sends SIGTERM, then SIGKILL after 3 seconds.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace kaskom::test {
namespace {

using Clock = std::chrono::steady_clock;

// pidfd_open is called through syscall; the descriptor polls readable once the process has ended.
int OpenPidFd(pid_t pid) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) throw std::runtime_error("pidfd_open failed");
    return fd;
}

// A passed deadline gives 0 rather than a negative count, because poll treats a negative time-out
// as waiting forever.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

/// Forks and execs `argv` with stdout and stderr going to the given descriptors.
pid_t Spawn(const std::vector<std::string>& argv, const Environment& environment, int out,
            int err) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // setenv runs only in the child, so the test process's own environment stays as it was.
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        // A negative descriptor leaves that stream inherited from the test process.
        if (out >= 0) ::dup2(out, 1);
        if (err >= 0) ::dup2(err, 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const Environment& environment,
                         std::chrono::milliseconds deadline) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const auto start = Clock::now();
    const auto end = start + deadline;
    const pid_t pid = Spawn(argv, environment, -1, pipeFds[1]);
    ::close(pipeFds[1]);
    const int pidFd = OpenPidFd(pid);
    ProcessResult result;
    bool exited = false;
    bool outputOpen = true;
    // Both conditions are needed: a child can exit while its last output still sits in the pipe,
    // and the pipe can close before the exit is seen. Once the pipe has closed, poll watches only
    // the pidfd.
    while (!exited || outputOpen) {
        pollfd fds[2] = {{pidFd, POLLIN, 0}, {pipeFds[0], POLLIN, 0}};
        const int ready = ::poll(fds, outputOpen ? 2 : 1, MillisecondsLeft(end));
        // Only a time-out kills the child; if its exit had not been seen, exitCode stays -1.
        if (ready == 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (fds[0].revents & POLLIN) exited = true;
        // POLLHUP is included so that a closed pipe is read once more, returns 0 and clears
        // outputOpen.
        if (outputOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buffer[4096];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0) {
                result.errorOutput.append(buffer, static_cast<std::size_t>(n));
            } else {
                outputOpen = false;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Measured from before the fork, so elapsed includes the child's start-up.
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    result.exitCode = exited ? ExitCodeOf(status) : -1;
    ::close(pidFd);
    ::close(pipeFds[0]);
    return result;
}

SteeredProcess::SteeredProcess(const std::vector<std::string>& argv, const Environment& environment,
                               const std::string& errorFile)
    : errorFile_(errorFile) {
    // The file is truncated at every start, so Wait reads only this run's standard error.
    const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = Spawn(argv, environment, -1, err);
    // If the file could not be opened, err is -1 and the child keeps the test's own standard
    // error.
    if (err >= 0) ::close(err);
    pidFd_ = OpenPidFd(pid_);
}

SteeredProcess::~SteeredProcess() {
    // pid_ is -1 once Wait has reaped the child, so only a child not yet waited for is killed
    // here.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    ::close(pidFd_);
}

void SteeredProcess::Signal(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
}

ProcessResult SteeredProcess::Wait(std::chrono::milliseconds deadline, int* signalled) {
    ProcessResult result;
    const auto start = Clock::now();
    pollfd entry{pidFd_, POLLIN, 0};
    // On a time-out the default result (exit code -1, elapsed 0) is returned, signalled is not
    // set, and the child stays running for the destructor to kill.
    if (pid_ <= 0 || ::poll(&entry, 1, static_cast<int>(deadline.count())) <= 0) return result;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Marks the child as reaped, so Signal and the destructor no longer touch a pid that may be
    // reused.
    pid_ = -1;
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    result.exitCode = ExitCodeOf(status);
    if (signalled != nullptr) *signalled = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // The child has ended, so the file holds all it wrote to standard error.
    const int err = ::open(errorFile_.c_str(), O_RDONLY | O_CLOEXEC);
    if (err >= 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(err, buffer, sizeof buffer)) > 0;) {
            result.errorOutput.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(err);
    }
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::string& errorFile) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = Spawn(argv, {}, pipeFds[1], err);
    ::close(pipeFds[1]);
    if (err >= 0) ::close(err);
    output_ = pipeFds[0];
    pidFd_ = OpenPidFd(pid_);
}

BackgroundProcess::~BackgroundProcess() {
    ::kill(pid_, SIGTERM);
    pollfd entry{pidFd_, POLLIN, 0};
    // The child has 3000 ms to end on SIGTERM before SIGKILL.
    if (::poll(&entry, 1, 3000) == 0) ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(pidFd_);
    ::close(output_);
}

std::optional<std::string> BackgroundProcess::ReadLine(std::chrono::milliseconds wait) {
    const auto end = Clock::now() + wait;
    for (;;) {
        // pending_ keeps what followed the last returned line, so one read that brought several
        // lines serves later calls without reading again; only '\n' is removed, so a preceding CR
        // stays in the line.
        if (const std::size_t eol = pending_.find('\n'); eol != std::string::npos) {
            std::string line = pending_.substr(0, eol);
            pending_.erase(0, eol + 1);
            return line;
        }
        pollfd entry{output_, POLLIN, 0};
        // The time left is counted from the start of the call, so wait bounds the whole call, not
        // each read.
        if (::poll(&entry, 1, MillisecondsLeft(end)) <= 0) return std::nullopt;
        char buffer[1024];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        // End of file or a read error returns nothing, while any partial line stays in pending_.
        if (n <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace kaskom::test
