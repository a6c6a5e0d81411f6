// ReadTextLine: one line of a text file such as KASKOM.INI or a data file read line by line.
//
// A line is the bytes up to CR or LF, without them. A CR LF pair counts as one line end; a
// lone CR or a lone LF ends a line as well, and the byte after it belongs to the next line.
// A last line that ends without a line end is dropped: files written by the system always end
// their lines. A line of `size` bytes or more raises ErrorCode 23, place 1.
#pragma once

#include <cstddef>
#include <string>

namespace kaskom {

class ProgramFile;

/// The usual limit: lines of at most 255 bytes.
inline constexpr std::size_t kTextLineSize = 256;

/// Reads the next line into `line`. Returns false at the end of the file (also when the
/// file ends inside a line, which is then dropped).
bool ReadTextLine(ProgramFile& file, std::string& line, std::size_t size = kTextLineSize);

}  // namespace kaskom
