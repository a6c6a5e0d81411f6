#include "app/signal_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace kaskom {
namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// A signal handler can reach nothing but process-wide state: the write end of the watcher's
// pipe, and whether a signal came before.
std::atomic<int> handlerPipe{-1};
std::atomic<bool> signalSeen{false};

extern "C" void OnSignal(int signal) {
    if (signalSeen.exchange(true)) ::_exit(128 + signal);  // the second one ends at once
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(handlerPipe.load(), &byte, 1);
    errno = saved;
}

}  // namespace

SignalWatcher::SignalWatcher(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    shutdown_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (shutdown_ < 0) {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    handlerPipe = pipe_[1];
    signalSeen = false;
    thread_ = std::thread([this] { Watch(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        // A signal the process inherited as ignored stays ignored: "nohup" (SIGHUP) and a
        // shell's background job (SIGINT) ask that the run survives it.
        ::sigaction(kSignals[i], nullptr, &previous_[i]);
        installed_[i] =
            (previous_[i].sa_flags & SA_SIGINFO) != 0 || previous_[i].sa_handler != SIG_IGN;
        if (installed_[i]) ::sigaction(kSignals[i], &action, nullptr);
    }
}

SignalWatcher::~SignalWatcher() {
    for (int i = 0; i < 3; ++i) {
        if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(shutdown_, &one, sizeof one);
    thread_.join();
    handlerPipe = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
    ::close(shutdown_);
}

void SignalWatcher::Watch() {
    for (;;) {
        pollfd fds[2] = {{pipe_[0], POLLIN, 0}, {shutdown_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents != 0) {
            unsigned char signal = 0;
            if (::read(pipe_[0], &signal, 1) == 1) onSignal_(signal);
        }
        if (fds[1].revents != 0) return;
    }
}

}  // namespace kaskom
