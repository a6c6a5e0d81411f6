#include "core/program_dir_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/error.h"
#include "core/file_system.h"
#include "core/stop_request.h"

namespace kaskom {

namespace {

/// How often the lock is tried again where no inotify watch tells when the holder lets go.
constexpr int kRetryMilliseconds = 100;

/// Watches the lock file for being closed: the holder lets go of the lock by closing it
/// (or by ending, which closes it too). Without a watch (the kernel's inotify limits are
/// reached) Wait() returns after kRetryMilliseconds instead.
class CloseWatch {
  public:
    explicit CloseWatch(const std::string& path) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (fd_ && ::inotify_add_watch(fd_.Get(), path.c_str(), IN_CLOSE) < 0) fd_.Close();
    }

    /// Blocks until the file was closed by someone or the retry time passed; a stop
    /// request ends the wait at once (JobStopped).
    void Wait(const StopRequest* stop) const {
        pollfd fds[2] = {{fd_ ? fd_.Get() : -1, POLLIN, 0}, {stop ? stop->Fd() : -1, POLLIN, 0}};
        const int timeout = fd_ ? -1 : kRetryMilliseconds;
        while (::poll(fds, 2, timeout) < 0 && errno == EINTR) {
        }
        if (fds[1].revents != 0) throw JobStopped{};
        if (!fd_) return;
        alignas(inotify_event) char events[4096];
        while (::read(fd_.Get(), events, sizeof events) > 0) {
        }
    }

  private:
    FileDescriptor fd_;
};

bool TryLock(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

/// Waits until the lock is taken; false (errno telling why) when flock fails otherwise.
bool WaitForLock(int fd, const std::string& path, const StopRequest* stop) {
    // The watch exists before each try, so a close between the two is not missed.
    const CloseWatch watch(path);
    for (;;) {
        if (TryLock(fd)) return true;
        if (errno != EWOULDBLOCK) return false;
        watch.Wait(stop);
    }
}

/// Opens the lock file: a new one readable by every user of the directory, an existing one
/// for writing or, when this user may not write it, for reading.
FileDescriptor OpenLockFile(const std::string& path) {
    constexpr int kFlags = O_NOFOLLOW | O_NOCTTY;
    FileDescriptor fd = OpenFile(path, O_RDWR | O_CREAT | O_EXCL | kFlags);
    if (fd) {
        struct stat st {};
        if (::fstat(fd.Get(), &st) == 0) ::fchmod(fd.Get(), (st.st_mode & 07777) | 0444);
        return fd;
    }
    if (errno != EEXIST) return fd;
    fd = OpenFile(path, O_RDWR | kFlags);
    if (!fd && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        fd = OpenFile(path, O_RDONLY | kFlags);
    }
    return fd;
}

[[noreturn]] void RaiseLockFailure(const std::string& path) {
    RaiseSystemError(kErrFileOpen, kProgramDirLockPlace, path + " (owner " + OwnerOf(path) + ")",
                     "every user of a shared program directory must be able to read "
                     "kaskom.lock: see kaskom(1), SHARED PROGRAM DIRECTORY");
}

}  // namespace

ProgramDirLock::ProgramDirLock(const std::string& programDir, const std::function<void()>& onWait,
                               const StopRequest* stop) {
    const std::string path = programDir + kProgramDirLockName;
    FileDescriptor fd = OpenLockFile(path);
    if (!fd) RaiseLockFailure(path);
    if (!TryLock(fd.Get())) {
        if (errno != EWOULDBLOCK) RaiseLockFailure(path);
        if (onWait) onWait();
        if (!WaitForLock(fd.Get(), path, stop)) RaiseLockFailure(path);
    }
    fd_ = fd.Release();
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
