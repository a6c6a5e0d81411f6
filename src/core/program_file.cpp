#include "core/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include "core/text_format.h"

#include "core/error.h"
#include "core/file_names.h"
#include "core/session.h"

namespace kaskom {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

struct ModeFlags {
    int flags;
    bool append;
    bool mayFail;
};

bool ReadsInput(char mode) {
    return mode != '+' && mode != 'w';
}

/// Opens without blocking (a FIFO or a device must not hold the run) and, for a file that
/// is read, refuses anything but a regular file as if it did not open (EINVAL).
int OpenWithoutBlocking(const std::string& path, int flags, bool input) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return fd;
    struct stat st {};
    if (input && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

ModeFlags FlagsOf(char mode) {
    switch (mode) {
        case '+':
            return {O_WRONLY | O_CREAT, true, false};
        case 'B':
            return {O_RDWR | O_CREAT, false, false};
        case 'R':
            return {O_RDONLY, false, true};
        case 'b':
            return {O_RDWR, false, false};
        case 'r':
        case 's':
            return {O_RDONLY, false, false};
        case 'w':
            return {O_WRONLY | O_CREAT | O_TRUNC, false, false};
        default:
            RaiseError(500, 1);
    }
}

}  // namespace

ProgramFile::ProgramFile(int fd, std::string path, std::uint64_t position)
    : fd_(fd), path_(std::move(path)), pos_(position), buffer_(kBufferSize) {}

ProgramFile::ProgramFile(ProgramFile&& other) noexcept {
    *this = std::move(other);
}

ProgramFile& ProgramFile::operator=(ProgramFile&& other) noexcept {
    if (this != &other) {
        FlushQuietly();
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        pos_ = other.pos_;
        buffer_ = std::move(other.buffer_);
        bufStart_ = other.bufStart_;
        bufLen_ = std::exchange(other.bufLen_, 0);
        dirty_ = std::exchange(other.dirty_, false);
    }
    return *this;
}

ProgramFile::~ProgramFile() {
    FlushQuietly();
    if (fd_ >= 0) ::close(fd_);
}

bool ProgramFile::Fill() {
    Flush();
    bufStart_ = pos_;
    bufLen_ = 0;
    for (;;) {
        const ssize_t got = ::pread(fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(pos_));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) RaiseError(30, 3);
        bufLen_ = static_cast<std::uint64_t>(got);
        return got > 0;
    }
}

int ProgramFile::ReadByteSlow() {
    if (!Fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_++ - bufStart_]);
}

std::size_t ProgramFile::Read(std::span<char> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        if (!(pos_ >= bufStart_ && pos_ < bufStart_ + bufLen_) && !Fill()) break;
        const std::size_t offset = pos_ - bufStart_;
        const std::size_t n = std::min<std::size_t>(out.size() - done, bufLen_ - offset);
        std::memcpy(out.data() + done, buffer_.data() + offset, n);
        done += n;
        pos_ += n;
    }
    return done;
}

std::string ProgramFile::ReadRest() {
    std::string rest;
    char chunk[8192];
    while (const std::size_t n = Read(chunk)) rest.append(chunk, n);
    return rest;
}

void ProgramFile::WriteByte(std::uint8_t byte) {
    const bool inWindow =
        pos_ >= bufStart_ && pos_ <= bufStart_ + bufLen_ && pos_ < bufStart_ + buffer_.size();
    if (!inWindow) {
        Flush();
        bufStart_ = pos_;
        bufLen_ = 0;
    }
    const std::size_t offset = pos_ - bufStart_;
    buffer_[offset] = static_cast<char>(byte);
    bufLen_ = std::max<std::uint64_t>(bufLen_, offset + 1);
    dirty_ = true;
    ++pos_;
}

void ProgramFile::Write(std::string_view bytes) {
    for (const char c : bytes) WriteByte(static_cast<std::uint8_t>(c));
}

std::uint64_t ProgramFile::Size() const {
    struct stat st {};
    std::uint64_t size = 0;
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) size = static_cast<std::uint64_t>(st.st_size);
    if (dirty_) size = std::max(size, bufStart_ + bufLen_);
    return size;
}

void ProgramFile::Flush() {
    if (!dirty_) return;
    std::uint64_t written = 0;
    while (written < bufLen_) {
        const ssize_t n = ::pwrite(fd_, buffer_.data() + written, bufLen_ - written,
                                   static_cast<off_t>(bufStart_ + written));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            dirty_ = false;
            RaiseError(26, 4);
        }
        if (n == 0) {
            dirty_ = false;
            RaiseError(26, 5);
        }
        written += static_cast<std::uint64_t>(n);
    }
    dirty_ = false;
}

void ProgramFile::FlushQuietly() noexcept {
    try {
        Flush();
    } catch (...) {
        // A destructor cannot report; callers that care call Close().
    }
}

void ProgramFile::Close() {
    if (fd_ < 0) return;
    struct Closer {
        int& fd;
        ~Closer() {
            ::close(fd);
            fd = -1;
        }
    } closer{fd_};
    Flush();
}

ProgramFile OpenProgramFile(Session& session, std::string_view name, char mode, bool fullName) {
    const ModeFlags how = FlagsOf(mode);
    const std::string path =
        ResolveFileName(fullName ? std::string(name) : ProgramPath(session, name));
    const int fd = OpenWithoutBlocking(path, how.flags, ReadsInput(mode));
    if (fd < 0) {
        const int error = errno;
        if (session.settings.Debug) {
            session.output.ShowMessage(
                Sprintf("\nOtevirany soubor je %s, chyba %d.", path.c_str(), error),
                MessageIcon::Exclamation);
        }
        errno = error;
        if (how.mayFail) return {};
        RaiseError(30, 1);
    }
    std::uint64_t position = 0;
    if (how.append) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            RaiseError(30, 2);
        }
        position = static_cast<std::uint64_t>(st.st_size);
    }
    return ProgramFile(fd, path, position);
}

}  // namespace kaskom
