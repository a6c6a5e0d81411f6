#include "jobs/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/error.h"

namespace kaskom {
namespace {

constexpr std::uint32_t kRewriteFailed = kReplaceFailed;

/// The file a path finally names: symbolic links are followed, so that replacing it does not
/// turn a link into a plain file.
std::string FinalTarget(std::string_view path) {
    std::string wanted(path);
    char resolved[PATH_MAX];
    if (::realpath(wanted.c_str(), resolved) != nullptr) return resolved;
    return wanted;
}

/// A temporary file that is removed again unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& target) {
        const auto slash = target.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        std::string pattern = dir + "." + base + ".XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) RaiseError(kRewriteFailed, 171);
        path_ = name.data();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) {
            const int saved = errno;
            ::unlink(path_.c_str());
            errno = saved;
        }
    }

    int Fd() const { return fd_; }

    /// Writes `content` and closes the file; `sync`: to the disk before the rename.
    void WriteAll(std::string_view content, bool sync = true) {
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = ::write(fd_, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) RaiseError(kRewriteFailed, 172);
            done += static_cast<std::size_t>(n);
        }
        if (sync && ::fsync(fd_) != 0) RaiseError(kRewriteFailed, 172);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) RaiseError(kRewriteFailed, 172);
    }

    void RenameOver(const std::string& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) RaiseError(kRewriteFailed, 173);
        renamed_ = true;
    }

  private:
    int fd_ = -1;
    std::string path_;
    bool renamed_ = false;
};

/// Makes the rename itself durable; a directory that cannot be synced changes nothing.
void SyncDirectoryOf(const std::string& target) {
    const auto slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void ReplaceFileEntry(std::string_view path, std::string_view content) {
    const std::string target(path);
    TemporaryFile temporary(target);
    if (::fchmod(temporary.Fd(), 0644) != 0) RaiseError(kRewriteFailed, 172);
    temporary.WriteAll(content, false);
    temporary.RenameOver(target);
}

void ReplaceFileWhole(std::string_view path, std::string_view content) {
    const std::string target = FinalTarget(path);
    // A file the user may not write stays as it is, as when it is opened for writing.
    if (::access(target.c_str(), W_OK) != 0 && errno != ENOENT) RaiseError(30, 1);
    TemporaryFile temporary(target);
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        // mkstemp creates 0600; the command file keeps the rights it had.
        if (::fchmod(temporary.Fd(), old.st_mode & 07777) != 0) RaiseError(kRewriteFailed, 172);
    }
    temporary.WriteAll(content);
    temporary.RenameOver(target);
    SyncDirectoryOf(target);
}

}  // namespace kaskom
