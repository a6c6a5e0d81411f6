// The table editor with a full PLU memory: a data file of 60,001 records (the most a
// download writes) is opened as a table and the view scrolled to its last record, on Qt's
// offscreen platform. Each iteration is one whole opening: the file read, the window built
// and shown, the last screen of records painted. The claim: under one second (the
// iteration's time; a slower run ends with an error naming its figure). Run
// build/kaskom_table_bench.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/recording_output.h"
#include "core/session.h"
#include "ui/offscreen_run.h"
#include "ui/qt_output.h"
#include "ui/table_model.h"
#include "ui/table_window.h"

namespace {

constexpr int kRecords = 60001;
constexpr double kClaimSeconds = 1.0;

/// A PLU file of `kRecords` two-price records in the program directory `dir`.
void WritePluFile(const std::filesystem::path& dir) {
    std::ofstream fds(dir / "P_PLU.fds", std::ios::binary);
    fds << "11,00,EA61,00,0000,01,00,08,08,02,08,10,00,00,00,0A,0A";
    for (int i = 0; i < 70; ++i) fds << ",00";
    fds << "\r\n";
    std::ofstream dat(dir / "P_PLU.dat", std::ios::binary);
    char line[256];
    for (int i = 1; i <= kRecords; ++i) {
        std::snprintf(line, sizeof line,
                      "%016d,01,1,1,1,1,1,0,0,1,0,1,00,3,00,00,%08d,%08d,\"ZBOZI %06d    \","
                      "+00000012345,-0000001,+00000000000,+0000000\r\n",
                      i, 1000 + i % 9000, 2000 + i % 9000, i);
        dat << line;
    }
}

void OpenAndScrollToTheEnd(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kaskom-table-bench";
    std::filesystem::create_directories(dir);
    WritePluFile(dir);
    kaskom::RecordingOutput silent;
    kaskom::Session session(silent);
    session.settings.ProgramDir = dir.string() + "/";
    kaskom::QtOutput output;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        kaskom::TableWindow window(
            session, output, kaskom::TableDocument::Open(session, (dir / "P_PLU.dat").string()),
            [](auto&&...) { return false; });
        window.show();
        const bool atEnd = window.ScrollToEnd();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (window.Model().rowCount() != kRecords || !atEnd) {
            state.SkipWithError("the table did not show every record");
            break;
        }
        slowest = std::max(slowest, took.count());
        state.SetIterationTime(took.count());
        window.Undo().setClean();
    }
    std::filesystem::remove_all(dir);
    state.counters["slowest_s"] = slowest;
    if (slowest > kClaimSeconds) {
        state.SkipWithError(("opening took " + std::to_string(slowest) + " s, over 1 s").c_str());
    }
}
BENCHMARK(OpenAndScrollToTheEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // The window keeps its column widths in the user's config: here in a scratch directory.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / "kaskom-table-bench-config";
    const int code = kaskom::RunOffscreen(argc, argv, config.string(), [&] {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
    std::filesystem::remove_all(config);
    return code;
}
