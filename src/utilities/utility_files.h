// File helpers of the register utilities: names beside the program, read whole and
// replaced whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kaskom {

class ProgramFile;
struct Session;

/// The path of `name` beside the program, matched ignoring letter case when it exists, so
/// that "Glogo1.dat" replaces an existing "GLOGO1.dat" instead of standing beside it.
std::string UtilityFilePath(const Session& session, std::string_view name);

/// Gives the file `name` beside the program the content `content`, whole or not at all
/// (temporary file renamed into place). Raises 30/1 for a file without write permission,
/// 89/171 to 89/173 when the temporary file cannot be made, written or renamed.
void ReplaceUtilityFile(const Session& session, std::string_view name, std::string_view content);

/// The next non-empty line of `file` (ended by CR or LF; a longer line comes in pieces of
/// `limit` characters) into `line`; false at the end of the file. Raises 30/3 when reading
/// fails.
bool NextTextLine(ProgramFile& file, std::string& line, std::size_t limit);

/// At most `limit` bytes of the file at `path` (a full path); nothing when it cannot be
/// opened or read. Raises nothing.
std::optional<std::string> ReadFileBounded(const std::string& path, std::size_t limit);

}  // namespace kaskom
