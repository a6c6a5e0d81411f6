// Tables of the largest PLU transfer a command allows: 60001 records under the first
// description of file code 11, exported to CSV and JSON and imported back. The yardsticks
// are `xxd -p` over the same data file (export) and `xxd -r -p` over its hex digits (import),
// measured as the child's CPU time: a table way should cost no more. The "rss_growth_kB"
// counters show that memory stays flat whatever the size (records are streamed).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "convert/format_selection.h"
#include "convert/format_table.h"
#include "core/file_system.h"
#include "core/part_file.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "tables/table_export.h"
#include "tables/table_import.h"

namespace kaskom {
namespace {

// Benchmarks the export of a PLU data file to CSV or JSON and its import back, next to the CPU
// time xxd needs for the same bytes. PluFiles sets up a scratch directory with a description and a
// data file, then builds the column table from that description. Export streams the data file
// through ExportTable into a target file. Import reads such a file through DatWriter into a part
// file that is committed only when nothing faulted. The xxd benchmark spawns xxd with its standard
// input and output pointed at files and times it by the child's own CPU use.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kaskom-bench-XXXXXX");
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// One PLU line as the download writes it: code, flags, two prices, text, sales counters.
constexpr std::string_view kPluLine =
    "0000000000123456,01,0,0,1,0,0,0,0,0,0,0,00,0,00,00,00001230,00000456,"
    "\"Rohlik tukovy   \",+00000000000,+0000000,-00000000000,+0000000\r\n";

// ru_maxrss is a peak, in kilobytes on Linux, so the difference taken after a loop shows only
// growth above the highest point reached before it, never a shrink.
long MaxRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Members are built in declaration order, and session takes output, so output must stay declared
// before session.
struct PluFiles {
    ScratchDir dir;
    RecordingOutput output;
    Session session{output};
    ColumnTable table;

    // The description stream is a temporary, closed at the end of its statement, before
    // ReadTableHeader reads it by name from the ProgramDir set just before. The data stream closes
    // when the constructor ends, before any Export reads it.
    explicit PluFiles(std::size_t records) {
        std::ofstream(dir.Path() / "P_PLU.fds", std::ios::binary)
            << FormatHeaderLine(HeaderFitting(FormatTableEntries()[1]));
        std::ofstream data(dir.Path() / "P_PLU.dat", std::ios::binary);
        for (std::size_t i = 0; i < records; ++i) data << kPluLine;
        session.settings.ProgramDir = dir.Path().string() + "/";
        table = ColumnTable::ForHeader(ReadTableHeader(session, "P_PLU.fds", false));
    }
    std::string Path(const char* name) const { return (dir.Path() / name).string(); }

    // The target is truncated on each call, so every iteration rewrites the same file.
    void Export(const char* to, TableFormat format) {
        FileDescriptor fd = OpenFile(Path(to), O_WRONLY | O_CREAT | O_TRUNC);
        TextOutput out(fd.Get(), to);
        ProgramFile data = OpenProgramFile(session, "P_PLU.dat", 'r');
        ExportTable(table, data, out, ExportOptions{format, {}});
    }
    // writer.Finish runs before the faults are checked, and any fault aborts the process, so a
    // broken round trip cannot be reported as a timing. Commit is reached only when Faults is
    // empty.
    void Import(const char* from, TableFormat format) {
        FileDescriptor fd = OpenFile(Path(from), O_RDONLY);
        TextInput in(fd.Get(), from);
        PartFile part(session, "back.dat");
        DatWriter writer(table, part.File());
        const ImportOutcome outcome = format == TableFormat::Json ? ImportJson(table, in, writer)
                                                                  : ImportCsv(table, in, writer);
        writer.Finish();
        if (!outcome.Faults.empty()) std::abort();
        part.Commit();
    }
};

void BM_ExportPlu(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    const auto format = static_cast<TableFormat>(state.range(1));
    PluFiles files(records);
    const long rssBefore = MaxRssKb();
    for (auto _ : state) files.Export("table.out", format);
    // Throughput counts the data-file bytes, not the CSV or JSON bytes: for example 60001 records
    // times the length of kPluLine, per iteration.
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * records * kPluLine.size()));
    state.counters["rss_growth_kB"] = static_cast<double>(MaxRssKb() - rssBefore);
    state.SetLabel(format == TableFormat::Json ? "json" : "csv");
}
BENCHMARK(BM_ExportPlu)
    ->Args({1000, 0})
    ->Args({60001, 0})
    ->Args({1000, 1})
    ->Args({60001, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ImportPlu(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    const auto format = static_cast<TableFormat>(state.range(1));
    PluFiles files(records);
    // The input is exported once, in the same format, before the timed loop.
    files.Export("table.in", format);
    const long rssBefore = MaxRssKb();
    for (auto _ : state) files.Import("table.in", format);
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * records * kPluLine.size()));
    state.counters["rss_growth_kB"] = static_cast<double>(MaxRssKb() - rssBefore);
    state.SetLabel(format == TableFormat::Json ? "json" : "csv");
}
BENCHMARK(BM_ImportPlu)
    ->Args({1000, 0})
    ->Args({60001, 0})
    ->Args({1000, 1})
    ->Args({60001, 1})
    ->Unit(benchmark::kMillisecond);

/// Runs xxd with `options` from `input` to `output`; the child's CPU seconds (user and
/// system), negative when it could not run or failed.
double XxdCpuSeconds(const std::string& input, const std::string& output, bool reverse) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child: descriptor 0 reads the input and descriptor 1 writes the
    // output, created with mode 0644 and truncated.
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    char program[] = "xxd";
    char reverseFlag[] = "-r";
    char plain[] = "-p";
    char* forward[] = {program, plain, nullptr};
    char* backward[] = {program, reverseFlag, plain, nullptr};
    pid_t pid = 0;
    const int spawned =
        ::posix_spawnp(&pid, "xxd", &actions, nullptr, reverse ? backward : forward, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    // Turns a timeval into seconds, for example 1 s and 250000 µs become 1.25.
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_XxdOverTheSameFile(benchmark::State& state) {
    const bool reverse = state.range(0) != 0;
    PluFiles files(60001);
    // Makes hex.txt outside the timed loop, so the reverse case has its input. The result of this
    // run is not checked.
    XxdCpuSeconds(files.Path("P_PLU.dat"), files.Path("hex.txt"), false);
    for (auto _ : state) {
        const double seconds =
            reverse ? XxdCpuSeconds(files.Path("hex.txt"), files.Path("back.bin"), true)
                    : XxdCpuSeconds(files.Path("P_PLU.dat"), files.Path("out.txt"), false);
        if (seconds < 0) {
            state.SkipWithError("xxd did not run");
            return;
        }
        // With manual time, each iteration reports the child's CPU seconds instead of the wall
        // time measured by the benchmark library.
        state.SetIterationTime(seconds);
    }
    state.SetLabel(reverse ? "xxd -r -p (import yardstick)" : "xxd -p (export yardstick)");
}
BENCHMARK(BM_XxdOverTheSameFile)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kaskom
