/*
 * Does buffered file access through one 64 KiB buffer that acts as a window on the file, starting
 * at offset bufStart_ with bufLen_ valid bytes. pos_ is the logical position, kept apart from the
 * descriptor's offset because reads and writes pass explicit offsets. Before a read refills the
 * window at pos_, any unwritten bytes are flushed first. A write stores its bytes in the window
 * and marks it dirty, and Flush writes the whole window back at bufStart_. Seek only moves pos_;
 * the next read or write decides whether the window still covers the new position.
 */
#include "core/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/failure_detail.h"
#include "core/file_names.h"
#include "core/session.h"
#include "core/text_format.h"

namespace kaskom {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

struct ModeFlags {
    int flags;
    bool append;
    bool mayFail;
};

// Only mode 'R' may fail to open without raising, and only '+' starts at the end; any other letter
// raises 500/1.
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
            RaiseError(kErrBadParameter, 1);
    }
}

}  // namespace

ProgramFile::ProgramFile(FileDescriptor fd, std::string path, std::uint64_t position)
    : fd_(std::move(fd)), path_(std::move(path)), pos_(position), buffer_(kBufferSize) {}

// The new object starts default-built with an empty, clean buffer, so the assignment's flush does
// nothing.
ProgramFile::ProgramFile(ProgramFile&& other) noexcept {
    *this = std::move(other);
}

ProgramFile& ProgramFile::operator=(ProgramFile&& other) noexcept {
    if (this != &other) {
        // This object's own pending bytes go out before its buffer is replaced.
        FlushQuietly();
        fd_ = std::move(other.fd_);
        path_ = std::move(other.path_);
        pos_ = other.pos_;
        buffer_ = std::move(other.buffer_);
        bufStart_ = other.bufStart_;
        // The source is left clean and empty, so its destructor's flush writes nothing.
        bufLen_ = std::exchange(other.bufLen_, 0);
        dirty_ = std::exchange(other.dirty_, false);
    }
    return *this;
}

ProgramFile::~ProgramFile() {
    FlushQuietly();
}

bool ProgramFile::Fill() {
    // The window is about to be replaced, so unwritten bytes must reach the file first or they
    // would be lost.
    Flush();
    bufStart_ = pos_;
    bufLen_ = 0;
    ssize_t got = ReadAt(fd_.Get(), buffer_, pos_);
    // A pipe (standard input) has no offsets: it is read in order.
    if (got < 0 && errno == ESPIPE) got = ReadNext(fd_.Get(), buffer_);
    if (got < 0) RaiseSystemError(kErrFileOpen, 3, ShownPath(path_));
    bufLen_ = static_cast<std::uint64_t>(got);
    // At end of file the window stays empty and false is returned.
    return got > 0;
}

int ProgramFile::ReadByteSlow() {
    if (!Fill()) return -1;
    // After a successful Fill, pos_ equals bufStart_, so this reads buffer index 0.
    return static_cast<unsigned char>(buffer_[pos_++ - bufStart_]);
}

std::size_t ProgramFile::Read(std::span<char> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        // The window is refilled only when pos_ lies outside it; a failed refill means end of file
        // and ends with a short count.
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

ProgramFile::Scan ProgramFile::ReadUntil(char stop, std::string& out, std::size_t limit) {
    for (;;) {
        if (!(pos_ >= bufStart_ && pos_ < bufStart_ + bufLen_) && !Fill()) return Scan::End;
        const char* begin = buffer_.data() + (pos_ - bufStart_);
        const auto available = static_cast<std::size_t>(bufStart_ + bufLen_ - pos_);
        const auto* found = static_cast<const char*>(std::memchr(begin, stop, available));
        const std::size_t span = found ? static_cast<std::size_t>(found - begin) : available;
        // This is the space left under the limit, or 0 when out already holds the limit or more.
        const std::size_t room = limit - std::min(limit, out.size());
        // With limit 5, out empty and "abcdef\n" ahead, span 6 exceeds room 5: "abcde" is
        // appended, the result is Limit and pos_ stops at 'f'. A span equal to room still reaches
        // the stop byte and returns Found.
        if (span > room) {
            out.append(begin, room);
            pos_ += room;
            return Scan::Limit;
        }
        out.append(begin, span);
        pos_ += span;
        if (found) {
            ++pos_;
            return Scan::Found;
        }
    }
}

std::size_t ProgramFile::WriteWindowOffset() {
    // Writing may continue inside the valid bytes or exactly at their end, but not past the
    // buffer. Starting a new window at a gap keeps unwritten bytes out of the range that Flush
    // writes back. For example, with bufStart_ 0 and bufLen_ 100, pos_ 100 stays in the window but
    // pos_ 200 starts a new one.
    const bool inWindow =
        pos_ >= bufStart_ && pos_ <= bufStart_ + bufLen_ && pos_ < bufStart_ + buffer_.size();
    if (!inWindow) {
        Flush();
        bufStart_ = pos_;
        bufLen_ = 0;
    }
    return pos_ - bufStart_;
}

void ProgramFile::WriteByte(std::uint8_t byte) {
    const std::size_t offset = WriteWindowOffset();
    buffer_[offset] = static_cast<char>(byte);
    // Overwriting inside the valid bytes leaves bufLen_ unchanged; it grows only past the end.
    bufLen_ = std::max<std::uint64_t>(bufLen_, offset + 1);
    dirty_ = true;
    ++pos_;
}

void ProgramFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t offset = WriteWindowOffset();
        // Once the buffer is full, pos_ reaches its capacity, so the next iteration flushes and
        // moves the window.
        const std::size_t n = std::min(bytes.size(), buffer_.size() - offset);
        std::memcpy(buffer_.data() + offset, bytes.data(), n);
        bufLen_ = std::max<std::uint64_t>(bufLen_, offset + n);
        dirty_ = true;
        pos_ += n;
        bytes.remove_prefix(n);
    }
}

std::uint64_t ProgramFile::Size() const {
    std::uint64_t size = FileSize(fd_.Get()).value_or(0);
    // Dirty bytes may lie beyond the on-disk size. A size that cannot be read counts as 0.
    if (dirty_) size = std::max(size, bufStart_ + bufLen_);
    return size;
}

void ProgramFile::Flush() {
    if (!dirty_) return;
    std::uint64_t written = 0;
    // The whole window is written back, including bytes that were only read. The loop continues
    // after partial writes.
    while (written < bufLen_) {
        const ssize_t n =
            WriteAt(fd_.Get(), {buffer_.data() + written, bufLen_ - written}, bufStart_ + written);
        if (n < 0) {
            // The dirty flag is cleared before raising so the destructor's quiet flush does not
            // try the failed write again.
            dirty_ = false;
            RaiseSystemError(kErrFileWrite, 4, ShownPath(path_));
        }
        if (n == 0) {
            dirty_ = false;
            errno = 0;  // nothing was written, and the system gave no reason
            RaiseError(kErrFileWrite, 5, ShownPath(path_));
        }
        written += static_cast<std::uint64_t>(n);
    }
    dirty_ = false;
}

void ProgramFile::Sync() {
    Flush();
    if (!SyncFile(fd_.Get())) RaiseSystemError(kErrFileWrite, 4, ShownPath(path_));
}

void ProgramFile::FlushQuietly() noexcept {
    try {
        Flush();
    } catch (...) {
        // A destructor cannot report; callers that care call Close().
    }
}

void ProgramFile::Truncate(std::uint64_t size) {
    Flush();
    if (!TruncateFile(fd_.Get(), size)) RaiseSystemError(kErrFileWrite, 4, ShownPath(path_));
    // Window bytes that were cut off must not be read back; pos_ itself is left unchanged.
    bufLen_ = 0;
}

void ProgramFile::Close() {
    if (!fd_) return;
    // The descriptor is closed even when Flush raises, so the file ends up closed either way.
    struct Closer {
        FileDescriptor& fd;
        ~Closer() { fd.Close(); }
    } closer{fd_};
    Flush();
}

ProgramFile OpenProgramFile(Session& session, std::string_view name, char mode, bool fullName) {
    const ModeFlags how = FlagsOf(mode);
    const std::string path =
        ResolveFileName(fullName ? std::string(name) : ProgramPath(session, name));
    FileDescriptor fd = OpenFile(path, how.flags);
    if (!fd) {
        // errno is saved because ShowMessage may change it before RaiseSystemError reads it.
        const int error = errno;
        if (session.settings.Debug) {
            session.output.ShowMessage(
                Sprintf("\nOtevirany soubor je %s, chyba %d.", path.c_str(), error),
                MessageIcon::Exclamation);
        }
        errno = error;
        if (how.mayFail) return {};
        RaiseSystemError(kErrFileOpen, 1, ShownPath(path));
    }
    std::uint64_t position = 0;
    // An append starts at the size found at open and then writes at explicit offsets.
    if (how.append) {
        const std::optional<std::uint64_t> size = FileSize(fd.Get());
        if (!size) RaiseSystemError(kErrFileOpen, 2, ShownPath(path));
        position = *size;
    }
    return ProgramFile(std::move(fd), path, position);
}

std::uint64_t CopyBytes(ProgramFile& source, ProgramFile& target, std::uint64_t limit) {
    std::uint64_t copied = 0;
    char chunk[8192];
    while (copied < limit) {
        // Each chunk is bounded by what remains of the limit; a source that ends first stops the
        // copy early.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, limit - copied));
        const std::size_t n = source.Read({chunk, want});
        if (n == 0) break;
        target.Write({chunk, n});
        copied += n;
    }
    return copied;
}

}  // namespace kaskom
