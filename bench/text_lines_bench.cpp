// The display text lines of "/92-00/": a data file of any size becomes the blocks of
// work02.tmp. Time grows linearly with the file, memory stays flat (rss_growth_kB): the
// lines are cut and sent on as they are read, never all held at once.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "convert/text_line_blocks.h"
#include "core/recording_output.h"
#include "core/session.h"

namespace kaskom {
namespace {

constexpr std::string_view kTextLine = "Dekujeme za nakup, tesime se na Vasi dalsi navstevu!\r\n";

long TextLinesMaxRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_TextLineBlocks(benchmark::State& state) {
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    std::string pattern = std::filesystem::temp_directory_path() / "kaskom-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no scratch directory");
        return;
    }
    const std::filesystem::path dir = pattern;
    std::size_t bytes = 0;
    {
        std::ofstream data(dir / "TEXT.dat", std::ios::binary);
        for (; bytes < megabytes * 1024 * 1024; bytes += kTextLine.size()) data << kTextLine;
    }
    RecordingOutput output;
    Session session(output);
    session.settings.ProgramDir = dir.string() + "/";
    session.command.DataFileName = "TEXT.dat";

    const long rssBefore = TextLinesMaxRssKb();
    for (auto _ : state) BuildTextLineBlocks(session);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["rss_growth_kB"] = static_cast<double>(TextLinesMaxRssKb() - rssBefore);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_TextLineBlocks)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kaskom
