// File system: the few operations on files and directories the system needs, in one place.
//
// Every other module reaches the disk through these functions (or through ProgramFile, which
// is built on them), so the file layer can be swapped or observed as a whole. Nothing here
// raises: each function returns a verdict and leaves errno as the failing call set it, so the
// caller decides which error code and place a failure means. Paths are used as given; case-
// insensitive lookup is FindNameIgnoringCase (ResolveFileName in file_names.h builds on it).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kaskom {

/// An open file descriptor that closes itself.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    explicit operator bool() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    /// Hands the descriptor over; this object is closed afterwards.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    /// Closes the descriptor. Returns false when close() failed (errno tells why); a closed
    /// descriptor closes successfully. errno is kept on success.
    bool Close();

  private:
    int fd_ = -1;
};

/// What an open that can read may reach.
enum class OpenTarget {
    RegularFile,     ///< data files, attributes, everything but the serial port
    TerminalDevice,  ///< a serial port: character devices only (else ENOTTY)
};

/// The one way the program opens a file: `path` with open(2) `flags`, never blocking (a FIFO
/// without a writer or a device must not hold the run), closed on exec and never becoming
/// the controlling terminal (O_NOCTTY). An open that can read (O_RDONLY, O_RDWR) takes
/// regular files only, unless `target` asks for a terminal device: a FIFO, device, directory
/// or socket fails as a file that cannot be opened (EINVAL). A created file gets mode 0666
/// minus the umask. The descriptor blocks again afterwards unless `flags` holds O_NONBLOCK.
/// Returns a closed descriptor on failure, errno telling why.
FileDescriptor OpenFile(std::string_view path, int flags,
                        OpenTarget target = OpenTarget::RegularFile);

/// True for the names that stand for standard input ("-" and "/dev/stdin").
bool NamesStandardInput(std::string_view path);

/// A descriptor of standard input of its own (closing it leaves standard input open). It
/// may be a pipe: read it in order (ProgramFile does). Closed on failure, errno telling why.
FileDescriptor DuplicateStandardInput();

/// Writes all of `bytes` at the descriptor's position, retrying interrupted writes. Returns
/// false when a write failed or stored nothing (errno tells why, 0 for "stored nothing").
bool WriteAll(int fd, std::string_view bytes);

/// Reads up to out.size() bytes at `offset`, retrying interrupted reads. Returns the count
/// (0 at the end of the file) or -1 with errno set.
ssize_t ReadAt(int fd, std::span<char> out, std::uint64_t offset);

/// Writes up to bytes.size() bytes at `offset`, retrying interrupted writes. Returns the count
/// stored or -1 with errno set.
ssize_t WriteAt(int fd, std::string_view bytes, std::uint64_t offset);

/// Reads up to out.size() bytes at the descriptor's position (for a pipe), retrying
/// interrupted reads. Returns the count (0 at the end) or -1 with errno set.
ssize_t ReadNext(int fd, std::span<char> out);

/// Makes what was written to the open file durable (fsync). False on failure, errno telling
/// why.
bool SyncFile(int fd);

/// The size of the open file; nothing when fstat failed (errno tells why).
std::optional<std::uint64_t> FileSize(int fd);

/// Cuts or extends the open file to `size` bytes. False on failure, errno telling why.
bool TruncateFile(int fd, std::uint64_t size);

/// The verdict of AppendWhole.
enum class AppendVerdict {
    Appended,    ///< every byte is in the file and synced
    NotOpened,   ///< the file could not be opened for appending (errno tells why)
    NotWritten,  ///< the bytes could not be stored whole; the file is as long as before
};

/// The one append of the program (the result log): opens `path` for appending (created with
/// mode 0666 minus the umask when missing; a symbolic link is followed, and the file must be
/// regular: anything else is NotOpened with EINVAL), stores `bytes` with one write(2) and
/// syncs them (best effort: a line every reader sees counts as appended). Bytes are never stored in
/// part: a short or failed write (a full disk) is cut back to the file's old length, so the next
/// append starts on a line of its own. errno tells the failure (ENOSPC for a short write).
AppendVerdict AppendWhole(std::string_view path, std::string_view bytes);

/// Writes `content` into the existing regular file `path` in place (truncated, written,
/// synced; a symbolic link there is not followed). The fallback for a file of the program's
/// own whose directory lets this user neither create nor rename a file over it (another
/// user's file in a sticky directory) but whose file lets the user write. Not atomic: a
/// reader may see it empty for a moment. False on failure, errno telling why.
bool OverwriteFileContents(std::string_view path, std::string_view content);

/// Removes the directory entry `path` when it is not a directory (unlink(2)). False on
/// failure, errno telling why (ENOENT: there was none).
bool UnlinkFile(std::string_view path);

/// The name of the user who owns `path` (the entry itself, links not followed), or of the
/// directory that would hold it when there is no such entry; the number when the user has
/// no name; "unknown" when neither can be read.
std::string OwnerOf(std::string_view path);

/// True when an entry of exactly that name exists (a symbolic link counts itself, whatever
/// it points at); false otherwise, errno telling why (ENOENT: there is none).
bool EntryExists(std::string_view path);

/// True when `path` names a regular file, following symbolic links.
bool IsRegularFile(std::string_view path);

/// When the file was made, in nanoseconds since the epoch: its birth time where the file
/// system keeps one, else the last change of its contents; 0 when it cannot be read.
std::int64_t CreationTimeNs(std::string_view path);

/// Renames `from` to `to`, replacing an existing `to`. False on failure, errno telling why.
bool RenamePath(std::string_view from, std::string_view to);

/// Deletes the file (or empty directory). False on failure, errno telling why.
bool RemovePath(std::string_view path);

/// The verdict of ListDirectory.
enum class ListVerdict {
    Listed,     ///< every entry was read
    NotOpened,  ///< the directory could not be opened (errno tells why, e.g. ENOENT)
    NotRead,    ///< reading it failed part way; the names read so far are kept
};

/// Appends the names of the entries of `dir` ("" means the current directory) to `names`, in
/// the order the directory gives them, leaving out "." and "..".
ListVerdict ListDirectory(std::string_view dir, std::vector<std::string>& names);

/// The name of the entry of `dir` ("" means the current directory) that equals `name`
/// ignoring letter case, non-ASCII Latin letters and CP1250 names included
/// (core/name_folding.h; the first the directory gives); nothing when there is none or
/// the directory cannot be read. errno is kept as it was before the call.
std::optional<std::string> FindNameIgnoringCase(std::string_view dir, std::string_view name);

// Replacing a file whole. Everything the program writes over an earlier version goes through
// one mechanism: the new content goes into a temporary file in the same directory, which is
// synced and renamed over the old one, and then the directory is synced, so that neither a
// killed process nor a power cut leaves a mixture or an empty file. A new file gets mode
// 0666 minus the umask; a replaced file keeps its permission bits.

/// The verdict of a replacement; after any failure the old file is as it was and no
/// temporary file remains.
enum class ReplaceVerdict {
    Replaced,
    NotWritable,          ///< the file exists and the user may not write it
    TemporaryNotCreated,  ///< the temporary file beside it could not be created
    NotWritten,           ///< the temporary file could not be written, given its mode or synced
    NotRenamed,           ///< the temporary file could not be renamed over the old one
};

/// Gives the file at `path` the new `content` (see above). A symbolic link keeps pointing at
/// the file it named, which is the one replaced. A file the user may not write is
/// NotWritable and stays as it is.
ReplaceVerdict ReplaceFileContents(std::string_view path, std::string_view content);

/// As ReplaceFileContents for the directory entry `path` itself: a symbolic link or a device
/// there is replaced by a plain file, never written through (a regular file there keeps its
/// permission bits). Never NotWritable; errno tells the failure.
ReplaceVerdict ReplaceFileEntryContents(std::string_view path, std::string_view content);

/// Creates the file `path` with `content` only when no entry of that name exists, whole or
/// not at all: a file that appeared meanwhile is kept (NotRenamed, errno EEXIST).
ReplaceVerdict CreateFileContents(std::string_view path, std::string_view content);

/// Puts the written file `temporary` in place of `target` (the end of a replacement whose
/// caller wrote and synced the temporary file itself): it takes the permission bits of the
/// regular file at `target`, when there is one, is renamed over that entry (a link there is
/// replaced, not followed) and the directory is synced.
/// False on failure (errno tells why); the temporary file then stays.
bool InstallFile(std::string_view temporary, std::string_view target);

}  // namespace kaskom
