// Upload of the largest PLU transfer a command allows: 60001 records under the first
// description of file code 11, from the text data file into the blocks of work02.tmp for the
// serial link. Smaller transfers show that time grows linearly and memory stays flat.
// BM_XxdDecodesTheSameDigits is the yardstick: `xxd -r -p` turning the hex digits of the same
// work file back into bytes, from standard input (the upload should take no longer).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/format_selection.h"
#include "convert/upload.h"
#include "core/recording_output.h"
#include "core/session.h"

namespace kaskom {
namespace {

class UploadScratchDir {
  public:
    UploadScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kaskom-bench-XXXXXX");
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~UploadScratchDir() {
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

long UploadMaxRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/// Writes the PLU data file of `records` records and its description into `dir`.
void WritePluFiles(const std::filesystem::path& dir, std::size_t records) {
    std::ofstream(dir / "P_PLU.fds", std::ios::binary)
        << FormatHeaderLine(HeaderFitting(FormatTableEntries()[1]));
    std::ofstream data(dir / "P_PLU.dat", std::ios::binary);
    for (std::size_t i = 0; i < records; ++i) data << kPluLine;
}

void PointAtPluFiles(Session& session, const std::filesystem::path& dir) {
    session.settings.ProgramDir = dir.string() + "/";
    session.command.DataFileName = "P_PLU.dat";
    session.command.DescriptionFileName = "P_PLU.fds";
}

void BM_UploadPlu(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    UploadScratchDir dir;
    WritePluFiles(dir.Path(), records);
    RecordingOutput output;
    Session session(output);
    PointAtPluFiles(session, dir.Path());

    const long rssBefore = UploadMaxRssKb();
    for (auto _ : state) {
        ConversionState conversion;
        PrepareUpload(session, conversion);
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * records * kPluLine.size()));
    state.counters["records"] = static_cast<double>(records);
    state.counters["rss_growth_kB"] = static_cast<double>(UploadMaxRssKb() - rssBefore);
}
BENCHMARK(BM_UploadPlu)->Arg(1000)->Arg(10000)->Arg(60001)->Unit(benchmark::kMillisecond);

/// Runs `xxd -r -p` with `input` as standard input and its output thrown away; the wall time
/// in seconds, negative when it could not run or failed.
double XxdSeconds(const std::filesystem::path& input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char program[] = "xxd";
    char reverse[] = "-r";
    char plain[] = "-p";
    char* argv[] = {program, reverse, plain, nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "xxd", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1;
}

void BM_XxdDecodesTheSameDigits(benchmark::State& state) {
    UploadScratchDir dir;
    WritePluFiles(dir.Path(), 60001);
    RecordingOutput output;
    Session session(output);
    PointAtPluFiles(session, dir.Path());
    ConversionState conversion;
    PrepareUpload(session, conversion);
    for (auto _ : state) {
        const double seconds = XxdSeconds(dir.Path() / "work02.tmp");
        if (seconds < 0) {
            state.SkipWithError("xxd -r -p did not run");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["work_file_bytes"] =
        static_cast<double>(std::filesystem::file_size(dir.Path() / "work02.tmp"));
}
BENCHMARK(BM_XxdDecodesTheSameDigits)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kaskom
