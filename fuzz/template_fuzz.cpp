// Template expansion: the input is the "T:" text of a one-description table, selected by a
// record-mode header (first byte even) whose sizes fit its "S:" line, or by a stream-mode one.
#include "convert/format_selection.h"
#include "convert/set_header.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaskom;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool stream = fuzz::TakeByte(input) % 2 == 1;
    std::string sizes = "02,08,01,10";
    for (std::size_t k = 4; k < 80; ++k) sizes += ",00";
    const std::string table = "F:33\r\nS:" + sizes + "\r\nT:" + std::string(input) + "\r\nZ\r\n";

    SetHeader header;
    header.RecordFileCode = stream ? "00" : "33";
    header.StreamFileCode = stream ? "33" : "00";
    const char* fitting[] = {"02", "08", "01", "10"};
    for (std::size_t k = 0; k < 80; ++k) header.FieldSizes[k] = k < 4 ? fitting[k] : "00";
    ApplyMode(header);
    ComputeRecordLength(header);
    fuzz::Guarded([&] {
        const std::string expanded = SelectFormat(header, table);
        if (expanded.size() > kMaxExpandedTemplate || expanded.back() != 'C') std::abort();
    });
    return 0;
}
