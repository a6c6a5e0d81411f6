#include "core/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace kaskom {
namespace {

bool EntryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

std::string ResolveFileName(std::string_view path) {
    std::string wanted(path);
    if (wanted.empty() || EntryExists(wanted)) return wanted;
    const auto slash = wanted.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : wanted.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? wanted : wanted.substr(slash + 1);
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), ::closedir);
    if (!listing) return wanted;
    const int savedErrno = errno;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (EqualsIgnoringCase(entry->d_name, base)) {
            errno = savedErrno;
            return slash == std::string::npos ? std::string(entry->d_name) : dir + entry->d_name;
        }
    }
    errno = savedErrno;
    return wanted;
}

bool FileExists(std::string_view path) {
    return EntryExists(ResolveFileName(path));
}

int DeleteFile(std::string_view path) {
    const std::string resolved = ResolveFileName(path);
    if (std::remove(resolved.c_str()) == 0 || errno == ENOENT) return 0;
    return errno;
}

bool RenameFile(std::string_view from, std::string_view to) {
    const std::string source = ResolveFileName(from);
    const std::string target = ResolveFileName(to);
    return std::rename(source.c_str(), target.c_str()) == 0;
}

}  // namespace kaskom
