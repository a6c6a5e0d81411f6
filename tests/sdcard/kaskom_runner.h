// Running the real kaskom program from a test: a link to build/kaskom in a temporary program
// directory (so that the directory is its ProgramDir), started there with extra environment
// and a deadline. KASKOM_BUILD_DIR names the build directory; without it the tests skip.
#pragma once

#include <filesystem>
#include <string>

namespace kaskom::test {

/// Links the program into `dir`; false when KASKOM_BUILD_DIR is not set.
bool InstallKaskom(const std::filesystem::path& dir);

/// Runs "./kaskom `args`" in `dir` with `env` ("NAME='value' ..." or "env -u NAME") in
/// front, standard output and error into stdout.txt and stderr.txt. Returns the exit code;
/// 124 when it ran longer than 30 seconds, -1 when it died of a signal.
int RunKaskom(const std::filesystem::path& dir, const std::string& env, const std::string& args);

}  // namespace kaskom::test
