// The PC side adds no time of its own to a transfer: a 500-item PLU download from a register
// that sends at the pace of 38400 baud should take the wire time of the register's bytes plus
// the prescribed waits (DTR settling, the pause before reading, the flush before the
// enquiry). The real kaskom runs against kaskom-sim; the counter "over_wire_pct" is the time
// beyond wire time and prescribed waits, in percent of the wire time. The claim is 1 %: a
// run above it ends with an error naming the figure. Measure the packages' Release build
// (KASKOM_BUILD_DIR=build-test/deb/obj) on a quiet machine: the sanitizers add about 1 %,
// a loaded machine more.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kaskom::test::BackgroundProcess;
using kaskom::test::RunProcess;

constexpr int kItems = 500;
constexpr double kBaud = 38400.0;
constexpr double kBitsPerByte = 10.0;
/// Waits the PC must make before and while reading: 10 ms after opening the port, 100 ms
/// before the session, the flush before the enquiry (1 ms).
constexpr double kPrescribedMs = 111.0;
/// Time the PC may add beyond wire time and prescribed waits, in percent of the wire time.
constexpr double kClaimPercent = 1.0;
/// Bytes the register sends besides its blocks: ACK, ACK, ENQ and the closing EOT.
constexpr std::size_t kControlBytes = 4;

std::string BuildDir() {
    const char* dir = std::getenv("KASKOM_BUILD_DIR");
    return dir != nullptr ? dir : KASKOM_BUILD_DIR_DEFAULT;
}

/// A scratch directory with a program directory and the register's memory.
class Scratch {
  public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "kaskom-wire-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
        fs::create_directories(Program());
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path Program() const { return root_ / "program"; }
    fs::path Memory() const { return root_ / "memory"; }
    std::string Com() const { return (root_ / "com1").string(); }

  private:
    fs::path root_;
};

/// The simulator on the scratch directory's "com1", running until destroyed; null when it
/// did not start.
std::unique_ptr<BackgroundProcess> StartRegister(const Scratch& scratch,
                                                 const std::vector<std::string>& options) {
    std::vector<std::string> argv = {BuildDir() + "/kaskom-sim", "--memory",
                                     scratch.Memory().string(), "--link", scratch.Com()};
    argv.insert(argv.end(), options.begin(), options.end());
    auto sim = std::make_unique<BackgroundProcess>(argv, "/dev/null");
    if (!sim->ReadLine(10s)) return nullptr;
    return sim;
}

/// Replaces the register's PLU file by `kItems` items made from its first record.
bool FillPluFile(const Scratch& scratch) {
    std::ifstream in(scratch.Memory() / "11.set");
    std::string header, record, line;
    while (std::getline(in, line)) {
        if (line.rfind("H ", 0) == 0) header = line;
        if (line.rfind("R ", 0) == 0 && record.empty()) record = line.substr(2);
    }
    if (header.empty() || record.size() < 16) return false;
    std::ofstream out(scratch.Memory() / "11.set", std::ios::trunc);
    out << header << "\n";
    char number[24];
    for (int item = 1; item <= kItems; ++item) {
        std::snprintf(number, sizeof number, "%016d", item);
        out << "R " << number << record.substr(16) << "\n";
    }
    return true;
}

/// Runs the download of the PLU file with `options`; the run's wall time in ms, or -1.
double Download(const Scratch& scratch, const std::vector<std::string>& options) {
    std::ofstream(scratch.Program() / "t.cmd", std::ios::binary)
        << "000001,1,7,1,era\r\n/20-00/11/;P_PLU\r\n";
    std::vector<std::string> argv = {(scratch.Program() / "kaskom").string(), "t.cmd"};
    argv.insert(argv.end(), options.begin(), options.end());
    const auto result = RunProcess(argv, {{"KASKOM_COM1", scratch.Com()}}, 120s);
    return result.exitCode == 0 ? static_cast<double>(result.elapsed.count()) : -1;
}

void BM_WireSpeedPluDownload(benchmark::State& state) {
    if (!fs::exists(BuildDir() + "/kaskom") || !fs::exists(BuildDir() + "/kaskom-sim")) {
        state.SkipWithError("kaskom and kaskom-sim must be built");
        return;
    }
    Scratch scratch;
    fs::create_symlink(fs::absolute(BuildDir() + "/kaskom"), scratch.Program() / "kaskom");
    std::ofstream(scratch.Program() / "KASKOM.INI", std::ios::binary) << "zpozdeni=100\r\n";
    // The first start writes the sample memory; the PLU file then grows to 500 items. An
    // unpaced run with the debug switch keeps work01.tmp: the bytes the register sends.
    const bool started = StartRegister(scratch, {}) != nullptr;  // stopped again at once
    if (!started || !FillPluFile(scratch)) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    std::size_t registerBytes = 0;
    {
        const auto sim = StartRegister(scratch, {});
        if (!sim || Download(scratch, {"/d"}) < 0) {
            state.SkipWithError("the unpaced download failed");
            return;
        }
        registerBytes = fs::file_size(scratch.Program() / "work01.tmp") + kControlBytes;
    }
    const double wireMs = static_cast<double>(registerBytes) * kBitsPerByte * 1000.0 / kBaud;

    const auto sim = StartRegister(scratch, {"--pace", "38400"});
    double overPercent = 0;
    for (auto _ : state) {
        const double tookMs = Download(scratch, {});
        if (tookMs < 0 || !sim) {
            state.SkipWithError("the paced download failed");
            return;
        }
        state.SetIterationTime(tookMs / 1000.0);
        overPercent = (tookMs - kPrescribedMs - wireMs) * 100.0 / wireMs;
    }
    if (overPercent > kClaimPercent) {
        const std::string figure = std::to_string(overPercent) + " % over wire time (claim: 1 %)";
        state.SkipWithError(figure.c_str());
        return;
    }
    state.counters["register_bytes"] = static_cast<double>(registerBytes);
    state.counters["wire_ms"] = wireMs;
    state.counters["over_wire_pct"] = overPercent;
}
BENCHMARK(BM_WireSpeedPluDownload)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
