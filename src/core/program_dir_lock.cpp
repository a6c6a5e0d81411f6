#include "core/program_dir_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/stop_request.h"

namespace kaskom {

namespace {

/// Watches the lock file for being closed: the holder lets go of the lock by closing it
/// (or by ending, which closes it too).
class CloseWatch {
  public:
    explicit CloseWatch(const std::string& path) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), IN_CLOSE) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~CloseWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    CloseWatch(const CloseWatch&) = delete;
    CloseWatch& operator=(const CloseWatch&) = delete;

    bool Valid() const { return fd_ >= 0; }

    /// Blocks until the file was closed by someone (or the stop is requested: raises).
    void Wait(const StopRequest& stop) const {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop.Fd(), POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
        }
        if (fds[1].revents != 0) throw JobStopped{};
        alignas(inotify_event) char events[4096];
        while (::read(fd_, events, sizeof events) > 0) {
        }
    }

  private:
    int fd_;
};

bool TryLock(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

/// The wait without a stop request: blocks in flock itself.
bool BlockingLock(int fd) {
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    return locked == 0;
}

/// The wait with a stop request: the lock is tried again whenever the file was closed.
bool StoppableLock(int fd, const std::string& path, const StopRequest& stop) {
    const CloseWatch watch(path);
    if (!watch.Valid()) return BlockingLock(fd);
    for (;;) {
        // The watch exists before the try, so a close between the two is not missed.
        if (TryLock(fd)) return true;
        if (errno != EWOULDBLOCK) return false;
        watch.Wait(stop);
    }
}

}  // namespace

ProgramDirLock::ProgramDirLock(const std::string& programDir, const std::function<void()>& onWait,
                               const StopRequest* stop) {
    const std::string path = programDir + kProgramDirLockName;
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return;
    if (!TryLock(fd)) {
        if (errno == EWOULDBLOCK && onWait) onWait();
        bool locked = false;
        try {
            locked = stop != nullptr ? StoppableLock(fd, path, *stop) : BlockingLock(fd);
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (!locked) {
            ::close(fd);
            return;
        }
    }
    fd_ = fd;
}

ProgramDirLock::~ProgramDirLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

ProgramDirLock::ProgramDirLock(ProgramDirLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

ProgramDirLock& ProgramDirLock::operator=(ProgramDirLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

}  // namespace kaskom
