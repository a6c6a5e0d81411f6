// Loading and saving the editor's files: CP1250 bytes on disk, at most 32000 of them.
//
// LoadEditorFile reads a file of at most kEditorTextLimit bytes; one that starts with a
// UTF-16 byte-order mark (either byte order) is converted to CP1250. SaveEditorFile writes
// the bytes under a temporary name and renames them over the old file, so that a failed save
// leaves the old file as it was.
//
// The editor holds the file as lines, and every byte as one character it keeps unchanged:
// SplitFileLines cuts the bytes at CR LF, LF and lone CR, each line keeping its own end;
// ShownChar gives the character the editor shows for a byte and FileByteOf the byte of a
// character, so that open and save give back every byte as it was.
//
//   LoadedFile f = LoadEditorFile(path);                  // f.result, f.text (CP1250)
//   for (const FileLine& line : SplitFileLines(f.text))   // line.bytes, line.end
//       for (char b : line.bytes) show(ShownChar(b));
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kaskom {

/// Longest editor text, in bytes of the file.
inline constexpr std::size_t kEditorTextLimit = 32000;

enum class LoadResult {
    Loaded,
    CannotOpen,  ///< the window shows "Nemohu otevřít soubor %s!"
    TooLarge,    ///< more than kEditorTextLimit bytes: "Soubor je prilis velky."
};

struct LoadedFile {
    LoadResult result = LoadResult::CannotOpen;
    std::string text;  ///< CP1250 bytes as in the file (UTF-16 converted)
};

/// Reads the file at `path` (a full path). Returns a verdict; never raises.
LoadedFile LoadEditorFile(const std::string& path);

/// Replaces the file at `path` with `bytes` through a temporary file. True when every byte
/// was written and the file renamed into place; false leaves the old file unchanged.
bool SaveEditorFile(const std::string& path, std::string_view bytes);

/// Bytes after a UTF-16 mark (FF FE little-endian, FE FF big-endian) as CP1250; other bytes
/// unchanged.
std::string FromUtf16IfMarked(std::string_view bytes);

/// How a line ends in the file; the last line of a file has no end.
enum class LineEnd { None, CrLf, Lf, Cr };

/// The bytes of a line end: "\r\n", "\n", "\r", or "" for None.
std::string_view LineEndBytes(LineEnd end);

/// The line end of the first line that has one; CR LF when there is none.
LineEnd DetectLineEnd(std::string_view bytes);

/// One line of a file: its bytes without the line end, and that end.
struct FileLine {
    std::string bytes;
    LineEnd end = LineEnd::None;
};

/// The lines of `bytes`: CR LF, LF and a CR not followed by LF each end a line. There is
/// always at least one line, and only the last has no end ("a\r\n" is "a" and "").
std::vector<FileLine> SplitFileLines(std::string_view bytes);

/// The character the editor shows for a file byte: its CP1250 character, except for bytes
/// that an editor would hide, turn into something else or show like another: the control
/// characters but TAB as their control pictures (0x00 as U+2400 "␀" … 0x1F, 0x7F as U+2421
/// "␡"), and the no-break space 0xA0 as U+2423 "␣", so it is not taken for a space.
char16_t ShownChar(unsigned char byte);

/// The file byte of a character in the editor: the inverse of ShownChar, and the CP1250 byte
/// of any other character (U+00A0 is 0xA0 as well); nothing when CP1250 has none.
std::optional<char> FileByteOf(char32_t character);

}  // namespace kaskom
