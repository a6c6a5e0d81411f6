/*
 * TextInput keeps one buffer. pos_ marks the next unread byte and len_ the end of the bytes read.
 * Refill moves the unread bytes to the front and reads more after them, adding what it dropped to
 * consumed_ for Offset. A view from a peek stays valid only until the next refill. TextOutput
 * gathers bytes and writes them once kFlushAt is reached, on Flush, or in its destructor.
 */
#include "tables/text_io.h"

#include <cstring>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/file_system.h"

namespace kaskom {
namespace {

constexpr std::size_t kInputBuffer = 64 * 1024;

}  // namespace

TextInput::TextInput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
    // Refill never reads past kInputBuffer, so the kInputPadding bytes after any view are always
    // readable.
    buffer_.resize(kInputBuffer + kInputPadding);
}

bool TextInput::Refill() {
    // Once a read returned nothing, end_ keeps every later Refill from reading again.
    if (end_) return false;
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, len_ - pos_);
        consumed_ += pos_;
        len_ -= pos_;
        pos_ = 0;
    }
    // A full buffer with nothing consumed holds a line of 64 KiB with no LF; PeekLine then returns
    // those bytes.
    if (len_ == kInputBuffer) return false;
    const ssize_t n = ReadNext(fd_, std::span(buffer_).subspan(len_, kInputBuffer - len_));
    if (n < 0) RaiseSystemError(kErrFileOpen, 3, name_);
    if (n == 0) {
        end_ = true;
        return false;
    }
    len_ += static_cast<std::size_t>(n);
    return true;
}

int TextInput::GetSlow() {
    while (pos_ >= len_) {
        if (!Refill()) return -1;
    }
    return static_cast<unsigned char>(buffer_[pos_++]);
}

int TextInput::Peek(std::size_t ahead) {
    // Refill moves the unread bytes to the front, so a small ahead always fits.
    while (pos_ + ahead >= len_) {
        if (!Refill()) return -1;
    }
    return static_cast<unsigned char>(buffer_[pos_ + ahead]);
}

std::string_view TextInput::PeekLine() {
    for (;;) {
        const std::string_view held(buffer_.data() + pos_, len_ - pos_);
        const std::size_t lf = held.find('\n');
        if (lf != std::string_view::npos) return held.substr(0, lf);
        if (!Refill()) return std::string_view(buffer_.data() + pos_, len_ - pos_);
    }
}

std::optional<std::string_view> TextInput::PeekWholeLine() {
    const std::string_view line = PeekLine();
    // When the view reaches len_, no LF follows in the buffer, as with a last line that has no LF.
    if (pos_ + line.size() >= len_) return std::nullopt;  // no LF after it
    return line;
}

TextOutput::TextOutput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
    buffer_.reserve(kFlushAt + 4096);
}

TextOutput::~TextOutput() {
    try {
        Flush();
    } catch (...) {  // a destructor must not throw; Flush() reports for callers that ask
    }
}

void TextOutput::Flush() {
    if (buffer_.empty()) return;
    const bool written = WriteAll(fd_, buffer_);
    // The buffer is cleared before raising, so the bytes of a failed write are dropped.
    buffer_.clear();
    if (!written) RaiseSystemError(kErrFileWrite, 4, name_);
}

}  // namespace kaskom
