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

}  // namespace kaskom::test
