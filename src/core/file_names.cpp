/*
 * Wraps the existence check, delete and rename so that the last component of each path is matched
 * ignoring case before the system call; when nothing matches, the name is used as written.
 */
#include "core/file_names.h"

#include <cerrno>
#include <optional>

#include "core/file_system.h"

namespace kaskom {

std::string ResolveFileName(std::string_view path) {
    std::string wanted(path);
    if (wanted.empty() || EntryExists(wanted)) return wanted;
    const auto slash = wanted.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : wanted.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? wanted : wanted.substr(slash + 1);
    const std::optional<std::string> found = FindNameIgnoringCase(dir, base);
    // The directory part stays as written and only the last component is swapped, so
    // "data/p_time.fds" can become "data/P_TIME.FDS".
    return found ? dir + *found : wanted;
}

bool FileExists(std::string_view path) {
    return EntryExists(ResolveFileName(path));
}

int DeleteFile(std::string_view path) {
    const std::string resolved = ResolveFileName(path);
    // A file that is already gone counts as deleted, so deleting it a second time also returns 0.
    if (RemovePath(resolved) || errno == ENOENT) return 0;
    return errno;
}

bool RenameFile(std::string_view from, std::string_view to) {
    const std::string source = ResolveFileName(from);
    const std::string target = ResolveFileName(to);
    return RenamePath(source, target);
}

}  // namespace kaskom
