// ReplaceFileWhole: give a file new content so that readers see either the old or the new
// content, never a mixture or a truncated file.
//
// ReplaceFileContents (core/file_system.h) does the work; this gives its verdicts the error
// codes of a command-file rewrite. Used where a command file is rewritten.
#pragma once

#include <cstdint>
#include <string_view>

namespace kaskom {

/// The code of a failed replacement, and its place when the bytes could not be written.
inline constexpr std::uint32_t kReplaceFailed = 89;
inline constexpr std::uint32_t kReplaceWriteFailed = 172;

/// Replaces the file at `path` with `content`. A file without write permission raises 30/1
/// as opening it for writing would. Failures raise 89 (place 171: the temporary
/// file cannot be created, 172: it cannot be written or synced, 173: it cannot be renamed
/// over the old file); the old file is then left as it was and no temporary file remains.
void ReplaceFileWhole(std::string_view path, std::string_view content);

}  // namespace kaskom
