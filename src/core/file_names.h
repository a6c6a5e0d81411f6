// File names in the program's directory, matched without regard to letter case (non-ASCII
// Latin letters too, in UTF-8 or CP1250 names: core/name_folding.h).
//
// The register names its files in upper case ("P_TIME.FDS") while the utilities open them in
// any case ("p_time.fds"). On Linux an existing file is therefore looked up ignoring case in
// the last component of its path; a file that does not exist is created as written.
#pragma once

#include <string>
#include <string_view>

namespace kaskom {

/// The path of an existing entry whose last component equals that of `path` ignoring
/// letter case (the exact name is preferred); `path` unchanged when there is none.
std::string ResolveFileName(std::string_view path);

/// True when an entry of that name (ignoring case) exists.
bool FileExists(std::string_view path);

/// Deletes the file (found ignoring case). Returns 0 on success or when it did not exist,
/// otherwise the errno of the failure.
int DeleteFile(std::string_view path);

/// Renames `from` (found ignoring case) to `to` (replacing an existing `to`, also found
/// ignoring case). Returns true on success; errno tells why not.
bool RenameFile(std::string_view from, std::string_view to);

}  // namespace kaskom
