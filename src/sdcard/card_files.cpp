#include "sdcard/card_files.h"

#include "convert/hex.h"
#include "convert/work_file.h"
#include "core/file_system.h"
#include "core/program_file.h"
#include "core/session.h"

namespace kaskom {
namespace {

/// What follows card description byte `index` (0-based) in the HeaderFile line: nothing
/// inside the two-byte fields 3 and 5 (bytes 2-3 and 5-6), CR LF after the last byte, a
/// comma everywhere else.
std::string_view SeparatorAfter(std::size_t index) {
    if (index == 2 || index == 5) return "";
    return index == kCardDescriptionSize - 1 ? "\r\n" : ",";
}

/// Card description bytes before the 80 field sizes.
constexpr std::size_t kSizesStart = 9;

}  // namespace

std::string CardDirectory(const Session& session, std::string_view location) {
    if (location.empty()) return session.settings.ProgramDir;
    std::string dir = location.starts_with('/') ? std::string() : session.settings.ProgramDir;
    dir += location;
    if (!dir.ends_with('/')) dir += '/';
    return dir;
}

std::uint64_t CopyCardData(Session& session, const std::string& cardDir) {
    ProgramFile card = OpenProgramFile(session, cardDir + session.command.CardDataName, 'r', true);
    ProgramFile work = OpenProgramFile(session, kReceivedWorkFile, 'w');
    const std::uint64_t copied = CopyBytes(card, work);
    work.Close();
    return copied;
}

std::uint32_t ConvertCardDescription(Session& session, const std::string& cardDir) {
    ProgramFile header = OpenProgramFile(session, session.command.DescriptionFileName, 'w');
    ProgramFile card =
        OpenProgramFile(session, cardDir + session.command.CardDescriptionName, 'r', true);
    std::uint32_t recordLength = 0;
    std::string line;
    for (std::size_t index = 0; index < kCardDescriptionSize; ++index) {
        const int byte = card.ReadByte();
        if (byte < 0) break;
        AppendByteHex(line, static_cast<std::uint8_t>(byte));
        line += SeparatorAfter(index);
        if (index >= kSizesStart) recordLength += static_cast<std::uint32_t>(byte);
    }
    header.Write(line);
    header.Close();
    return recordLength;
}

}  // namespace kaskom
