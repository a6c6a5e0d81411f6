#include "utilities/utility_files.h"

#include <fcntl.h>

#include "core/file_names.h"
#include "core/file_system.h"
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

// CR and LF both end a line, and empty lines are skipped, so CR LF never yields an empty line. A
// line that reaches limit is returned early, and the rest comes back as the next line. The result
// is false only at end of file with nothing gathered.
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

// Reads at most limit bytes from offset 0 and keeps going after short reads. A shorter file gives
// just its own bytes, and an open or read error gives nothing.
std::optional<std::string> ReadFileBounded(const std::string& path, std::size_t limit) {
    const FileDescriptor file = OpenFile(path, O_RDONLY);
    if (!file) return std::nullopt;
    std::string bytes(limit, '\0');
    std::size_t filled = 0;
    while (filled < limit) {
        const ssize_t n = ReadAt(file.Get(), std::span(bytes).subspan(filled), filled);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace kaskom
