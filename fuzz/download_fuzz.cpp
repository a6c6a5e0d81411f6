// The download conversion of a received work file: serial blocks (record, stream, journal),
// or the SD card's binary records under the header of a built-in description.
//   byte 0: bit 0 SD card, bit 1 journal command, bit 2 character conversion,
//           bit 3 extended journal; byte 1: the description (SD card); the rest: work01.tmp.
#include "convert/download.h"
#include "convert/format_selection.h"
#include "convert/format_table.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaskom;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::uint8_t flags = fuzz::TakeByte(input);
    const std::uint8_t description = fuzz::TakeByte(input);
    fuzz::FuzzSession fuzz;
    Session& session = fuzz.session;
    session.settings.CharConversion = (flags & 4) != 0;
    session.settings.ExtendJournal = (flags & 8) != 0;
    session.command.CommandText = (flags & 2) != 0 ? "/20-00/A0/" : "/20-00/11/";
    session.command.JournalCommand = (flags & 2) != 0;
    session.command.DataFileName = "P_X.dat";
    session.command.DescriptionFileName = "P_X.fds";
    const bool card = (flags & 1) != 0;
    if (card) {
        const auto entries = FormatTableEntries();
        const FormatTableEntry& entry = entries[description % entries.size()];
        fuzz::WriteProgramFile("P_X.fds", FormatHeaderLine(HeaderFitting(entry)));
    }
    fuzz::WriteProgramFile("work01.tmp", input);
    fuzz::Guarded(
        [&] { RunDownloadConversion(session, card ? LinkKind::SdCard : LinkKind::Serial); });
    return 0;
}
