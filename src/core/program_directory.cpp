/*
 * Chooses the directory prefix for the program's files: an explicitly named directory first, then
 * a non-empty KASKOM_DIR, then the directory part of argv[0]. A program found in a directory whose
 * last component is bin or sbin, either as written or after realpath, gets the current directory
 * instead. Every result is either empty or ends in '/'.
 */
#include "core/program_directory.h"

#include <climits>
#include <cstdlib>

namespace kaskom {
namespace {

bool IsBinDirectoryName(std::string_view dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    const auto slash = dir.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? dir : dir.substr(slash + 1);
    return last == "bin" || last == "sbin";
}

/// True when `dir` names a bin or sbin directory as written or once resolved ("./" inside
/// /usr/bin, a symbolic link to it).
bool IsBinDirectory(const std::string& dir) {
    if (IsBinDirectoryName(dir)) return true;
    char resolved[PATH_MAX];
    // A directory that realpath cannot resolve (for example, one that does not exist) counts as
    // not bin.
    if (::realpath(dir.c_str(), resolved) == nullptr) return false;
    return IsBinDirectoryName(resolved);
}

}  // namespace

std::string DirectoryPrefix(std::string_view dir) {
    if (dir.empty()) return {};
    std::string prefix(dir);
    if (prefix.back() != '/') prefix.push_back('/');
    return prefix;
}

std::string ProgramDirOfProgram(std::string_view program) {
    const auto slash = program.rfind('/');
    // A bare name such as "kaskom", started through PATH, has no slash and so maps to the current
    // directory.
    if (slash == std::string_view::npos) return {};
    // The kept '/' makes the result a prefix already: "/opt/k/kaskom" gives "/opt/k/".
    std::string dir(program.substr(0, slash + 1));
    return IsBinDirectory(dir) ? std::string() : dir;
}

std::string ChooseProgramDir(std::string_view program, const std::optional<std::string>& named) {
    if (named) return DirectoryPrefix(*named);
    // An empty KASKOM_DIR is treated as unset and falls through to argv[0].
    if (const char* env = std::getenv("KASKOM_DIR"); env != nullptr && *env != '\0') {
        return DirectoryPrefix(env);
    }
    return ProgramDirOfProgram(program);
}

}  // namespace kaskom
