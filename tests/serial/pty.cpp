/*
 * Gives a test the far side of a pseudo-terminal that the program under test opens as a COM port.
 * The constructor publishes the terminal side's path in KASKOM_COM<n>, and the destructor closes
 * the controlling descriptor and removes that variable again. Send and Receive write and read the
 * controlling descriptor, AwaitQueued counts bytes the terminal side has not read yet, and
 * LineSettings reports the settings the program applied. CloseFarSide may run before the
 * destructor; master_ then holds -1, so the later close is skipped.
 */
#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace kaskom::test {

Pty::Pty(unsigned portNumber) : portNumber_(portNumber) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The terminal side can be opened only after all three calls succeed; any failure throws.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    // This is the terminal side's path; the program under test finds it through KASKOM_COM<n>.
    path_ = ::ptsname(master_);
    ::setenv(("KASKOM_COM" + std::to_string(portNumber_)).c_str(), path_.c_str(), 1);
}

Pty::~Pty() {
    CloseFarSide();
    ::unsetenv(("KASKOM_COM" + std::to_string(portNumber_)).c_str());
}

void Pty::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than asked; the loop drops what was written and writes the
        // rest, and a result of 0 or -1 throws.
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n <= 0) throw std::runtime_error("pty write failed");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool Pty::AwaitQueued(std::size_t count, std::chrono::milliseconds wait) const {
    // A second descriptor of the terminal side only looks at its input queue; it reads
    // nothing. The queue has no event of its own, so the wait looks every millisecond.
    const int side = ::open(path_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (side < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int queued = 0;
    // If FIONREAD fails, the loop ends with the last count read, so the result is true only if
    // that count already reached the target.
    while (::ioctl(side, FIONREAD, &queued) == 0 && static_cast<std::size_t>(queued) < count &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(side);
    // With count 0 this returns true at once.
    return static_cast<std::size_t>(queued) >= count;
}

std::string Pty::Receive(std::size_t want, std::chrono::milliseconds wait) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (got.size() < want) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd entry{master_, POLLIN, 0};
        // A poll time-out returns 0 and ends the loop with whatever has arrived so far.
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        // One read can take up to 4096 bytes, so the result may hold more than want: with want 1
        // and a burst of 5 bytes already queued, all 5 come back.
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

termios Pty::LineSettings() const {
    termios tio{};
    // On the controlling side the terminal settings are those of the other side.
    if (::tcgetattr(master_, &tio) != 0) throw std::runtime_error("tcgetattr failed");
    return tio;
}

void Pty::CloseFarSide() {
    // A second call finds -1 and closes nothing.
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

}  // namespace kaskom::test
