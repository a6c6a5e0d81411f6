#include "core/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/ascii_case.h"
#include "core/name_folding.h"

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

/// Mode of a file the program creates; the umask takes its share.
constexpr mode_t kNewFileMode = 0666;

std::string DirectoryOf(const std::string& target) {
    const auto slash = target.rfind('/');
    return slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
}

/// Six letters for a temporary name: random, or made of the process and the attempt when the
/// kernel has no random bytes to give.
std::string TemporarySuffix(int attempt) {
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        const auto seed =
            static_cast<unsigned long>(::getpid()) * 131 + static_cast<unsigned long>(attempt);
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(seed >> (5 * i));
    }
    std::string suffix;
    for (const unsigned char b : bytes) suffix.push_back(static_cast<char>('a' + b % 26));
    return suffix;
}

/// A temporary file beside `target` (".NAME.xxxxxx", created afresh with the mode of a new
/// file) that is removed again unless it was put in place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& target) {
        const auto slash = target.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
            std::string name = dir + "." + base + "." + TemporarySuffix(attempt);
            fd_ = FileDescriptor(
                ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
            if (fd_) path_ = std::move(name);
            if (!fd_ && errno != EEXIST) return;
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        const ErrnoKeeper keeper;
        fd_.Close();
        if (!path_.empty() && !placed_) ::unlink(path_.c_str());
    }

    bool Created() const { return static_cast<bool>(fd_); }
    int Fd() const { return fd_.Get(); }
    const std::string& Path() const { return path_; }

    /// Writes, syncs and closes.
    bool WriteAndClose(std::string_view content) {
        if (!WriteAll(fd_.Get(), content) || ::fsync(fd_.Get()) != 0) return false;
        return fd_.Close();
    }

    /// The temporary file now is the file (renamed or linked into place).
    void Placed() { placed_ = true; }

  private:
    FileDescriptor fd_;
    std::string path_;
    bool placed_ = false;
};

/// Makes a rename durable; a directory that cannot be synced changes nothing.
void SyncDirectoryOf(const std::string& target) {
    const ErrnoKeeper keeper;
    const FileDescriptor fd(
        ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.Get());
}

/// Gives the file at `fd` the permission bits of the regular file `target` names (following
/// links when `follow`); a new file keeps the mode it was created with.
bool KeepModeOf(const std::string& target, int fd, bool follow) {
    struct stat old {};
    const int found = follow ? ::stat(target.c_str(), &old) : ::lstat(target.c_str(), &old);
    if (found != 0 || !S_ISREG(old.st_mode)) return true;
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

/// How a replacement puts its temporary file in place.
enum class Placing {
    FinalFile,     ///< over the file the path names, links followed
    Entry,         ///< over the directory entry itself
    OnlyIfMissing  ///< linked in; an existing entry is kept
};

ReplaceVerdict Replace(const std::string& target, std::string_view content, Placing placing) {
    TemporaryFile temporary(target);
    if (!temporary.Created()) return ReplaceVerdict::TemporaryNotCreated;
    if (placing != Placing::OnlyIfMissing &&
        !KeepModeOf(target, temporary.Fd(), placing == Placing::FinalFile)) {
        return ReplaceVerdict::NotWritten;
    }
    if (!temporary.WriteAndClose(content)) return ReplaceVerdict::NotWritten;
    const bool placed = placing == Placing::OnlyIfMissing
                            ? ::link(temporary.Path().c_str(), target.c_str()) == 0
                            : ::rename(temporary.Path().c_str(), target.c_str()) == 0;
    if (!placed) return ReplaceVerdict::NotRenamed;
    // A link leaves the temporary name to remove; a rename has used it up.
    if (placing != Placing::OnlyIfMissing) temporary.Placed();
    SyncDirectoryOf(target);
    return ReplaceVerdict::Replaced;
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

FileDescriptor OpenFile(std::string_view path, int flags, OpenTarget target) {
    const std::string name(path);
    FileDescriptor fd(
        ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, kNewFileMode));
    if (!fd) return fd;
    struct stat st {};
    const bool device = target == OpenTarget::TerminalDevice;
    if ((flags & O_ACCMODE) != O_WRONLY &&
        (::fstat(fd.Get(), &st) != 0 || !(device ? S_ISCHR(st.st_mode) : S_ISREG(st.st_mode)))) {
        fd.Close();
        errno = device ? ENOTTY : EINVAL;
        return fd;
    }
    if ((flags & O_NONBLOCK) == 0)
        ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool NamesStandardInput(std::string_view path) {
    return path == "-" || path == "/dev/stdin";
}

FileDescriptor DuplicateStandardInput() {
    return FileDescriptor(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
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

ssize_t ReadNext(int fd, std::span<char> out) {
    for (;;) {
        const ssize_t got = ::read(fd, out.data(), out.size());
        if (got < 0 && errno == EINTR) continue;
        return got;
    }
}

bool SyncFile(int fd) {
    return ::fsync(fd) == 0;
}

std::optional<std::uint64_t> FileSize(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool TruncateFile(int fd, std::uint64_t size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

AppendVerdict AppendWhole(std::string_view path, std::string_view bytes) {
    // Non-blocking open: a log that is a FIFO without a reader must not hold the run.
    const FileDescriptor fd = OpenFile(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK);
    if (!fd) return AppendVerdict::NotOpened;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return AppendVerdict::NotOpened;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return AppendVerdict::NotOpened;
    }
    ssize_t n = -1;
    do {
        n = ::write(fd.Get(), bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(bytes.size())) {
        // The line is in the file for every reader now; a sync that fails cannot take it back.
        ::fsync(fd.Get());
        return AppendVerdict::Appended;
    }
    if (n >= 0) errno = ENOSPC;  // a short write: the file system took only a part
    if (n > 0) {
        // The part that was stored ends where the file ends now; cut it back off, unless
        // someone appended after it meanwhile (then only the part's place is known).
        const ErrnoKeeper keeper;
        const off_t end = ::lseek(fd.Get(), 0, SEEK_CUR);
        if (end >= n && ::fstat(fd.Get(), &st) == 0 && st.st_size == end) {
            if (::ftruncate(fd.Get(), end - n) == 0) ::fsync(fd.Get());
        }
    }
    return AppendVerdict::NotWritten;
}

bool OverwriteFileContents(std::string_view path, std::string_view content) {
    const FileDescriptor fd = OpenFile(path, O_WRONLY | O_NOFOLLOW | O_NOCTTY);
    if (!fd) return false;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    return ::ftruncate(fd.Get(), 0) == 0 && WriteAll(fd.Get(), content) && ::fsync(fd.Get()) == 0;
}

bool UnlinkFile(std::string_view path) {
    return ::unlink(std::string(path).c_str()) == 0;
}

std::string OwnerOf(std::string_view path) {
    const ErrnoKeeper keeper;
    std::string name(path);
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 && ::stat(DirectoryOf(name).c_str(), &st) != 0) {
        return "unknown";
    }
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(st.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
        return found->pw_name;
    }
    return std::to_string(st.st_uid);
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
        if (SameNameIgnoringCase(entry, name)) return std::move(entry);
    }
    return std::nullopt;
}

ReplaceVerdict ReplaceFileContents(std::string_view path, std::string_view content) {
    const std::string target = FinalTarget(path);
    if (::access(target.c_str(), W_OK) != 0 && errno != ENOENT) return ReplaceVerdict::NotWritable;
    return Replace(target, content, Placing::FinalFile);
}

ReplaceVerdict ReplaceFileEntryContents(std::string_view path, std::string_view content) {
    return Replace(std::string(path), content, Placing::Entry);
}

ReplaceVerdict CreateFileContents(std::string_view path, std::string_view content) {
    return Replace(std::string(path), content, Placing::OnlyIfMissing);
}

bool InstallFile(std::string_view temporary, std::string_view target) {
    const std::string from(temporary);
    const std::string to(target);
    {
        const FileDescriptor fd(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (!fd || !KeepModeOf(to, fd.Get(), false)) return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    SyncDirectoryOf(to);
    return true;
}

}  // namespace kaskom
