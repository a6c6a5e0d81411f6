#include "sdcard/card_files.h"

#include <algorithm>
#include <array>

#include "blocks/hex.h"
#include "blocks/work_file.h"
#include "convert/conversion_state.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/file_system.h"
#include "core/part_file.h"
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

CardDataLimit CardDataLimitOf(Session& session, const std::string& cardDir) {
    if (session.command.JournalCommand) return {};
    ProgramFile card =
        OpenProgramFile(session, cardDir + session.command.CardDescriptionName, 'r', true);
    std::array<char, kCardDescriptionSize> bytes{};
    const std::size_t got = card.Read(bytes);
    // The mode rule of the header: stream mode unless the stream file code (byte 2) is 0.
    if (got < 2 || bytes[1] != 0) return {kStreamCardBytes, kErrFileRead, 133};
    std::uint64_t recordLength = 0;
    for (std::size_t i = kSizesStart; i < got; ++i) {
        recordLength += static_cast<unsigned char>(bytes[i]);
    }
    // Records of no length: the conversion refuses them itself, after the first byte.
    return {std::max<std::uint64_t>(recordLength, 1) * kMaxRecordsPerCommand, kErrOverflow, 1};
}

std::uint64_t CopyCardData(Session& session, const std::string& cardDir,
                           const CardDataLimit& limit) {
    ProgramFile card = OpenProgramFile(session, cardDir + session.command.CardDataName, 'r', true);
    ProgramFile work = OpenProgramFile(session, kReceivedWorkFile, 'w');
    session.receivedWorkFileCreated = true;
    std::uint64_t copied = 0;
    char chunk[8192];
    while (const std::size_t n = card.Read(chunk)) {
        const std::size_t room =
            static_cast<std::size_t>(std::min<std::uint64_t>(n, limit.bytes - copied));
        work.Write(std::string_view(chunk, room));
        copied += room;
        if (room < n) {
            work.Close();
            RaiseError(limit.code, limit.place);
        }
    }
    work.Close();
    return copied;
}

std::uint32_t ConvertCardDescription(Session& session, const std::string& cardDir) {
    PartFile header(session, session.command.DescriptionFileName);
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
    header.File().Write(line);
    header.Commit();
    return recordLength;
}

}  // namespace kaskom
