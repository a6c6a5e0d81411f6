#include "core/program_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kaskom {

ProgramDirLock::ProgramDirLock(const std::string& programDir, const std::function<void()>& onWait) {
    const std::string path = programDir + kProgramDirLockName;
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK && onWait) onWait();
        int locked = -1;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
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
