// A paced PLU download through a serial device server: 300 items from the register
// simulator, which sends at the pace of 38400 baud, through Debian's ser2net (RFC 2217
// accepter) to kaskom. The network port adds no time of its own: the run takes the wire time
// of the register's bytes plus the waits the link prescribes (10 ms after opening, 100 ms
// before reading, the 1 ms flush), within 3 %. Counters: wire_ms, prescribed_ms and
// over_pct, the run's excess over both in per cent of the wire time. BM_LocalPluDownload
// runs the same download on the simulator's pseudo-terminal directly, so that a busy
// machine's share (the simulator's pacing runs late under load) shows beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/ser2net_server.h"
#include "support/temp_dir.h"

namespace kaskom::test {
namespace {

using namespace std::chrono_literals;

constexpr int kItems = 300;
constexpr double kBaud = 38400.0;
constexpr double kBitsPerByte = 10.0;
constexpr double kPrescribedMs = 111.0;
/// Bytes the register sends besides its blocks: ACK, ACK, ENQ and the closing EOT.
constexpr std::size_t kControlBytes = 4;

std::filesystem::path BuildDir() {
    const char* dir = std::getenv("KASKOM_BUILD_DIR");
    return dir != nullptr ? dir : KASKOM_BUILD_DIR_DEFAULT;
}

/// The simulator on `work`/com1 with `options`; nothing when it did not start.
std::unique_ptr<BackgroundProcess> StartSimulator(const TempDir& work,
                                                  const std::vector<std::string>& options) {
    std::vector<std::string> argv = {(BuildDir() / "kaskom-sim").string(), "--memory",
                                     (work / "memory").string(), "--link",
                                     (work / "com1").string()};
    argv.insert(argv.end(), options.begin(), options.end());
    auto simulator = std::make_unique<BackgroundProcess>(argv, (work / "sim.log").string());
    if (!simulator->ReadLine(10s)) return nullptr;
    return simulator;
}

/// Replaces the register's PLU file by `kItems` items made from its first record.
bool FillPluFile(const TempDir& work) {
    std::ifstream in(work / "memory" / "11.set");
    std::string header, record, line;
    while (std::getline(in, line)) {
        if (line.rfind("H ", 0) == 0) header = line;
        if (line.rfind("R ", 0) == 0 && record.empty()) record = line.substr(2);
    }
    if (header.empty() || record.size() < 16) return false;
    std::ofstream out(work / "memory" / "11.set", std::ios::trunc);
    out << header << "\n";
    char code[17];
    for (int item = 1; item <= kItems; ++item) {
        std::snprintf(code, sizeof code, "%016d", item);
        out << "R " << code << record.substr(16) << "\n";
    }
    return true;
}

/// The paced download on the simulator's pseudo-terminal (`network` false) or through
/// ser2net's RFC 2217 accepter in front of it.
void PluDownload(benchmark::State& state, bool network) {
    if (FindSer2net().empty()) {
        state.SkipWithError("ser2net is not installed (scripts/install-deps.sh)");
        return;
    }
    TempDir program;
    TempDir work;
    std::filesystem::create_symlink(std::filesystem::absolute(BuildDir() / "kaskom"),
                                    program / "kaskom");
    program.Write("KASKOM.INI", "zpozdeni=100\r\n");
    program.Write("t.cmd", "000001,1,7,1,era\r\n/20-00/11/;P_PLU\r\n");
    auto simulator = StartSimulator(work, {});
    if (!simulator) return state.SkipWithError("kaskom-sim did not start");
    simulator.reset();
    if (!FillPluFile(work)) return state.SkipWithError("no PLU file in the register");
    Ser2net server(work.Path(), (work / "com1").string());
    if (!server.Listening()) return state.SkipWithError("ser2net did not start");
    const Environment environment = {
        {"KASKOM_COM1", network ? server.Rfc2217Url() : (work / "com1").string()}};
    const std::vector<std::string> run = {(program / "kaskom").string(), "t.cmd"};

    // An unpaced run with the debug switch keeps work01.tmp: the bytes the register sends.
    simulator = StartSimulator(work, {});
    std::vector<std::string> debugRun = run;
    debugRun.push_back("/d");
    if (RunProcess(debugRun, environment, 60s).exitCode != 0) {
        return state.SkipWithError("the unpaced download failed");
    }
    const double registerBytes =
        static_cast<double>(std::filesystem::file_size(program / "work01.tmp") + kControlBytes);
    const double wireMs = registerBytes * kBitsPerByte * 1000.0 / kBaud;

    simulator = StartSimulator(work, {"--pace", "38400"});
    double overPct = 0;
    for (auto _ : state) {
        const ProcessResult paced = RunProcess(run, environment, 120s);
        if (paced.exitCode != 0) return state.SkipWithError("the paced download failed");
        const double tookMs = static_cast<double>(paced.elapsed.count());
        overPct = (tookMs - kPrescribedMs - wireMs) * 100.0 / wireMs;
        state.SetIterationTime(tookMs / 1000.0);
    }
    state.counters["wire_ms"] = wireMs;
    state.counters["prescribed_ms"] = kPrescribedMs;
    state.counters["over_pct"] = overPct;
}

void BM_NetworkPluDownload(benchmark::State& state) {
    PluDownload(state, true);
}
void BM_LocalPluDownload(benchmark::State& state) {
    PluDownload(state, false);
}
BENCHMARK(BM_NetworkPluDownload)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_LocalPluDownload)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace
}  // namespace kaskom::test
