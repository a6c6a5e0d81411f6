#include "core/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/ascii_case.h"

namespace kaskom {
namespace {

/// Restores errno when it goes out of scope.
class ErrnoKeeper {
  public:
    ErrnoKeeper() : saved_(errno) {}
    ErrnoKeeper(const ErrnoKeeper&) = delete;
    ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;
    ~ErrnoKeeper() { errno = saved_; }

  private:
    int saved_;
};

std::string DirectoryOrDot(std::string_view dir) {
    return dir.empty() ? std::string(".") : std::string(dir);
}

/// The file a path finally names: symbolic links are followed, so that replacing it does not
/// turn a link into a plain file.
std::string FinalTarget(std::string_view path) {
    std::string wanted(path);
    char resolved[PATH_MAX];
    if (::realpath(wanted.c_str(), resolved) != nullptr) return resolved;
    return wanted;
}

/// A temporary file beside `target` that is removed again unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& target) {
        const auto slash = target.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        std::string name = dir + "." + base + ".XXXXXX";
        fd_ = FileDescriptor(::mkostemp(name.data(), O_CLOEXEC));
        if (fd_) path_ = name;
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        const ErrnoKeeper keeper;
        fd_.Close();
        if (!path_.empty() && !renamed_) ::unlink(path_.c_str());
    }

    bool Created() const { return static_cast<bool>(fd_); }
    int Fd() const { return fd_.Get(); }

    /// Writes, syncs (when `sync`) and closes.
    bool WriteAndClose(std::string_view content, bool sync = true) {
        if (!WriteAll(fd_.Get(), content) || (sync && ::fsync(fd_.Get()) != 0)) return false;
        return fd_.Close();
    }

    bool RenameOver(const std::string& target) {
        renamed_ = ::rename(path_.c_str(), target.c_str()) == 0;
        return renamed_;
    }

  private:
    FileDescriptor fd_;
    std::string path_;
    bool renamed_ = false;
};

/// Makes a rename durable; a directory that cannot be synced changes nothing.
void SyncDirectoryOf(const std::string& target) {
    const ErrnoKeeper keeper;
    const auto slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const FileDescriptor fd = OpenFile(dir, O_RDONLY | O_DIRECTORY);
    if (fd) ::fsync(fd.Get());
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

bool FileDescriptor::Close() {
    if (fd_ < 0) return true;
    return ::close(Release()) == 0;
}

FileDescriptor OpenFile(std::string_view path, int flags) {
    const std::string name(path);
    return FileDescriptor(::open(name.c_str(), flags | O_CLOEXEC, 0644));
}

bool WriteAll(int fd, std::string_view bytes) {
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = 0;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

ssize_t ReadAt(int fd, std::span<char> out, std::uint64_t offset) {
    for (;;) {
        const ssize_t got = ::pread(fd, out.data(), out.size(), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        return got;
    }
}

ssize_t WriteAt(int fd, std::string_view bytes, std::uint64_t offset) {
    for (;;) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

std::optional<std::uint64_t> FileSize(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool TruncateFile(int fd, std::uint64_t size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool EntryExists(std::string_view path) {
    struct stat st {};
    return ::lstat(std::string(path).c_str(), &st) == 0;
}

bool IsRegularFile(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::int64_t CreationTimeNs(std::string_view path) {
    struct statx sx {};
    const std::string name(path);
    if (::statx(AT_FDCWD, name.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) return 0;
    const auto& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool RenamePath(std::string_view from, std::string_view to) {
    return std::rename(std::string(from).c_str(), std::string(to).c_str()) == 0;
}

bool RemovePath(std::string_view path) {
    return std::remove(std::string(path).c_str()) == 0;
}

ListVerdict ListDirectory(std::string_view dir, std::vector<std::string>& names) {
    const std::string path = DirectoryOrDot(dir);
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(path.c_str()), ::closedir);
    if (!listing) return ListVerdict::NotOpened;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing.get());
        if (entry == nullptr) return errno == 0 ? ListVerdict::Listed : ListVerdict::NotRead;
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
}

std::optional<std::string> FindNameIgnoringCase(std::string_view dir, std::string_view name) {
    const ErrnoKeeper keeper;
    std::vector<std::string> names;
    ListDirectory(dir, names);
    for (std::string& entry : names) {
        if (EqualsIgnoringCase(entry, name)) return std::move(entry);
    }
    return std::nullopt;
}

ReplaceVerdict ReplaceFileContents(std::string_view path, std::string_view content) {
    const std::string target = FinalTarget(path);
    if (::access(target.c_str(), W_OK) != 0 && errno != ENOENT) return ReplaceVerdict::NotWritable;
    TemporaryFile temporary(target);
    if (!temporary.Created()) return ReplaceVerdict::TemporaryNotCreated;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        // mkstemp creates 0600; the file keeps the rights it had.
        if (::fchmod(temporary.Fd(), old.st_mode & 07777) != 0) return ReplaceVerdict::NotWritten;
    }
    if (!temporary.WriteAndClose(content)) return ReplaceVerdict::NotWritten;
    if (!temporary.RenameOver(target)) return ReplaceVerdict::NotRenamed;
    SyncDirectoryOf(target);
    return ReplaceVerdict::Replaced;
}

ReplaceVerdict ReplaceFileEntryContents(std::string_view path, std::string_view content) {
    const std::string target(path);
    TemporaryFile temporary(target);
    if (!temporary.Created()) return ReplaceVerdict::TemporaryNotCreated;
    if (::fchmod(temporary.Fd(), 0644) != 0) return ReplaceVerdict::NotWritten;
    if (!temporary.WriteAndClose(content, false)) return ReplaceVerdict::NotWritten;
    if (!temporary.RenameOver(target)) return ReplaceVerdict::NotRenamed;
    return ReplaceVerdict::Replaced;
}

}  // namespace kaskom
