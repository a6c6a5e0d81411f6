/*
 * Starts a program in a child process and collects what it writes until it ends or a deadline
 * passes. RunOnPipes gives the child separate pipes for standard output and standard error and
 * /dev/null as input, while RunOnTerminal gives it a 120 by 30 pseudo-terminal. Both children go
 * through ExecChild, which applies the environment changes and execs the program. The parent then
 * reads with Drain and collects the status with Reap, which kills a child still running at the
 * deadline, so a killed or signalled child reports -1.
 */
#include "captured_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace kaskom::test {
namespace {

using Clock = std::chrono::steady_clock;

// Runs only in the forked child; execv does no PATH search, so argv[0] must be a path, and 127 is
// the exit code when execv returns at all.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv,
                            const EnvironmentChanges& environment) {
    for (const auto& [name, value] : environment) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    std::vector<char*> args;
    // execv takes char*, so the strings of argv are cast; they live until execv replaces the
    // process.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

/// Reads every descriptor into its string until all are closed or the deadline passes;
/// false when the deadline passed.
bool Drain(std::vector<std::pair<int, std::string*>> sources, Clock::time_point deadline) {
    // Each source leaves the list once it reports end of input, so the loop ends only when every
    // descriptor has closed.
    while (!sources.empty()) {
        std::vector<pollfd> fds;
        for (const auto& source : sources) fds.push_back({source.first, POLLIN, 0});
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A deadline already passed, a poll time-out and a poll error all end the drain as
        // unfinished.
        if (left.count() <= 0 ||
            ::poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0) {
            return false;
        }
        // Walking backwards keeps the indices of fds and sources matched: erasing entry i shifts
        // only entries already visited.
        for (std::size_t i = fds.size(); i-- > 0;) {
            if (fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sources[i].second->append(buffer, static_cast<std::size_t>(n));
            } else {
                sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));  // EOF or EIO
            }
        }
    }
    return true;
}

// An unfinished child is killed first so waitpid cannot block; a child that ended normally after
// the deadline still reports -1 because finished is false.
int Reap(pid_t pid, bool finished) {
    if (!finished) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return finished && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Captured RunOnPipes(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                    std::chrono::milliseconds deadline) {
    int out[2];
    int err[2];
    // Close-on-exec keeps the pipe ends out of the executed program; the copies dup2 places on 1
    // and 2 do not carry the flag and so stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ExecChild(argv, environment);
    }
    ::close(out[1]);
    ::close(err[1]);
    Captured result;
    const bool finished =
        Drain({{out[0], &result.output}, {err[0], &result.errors}}, Clock::now() + deadline);
    result.exitCode = Reap(pid, finished);
    ::close(out[0]);
    ::close(err[0]);
    return result;
}

Captured RunOnTerminal(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                       std::chrono::milliseconds deadline) {
    // forkpty applies this size before the child starts, so the program sees a 120-column terminal
    // from its first output.
    winsize size{};
    size.ws_col = 120;
    size.ws_row = 30;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    // forkpty has already made the terminal the child's standard input, output and error.
    if (pid == 0) ExecChild(argv, environment);
    Captured result;
    // Only the master is read, so everything lands in result.output and result.errors stays empty.
    const bool finished = Drain({{master, &result.output}}, Clock::now() + deadline);
    result.exitCode = Reap(pid, finished);
    ::close(master);
    return result;
}

}  // namespace kaskom::test
