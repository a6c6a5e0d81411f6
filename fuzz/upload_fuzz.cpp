// The upload conversion of a data file under the header of a built-in description.
//   byte 0: bit 0 SD-card blocks, bit 1 character conversion; byte 1: the description;
//   the rest: the data file.
// Invariant: every block of a work file that converted is STX, printable characters, CR,
// so nothing in it can break the framing on the line.
#include "convert/format_selection.h"
#include "convert/format_table.h"
#include "convert/upload.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaskom;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::uint8_t flags = fuzz::TakeByte(input);
    const std::uint8_t description = fuzz::TakeByte(input);
    fuzz::FuzzSession fuzz;
    Session& session = fuzz.session;
    session.settings.Link = (flags & 1) != 0 ? LinkKind::SdCard : LinkKind::Serial;
    session.settings.CharConversion = (flags & 2) != 0;
    session.command.DataFileName = "P_X.dat";
    session.command.DescriptionFileName = "P_X.fds";
    const auto entries = FormatTableEntries();
    const FormatTableEntry& entry = entries[description % entries.size()];
    fuzz::WriteProgramFile("P_X.fds", FormatHeaderLine(HeaderFitting(entry)));
    fuzz::WriteProgramFile("P_X.dat", input);
    bool converted = false;
    fuzz::Guarded([&] {
        ConversionState state;
        PrepareUpload(session, state);
        converted = true;
    });
    if (!converted) return 0;
    const std::string work = fuzz::ReadProgramFile("work02.tmp");
    bool inBlock = false;
    for (const char c : work) {
        const auto byte = static_cast<unsigned char>(c);
        if (!inBlock) {
            if (byte != 0x02) std::abort();  // every block starts with STX
            inBlock = true;
        } else if (byte == '\r') {
            inBlock = false;
        } else if (byte < 0x20 || byte >= 0x7F) {
            std::abort();  // a byte that breaks the block's framing
        }
    }
    if (inBlock) std::abort();
    return 0;
}
