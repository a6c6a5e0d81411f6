#include "utilities/utility_files.h"

#include <fstream>

#include "core/file_names.h"
#include "core/session.h"
#include "jobs/replace_file.h"

namespace kaskom {

std::string UtilityFilePath(const Session& session, std::string_view name) {
    return ResolveFileName(ProgramPath(session, name));
}

void ReplaceUtilityFile(const Session& session, std::string_view name, std::string_view content) {
    ReplaceFileWhole(UtilityFilePath(session, name), content);
}

std::optional<std::string> ReadFileBounded(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(limit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace kaskom
