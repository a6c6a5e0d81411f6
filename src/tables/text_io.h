// TextInput and TextOutput: buffered byte streams over a file descriptor (a file, standard
// input or output) for the table formats, which read and write far more than a data file
// line and must not hold a whole file.
//
// TextInput reads 64 KiB at a time and can look ahead within its buffer (Peek), so the CSV
// reader can check what follows a character and the first line can be inspected before
// reading starts (PeekLine); a reader that takes a whole line at once looks at it with
// PeekWholeLine and passes over it with Skip. The buffer holds kInputPadding bytes more than
// it ever fills, so a parser that reads in wide blocks (simdjson) may read past the end of a
// line it was shown. TextOutput gathers bytes and writes them in large pieces.
// A failed read or write raises 30/3 or 26/4 naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kaskom {

/// Readable bytes after any byte a TextInput shows (their values mean nothing).
inline constexpr std::size_t kInputPadding = 64;

class TextInput {
  public:
    /// Reads the descriptor `fd` (not closed here); `name` is what failures name.
    TextInput(int fd, std::string name);

    /// The next byte, or -1 at the end.
    int Get() {
        if (pos_ < len_) return static_cast<unsigned char>(buffer_[pos_++]);
        return GetSlow();
    }
    /// The byte after the next `ahead` ones without reading them (ahead < 4096), -1 at the end.
    int Peek(std::size_t ahead = 0);
    /// The bytes up to the first LF (at most 64 KiB) without reading them.
    std::string_view PeekLine();
    /// The bytes up to the first LF (without it) when an LF follows within 64 KiB; nothing
    /// otherwise. kInputPadding bytes after the view may be read.
    std::optional<std::string_view> PeekWholeLine();
    /// Passes over `count` bytes that a Peek has shown.
    void Skip(std::size_t count) { pos_ += count; }
    /// Bytes read so far.
    std::uint64_t Offset() const { return consumed_ + pos_; }
    const std::string& Name() const { return name_; }

  private:
    int GetSlow();
    /// Keeps the unread bytes and reads more after them; false when nothing more came.
    bool Refill();

    int fd_;
    std::string name_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::uint64_t consumed_ = 0;
    bool end_ = false;
};

class TextOutput {
  public:
    TextOutput(int fd, std::string name);
    ~TextOutput();
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    void Put(char c) {
        buffer_.push_back(c);
        if (buffer_.size() >= kFlushAt) Flush();
    }
    void Write(std::string_view bytes) {
        buffer_.append(bytes);
        if (buffer_.size() >= kFlushAt) Flush();
    }
    /// Writes what is gathered; raises 26/4 when the write fails.
    void Flush();

  private:
    static constexpr std::size_t kFlushAt = 64 * 1024;
    int fd_;
    std::string name_;
    std::string buffer_;
};

}  // namespace kaskom
