// The golden register memory of tests/fixtures/register: the simulated register's files and
// the data files KASKOM must make of them, written by hand. Tests compare with these.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace kaskom::test {

/// tests/fixtures/register in the source tree.
inline std::filesystem::path GoldenDir() {
    return std::filesystem::path(KASKOM_FIXTURE_DIR) / "register";
}

/// The whole text of one golden file ("11.dat", "11.set", "A0.txt", …).
inline std::string Golden(std::string_view name) {
    return ReadFile(GoldenDir() / name);
}

/// The journal lines of the last section of a journal file: what follows the date line and
/// the empty line, up to the STX of "Signature:" ("" when the file holds no section).
inline std::string JournalLines(const std::string& journal) {
    const std::size_t date = journal.rfind("\x02P");
    if (date == std::string::npos) return {};
    const std::size_t start = journal.find("\r\n\r\n", date);
    const std::size_t end = journal.find("\x02Signature:\r\n", date);
    if (start == std::string::npos || end == std::string::npos || end < start + 4) return {};
    return journal.substr(start + 4, end - start - 4);
}

}  // namespace kaskom::test
