// Work files and the small file helpers every conversion uses.
//
// The links and the conversions meet only through work files: the download side of a link
// stores what the register sent in work01.tmp, the upload conversion writes the blocks to
// send into work02.tmp. Both hold text blocks: STX, a sequence digit, data, two checksum
// digits and CR. This module writes such blocks and offers the line and character helpers
// (ReadLine, WriteLine, WriteTextLine, ReadCheckedChar) used wherever text files are read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/program_file.h"

namespace kaskom {

inline constexpr std::string_view kReceivedWorkFile = "work01.tmp";
inline constexpr std::string_view kSendWorkFile = "work02.tmp";

/// Hex digits of records the conversions hold at once (the record buffer).
inline constexpr std::size_t kRecordBufferSize = 32768;

/// Longest line ReadLine accepts, its LF included.
inline constexpr std::size_t kMaxLineLength = 1024;

/// Writes one text block: STX, `body` (sequence digit up to the last data character), the
/// checksum of `body` and CR.
void WriteTextBlock(ProgramFile& file, std::string_view body);

/// A line as ReadLine leaves it.
struct LineBuffer {
    std::string text;        ///< the characters read, the LF included when there was one
    bool endOfFile = false;  ///< the file was exhausted before the first character
};

/// Reads up to and including LF (or the end of the file) into `line` and returns the
/// length. A line longer than 1024 characters with its LF raises 57/2.
std::size_t ReadLine(ProgramFile& file, LineBuffer& line);

/// Writes a line back as ReadLine read it; one longer than 1024 characters raises 57/3.
void WriteLine(ProgramFile& file, const LineBuffer& line);

/// Writes `text` and CR LF and pushes them to the file: a failed write raises 26/17, a
/// write that stored nothing 26/18.
void WriteTextLine(ProgramFile& file, std::string_view text);

/// Checks one character (-1 for the end of its source) against a class: 'C' any
/// character, 'H' a hex digit, 'N' a decimal digit, 'T' a template character. The end of
/// the source or a character outside the class raises `code`/`place`; an unknown class
/// raises 71/1. Returns the character.
char CheckCharClass(int c, std::uint32_t code, std::uint32_t place, char charClass);

/// Reads the next character of `file` and checks it as CheckCharClass does.
inline char ReadCheckedChar(ProgramFile& file, std::uint32_t code, std::uint32_t place,
                            char charClass) {
    return CheckCharClass(file.ReadByte(), code, place, charClass);
}

}  // namespace kaskom
