#include "utilities/utility_files.h"

#include <fstream>

#include "core/file_names.h"
#include "core/program_file.h"
#include "core/session.h"
#include "jobs/replace_file.h"

namespace kaskom {

std::string UtilityFilePath(const Session& session, std::string_view name) {
    return ResolveFileName(ProgramPath(session, name));
}

void ReplaceUtilityFile(const Session& session, std::string_view name, std::string_view content) {
    ReplaceFileWhole(UtilityFilePath(session, name), content);
}

bool NextTextLine(ProgramFile& file, std::string& line, std::size_t limit) {
    line.clear();
    for (int c = file.ReadByte(); c >= 0; c = file.ReadByte()) {
        if (c == '\r' || c == '\n') {
            if (line.empty()) continue;
            return true;
        }
        line.push_back(static_cast<char>(c));
        if (line.size() == limit) return true;
    }
    return !line.empty();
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
