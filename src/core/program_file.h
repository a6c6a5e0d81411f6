// ProgramFile: a buffered file opened with one of the system's one-letter modes.
//
// Nearly all file access goes through OpenProgramFile. The modes:
//   "+" write, create when missing, position at the end (append)
//   "B" read and write, create when missing
//   "R" read, must exist; a failed open returns a closed ProgramFile instead of raising
//   "b" read and write, must exist
//   "r" read, must exist          "s" read, must exist (shared)
//   "w" write, replace or create
// Names are relative to ProgramDir unless `fullName` is set, and an existing file is found
// ignoring letter case. Files are opened with OpenFile (core/file_system.h): opening never
// blocks, and a file opened for reading (every mode but "+" and "w") must be a regular file.
// A ProgramFile adopted from a pipe (standard input) reads it in order.
// Failures raise: open 30/1 (30/2 when the size of a file opened to append cannot be read),
// read 30/3, write and Truncate 26/4 (a write 26/5 when nothing was stored), unknown mode
// 500/1.
//
// Reads and writes go through one buffer, so byte-at-a-time use costs no system call per
// byte. Everything written is flushed by Flush(), Close() and the destructor.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_system.h"

namespace kaskom {

struct Session;

class ProgramFile {
  public:
    ProgramFile() = default;
    /// Adopts an open descriptor; `position` is where reading or writing starts.
    ProgramFile(FileDescriptor fd, std::string path, std::uint64_t position);
    ProgramFile(ProgramFile&& other) noexcept;
    ProgramFile& operator=(ProgramFile&& other) noexcept;
    ProgramFile(const ProgramFile&) = delete;
    ProgramFile& operator=(const ProgramFile&) = delete;
    ~ProgramFile();

    explicit operator bool() const { return static_cast<bool>(fd_); }
    const std::string& Path() const { return path_; }

    /// The next byte, or -1 at the end of the file.
    int ReadByte() {
        if (pos_ >= bufStart_ && pos_ < bufStart_ + bufLen_) {
            return static_cast<unsigned char>(buffer_[pos_++ - bufStart_]);
        }
        return ReadByteSlow();
    }
    /// Reads up to out.size() bytes; returns how many were read (0 at the end of the file).
    std::size_t Read(std::span<char> out);
    /// The rest of the file from the current position.
    std::string ReadRest();

    /// How ReadUntil ended.
    enum class Scan {
        Found,  ///< `stop` came (and was read); what stood before it was appended
        Limit,  ///< `out` reached `limit` bytes and the next byte is not `stop` (not read)
        End,    ///< the file ended first
    };
    /// Appends the bytes up to the next `stop` to `out`, which holds at most `limit` bytes.
    Scan ReadUntil(char stop, std::string& out, std::size_t limit);

    void WriteByte(std::uint8_t byte);
    void Write(std::string_view bytes);

    std::uint64_t Tell() const { return pos_; }
    void Seek(std::uint64_t position) { pos_ = position; }
    std::uint64_t Size() const;

    /// Flushes, then cuts the file to `size` bytes (raises 26/4 when that fails).
    void Truncate(std::uint64_t size);

    void Flush();
    /// Flushes and makes what was written durable (fsync); raises 26/4 when that fails.
    void Sync();
    /// Flushes and closes; a closed file stays closed.
    void Close();

  private:
    int ReadByteSlow();
    void FlushQuietly() noexcept;
    bool Fill();
    /// Moves the buffer's window to the write position when it lies outside (flushing the
    /// old window first); returns the position's offset in the buffer.
    std::size_t WriteWindowOffset();

    FileDescriptor fd_;
    std::string path_;
    std::uint64_t pos_ = 0;
    std::vector<char> buffer_;
    std::uint64_t bufStart_ = 0;  ///< file offset of buffer_[0]
    std::uint64_t bufLen_ = 0;    ///< valid bytes in buffer_
    bool dirty_ = false;          ///< buffer_ holds bytes not yet written
};

/// No limit for CopyBytes.
inline constexpr std::uint64_t kCopyAll = std::numeric_limits<std::uint64_t>::max();

/// Copies from the position of `source` to its end, but at most `limit` bytes, to the
/// position of `target`; returns how many bytes were copied. Raises as ProgramFile's reads
/// and writes do (30/3, 26/4, 26/5).
std::uint64_t CopyBytes(ProgramFile& source, ProgramFile& target, std::uint64_t limit = kCopyAll);

/// Opens `name` with a one-letter mode (see above).
ProgramFile OpenProgramFile(Session& session, std::string_view name, char mode,
                            bool fullName = false);

}  // namespace kaskom
