/*
 * Links the built kaskom into a test directory and runs it there through the shell. Output goes to
 * files, and the exit status is decoded.
 */
#include "kaskom_runner.h"

#include <sys/wait.h>

#include <cstdlib>

namespace kaskom::test {

bool InstallKaskom(const std::filesystem::path& dir) {
    const char* build = std::getenv("KASKOM_BUILD_DIR");
    if (!build) return false;
    // std::filesystem::create_symlink throws when dir/kaskom already exists, so each directory can
    // be installed into once.
    std::filesystem::create_symlink(std::filesystem::path(build) / "kaskom", dir / "kaskom");
    return true;
}

int RunKaskom(const std::filesystem::path& dir, const std::string& env, const std::string& args) {
    const std::string command = "cd '" + dir.string() + "' && " + env + " timeout 30 ./kaskom " +
                                args + " </dev/null >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    // A normal exit gives its code, which is 124 when `timeout` stopped the program. A death by
    // signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kaskom::test
