// Start-up of the window: from the start of the kaskom-gui process until its window has
// painted the status screen for the first time (the program ends itself then, through
// KASKOM_GUI_QUIT_AFTER_PAINT), on Qt's offscreen platform. Also kaskom's own start-up
// without a window (--version), which must stay at a few milliseconds. Read the median.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

/// Runs the program and returns the wall time until it ended; negative when it failed.
double RunSeconds(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1;
}

std::string BuildDir() {
    const char* dir = std::getenv("KASKOM_BUILD_DIR");
    return dir != nullptr ? dir : KASKOM_BUILD_DIR_DEFAULT;
}

void ProgramStartup(benchmark::State& state, const std::vector<std::string>& argv) {
    if (!std::filesystem::exists(argv[0])) {
        state.SkipWithError((argv[0] + " is not built").c_str());
        return;
    }
    for (auto _ : state) {
        const double seconds = RunSeconds(argv);
        if (seconds < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_WindowFirstPaint(benchmark::State& state) {
    // The program directory is a scratch directory holding a link to the program.
    const auto dir = std::filesystem::temp_directory_path() / "kaskom-gui-bench";
    std::filesystem::create_directories(dir);
    const auto program = dir / "kaskom-gui";
    std::filesystem::remove(program);
    std::filesystem::create_symlink(std::filesystem::absolute(BuildDir() + "/kaskom-gui"), program);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("KASKOM_GUI_QUIT_AFTER_PAINT", "1", 1);
    // The window keeps its place in the config directory: the scratch one, not the user's.
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ProgramStartup(state, {program.string()});
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WindowFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7);

void BM_KaskomWithoutWindow(benchmark::State& state) {
    ProgramStartup(state, {BuildDir() + "/kaskom", "--version"});
}
BENCHMARK(BM_KaskomWithoutWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7);

}  // namespace
