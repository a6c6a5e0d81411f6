#include "jobs/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/file_system.h"

namespace kaskom {
namespace {

constexpr std::uint32_t kRewriteFailed = kErrCommandFileRewrite;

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

}  // namespace

void ReplaceFileEntry(std::string_view path, std::string_view content) {
    const std::string target(path);
    TemporaryFile temporary(target);
    if (::fchmod(temporary.Fd(), 0644) != 0) RaiseError(kRewriteFailed, 172);
    temporary.WriteAll(content, false);
    temporary.RenameOver(target);
}

void ReplaceFileWhole(std::string_view path, std::string_view content) {
    switch (ReplaceFileContents(path, content)) {
        case ReplaceVerdict::Replaced:
            return;
        // A file the user may not write stays as it is, as when it is opened for writing.
        case ReplaceVerdict::NotWritable:
            RaiseError(kErrFileOpen, 1);
        case ReplaceVerdict::TemporaryNotCreated:
            RaiseError(kErrCommandFileRewrite, 171);
        case ReplaceVerdict::NotWritten:
            RaiseError(kErrCommandFileRewrite, 172);
        case ReplaceVerdict::NotRenamed:
            RaiseError(kErrCommandFileRewrite, 173);
    }
}

}  // namespace kaskom
