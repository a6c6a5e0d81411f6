// The SD card's files of one download: the description file (".fdc", the first 89 bytes
// of the input after the flags) and the data file (".sda", the rest).
//   byte 0: bit 0 journal (Ejfile), bit 1 character conversion.
#include "fuzz_support.h"
#include "sdcard/card_files.h"
#include "sdcard/sd_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaskom;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::uint8_t flags = fuzz::TakeByte(input);
    fuzz::FuzzSession fuzz;
    Session& session = fuzz.session;
    session.settings.Link = LinkKind::SdCard;
    session.settings.CharConversion = (flags & 2) != 0;
    const bool journal = (flags & 1) != 0;
    const std::string card = journal ? "Ejfile" : "Pludt";
    session.command.CommandText = journal ? "/20-00/A0/" : "/20-00/11/";
    session.command.CommandDigit = '2';
    session.command.JournalCommand = journal;
    session.command.DataFileName = "P_X.dat";
    session.command.DescriptionFileName = "P_X.fds";
    session.command.CardDataName = card + ".sda";
    session.command.CardDescriptionName = card + ".fdc";
    const std::size_t split = std::min(input.size(), kCardDescriptionSize);
    fuzz::WriteProgramFile(card + ".fdc", input.substr(0, split));
    fuzz::WriteProgramFile(card + ".sda", input.substr(split));
    fuzz::Guarded([&] { DownloadFromCard(session, fuzz::ProgramDirectory().string() + "/"); });
    return 0;
}
