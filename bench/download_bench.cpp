// Download of the largest PLU transfer a command allows: 60001 records under the first
// description of file code 11, received over the serial link (eight records per block), into
// the text data file. Smaller transfers show that time grows linearly and memory stays flat.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "convert/download.h"
#include "convert/format_selection.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "convert/serial_blocks.h"

namespace kaskom {
namespace {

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

// A serial work01.tmp with `records` PLU records, 8 per block as the register sends them.
std::string PluWorkFile(std::size_t records) {
    const SetHeader header = HeaderFitting(FormatTableEntries()[1]);
    std::string record;
    record += "0000000000123456";                   // PLU code
    record += "0100000000000000";                   // flags and links
    record += "0000";                               // skipped
    record += "0000012300000456";                   // two prices
    for (const char c : std::string_view("Rohlik tukovy   ")) AppendByteHex(record, c);
    record += std::string(40, '0');                 // sales counters
    std::string work = test::SerialHeaderBlock('0', header);
    char sequence = '1';
    for (std::size_t done = 0; done < records;) {
        const std::size_t count = std::min<std::size_t>(8, records - done);
        std::string data;
        for (std::size_t i = 0; i < count; ++i) data += record;
        done += count;
        work += test::SerialRecordBlock(sequence, static_cast<unsigned>(count), data,
                                        done == records);
        sequence = NextSequenceDigit(sequence);
    }
    return work;
}

long MaxRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_DownloadPlu(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    ScratchDir dir;
    const std::string work = PluWorkFile(records);
    std::ofstream(dir.Path() / "work01.tmp", std::ios::binary) << work;

    RecordingOutput output;
    Session session(output);
    session.settings.ProgramDir = dir.Path().string() + "/";
    session.settings.Debug = true;  // keeps work01.tmp for the next iteration
    session.command.DataFileName = "P_PLU.dat";
    session.command.DescriptionFileName = "P_PLU.fds";

    const long rssBefore = MaxRssKb();
    for (auto _ : state) RunDownloadConversion(session, LinkKind::Serial);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * work.size()));
    state.counters["records"] = static_cast<double>(records);
    state.counters["rss_growth_kB"] = static_cast<double>(MaxRssKb() - rssBefore);
}
BENCHMARK(BM_DownloadPlu)->Arg(1000)->Arg(10000)->Arg(60001)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kaskom
