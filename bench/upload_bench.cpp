// Upload of the largest PLU transfer a command allows: 60001 records under the first
// description of file code 11, from the text data file into the blocks of work02.tmp for the
// serial link. Smaller transfers show that time grows linearly and memory stays flat.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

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

void BM_UploadPlu(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    UploadScratchDir dir;
    {
        std::ofstream(dir.Path() / "P_PLU.fds", std::ios::binary)
            << FormatHeaderLine(HeaderFitting(FormatTableEntries()[1]));
        std::ofstream data(dir.Path() / "P_PLU.dat", std::ios::binary);
        for (std::size_t i = 0; i < records; ++i) data << kPluLine;
    }

    RecordingOutput output;
    Session session(output);
    session.settings.ProgramDir = dir.Path().string() + "/";
    session.command.DataFileName = "P_PLU.dat";
    session.command.DescriptionFileName = "P_PLU.fds";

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

}  // namespace
}  // namespace kaskom
