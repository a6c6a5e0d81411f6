/*
 * Reads and writes the editor's files and maps bytes to shown characters and back. LoadEditorFile
 * reads at most one byte past kEditorTextLimit, which is enough to spot an oversized file, and
 * converts UTF-16 that has a byte-order mark to CP1250. SplitFileLines and DetectLineEnd give the
 * editor its lines and default line end. ShownChar and FileByteOf are inverses on control bytes,
 * DEL and the no-break space.
 */
#include "ui/editor_file.h"

#include <fcntl.h>

#include <span>

#include "core/file_system.h"
#include "ui/cp1250.h"

namespace kaskom {
namespace {

/// U+2400 "␀" and the pictures of the control characters after it.
constexpr char16_t kControlPictures = 0x2400;
constexpr char16_t kDeletePicture = 0x2421;        ///< "␡"
constexpr char16_t kNoBreakSpacePicture = 0x2423;  ///< "␣"

/// Reads at most `limit` + 1 bytes, so that a file above the limit shows without reading it
/// all. False when the file cannot be read.
bool ReadBounded(int fd, std::size_t limit, std::string& out) {
    // Reading exactly limit + 1 bytes, for example 32001, proves the file is above the limit
    // without reading the rest.
    out.resize(limit + 1);
    std::size_t done = 0;
    while (done < out.size()) {
        // Each read uses offset `done`, so a short read continues where it stopped; 0 means end of
        // file.
        const ssize_t n = ReadAt(fd, std::span<char>(out.data() + done, out.size() - done), done);
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return true;
}

}  // namespace

LoadedFile LoadEditorFile(const std::string& path) {
    LoadedFile loaded;
    const FileDescriptor file = OpenFile(path, O_RDONLY);
    // result stays CannotOpen for both an open failure and a read failure.
    if (!file) return loaded;
    std::string bytes;
    if (!ReadBounded(file.Get(), kEditorTextLimit, bytes)) return loaded;
    if (bytes.size() > kEditorTextLimit) {
        loaded.result = LoadResult::TooLarge;
        return loaded;
    }
    loaded.result = LoadResult::Loaded;
    loaded.text = FromUtf16IfMarked(bytes);
    return loaded;
}

bool SaveEditorFile(const std::string& path, std::string_view bytes) {
    return ReplaceFileContents(path, bytes) == ReplaceVerdict::Replaced;
}

std::string FromUtf16IfMarked(std::string_view bytes) {
    if (bytes.size() < 2) return std::string(bytes);
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    const bool little = first == 0xFF && second == 0xFE;
    const bool big = first == 0xFE && second == 0xFF;
    if (!little && !big) return std::string(bytes);
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Starts past the mark and drops an odd trailing byte. For example, FF FE 41 00 is
    // little-endian with a = 0x41 and b = 0x00, giving unit 0x0041.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(little ? (b << 8) | a : (a << 8) | b));
    }
    return Utf16ToCp1250(units);
}

std::string_view LineEndBytes(LineEnd end) {
    switch (end) {
        case LineEnd::CrLf:
            return "\r\n";
        case LineEnd::Lf:
            return "\n";
        case LineEnd::Cr:
            return "\r";
        case LineEnd::None:
            break;
    }
    return {};
}

LineEnd DetectLineEnd(std::string_view bytes) {
    const auto at = bytes.find_first_of("\r\n");
    if (at == std::string_view::npos) return LineEnd::CrLf;
    if (bytes[at] == '\n') return LineEnd::Lf;
    // A CR at the very end counts as a lone CR; "a\r\nb" gives CrLf and "a\rb" gives Cr.
    return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
}

std::vector<FileLine> SplitFileLines(std::string_view bytes) {
    // Starting with one empty line means empty input yields one line with end None, and each line
    // end opens a new line.
    std::vector<FileLine> lines(1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            lines.back().bytes.push_back(c);
            continue;
        }
        if (c == '\n') {
            lines.back().end = LineEnd::Lf;
        } else if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            lines.back().end = LineEnd::CrLf;
            // Skips the LF so the pair makes one line end, not two.
            ++i;
        } else {
            lines.back().end = LineEnd::Cr;
        }
        lines.emplace_back();
    }
    return lines;
}

char16_t ShownChar(unsigned char byte) {
    // TAB stays as itself; every other byte below 0x20 maps to U+2400 plus the byte, for example
    // 0x0A to U+240A.
    if (byte < 0x20 && byte != '\t') return static_cast<char16_t>(kControlPictures + byte);
    if (byte == 0x7F) return kDeletePicture;
    if (byte == 0xA0) return kNoBreakSpacePicture;
    return static_cast<char16_t>(Cp1250ToUnicode(byte));
}

std::optional<char> FileByteOf(char32_t character) {
    if (character >= kControlPictures && character < kControlPictures + 0x20 &&
        character != kControlPictures + '\t') {
        return static_cast<char>(character - kControlPictures);
    }
    if (character == kDeletePicture) return '\x7F';
    if (character == kNoBreakSpacePicture) return '\xA0';
    const char byte = Cp1250FromUnicode(character);
    // A '?' from Cp1250FromUnicode means there is no byte, unless the character was '?' itself.
    if (byte == '?' && character != U'?') return std::nullopt;
    return byte;
}

}  // namespace kaskom
