/*
 * Copies the received format descriptions from work01.tmp into the command's data file, one
 * CRLF-terminated text line per block. ConvertFormatDescriptions reads the first byte of each
 * block and hands it to ConvertFormatBlock, which checks the framing, reads the rest of the block,
 * rebuilds it as a line and writes it. The data file is written through a PartFile, and Commit
 * runs only after the loop has taken every block.
 */
#include "convert/format_descriptions.h"

#include <array>
#include <string>

#include "blocks/block_framing.h"
#include "blocks/work_file.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/part_file.h"
#include "core/program_file.h"
#include "core/session.h"

namespace kaskom {

namespace {

constexpr std::size_t kFormatNameLength = 4;
// Widths of the five comma-separated fields after the name: 14 characters in all, reported at
// places 2 to 15 when the file ends inside them.
constexpr std::array<std::size_t, 5> kLeadingFieldWidths = {2, 2, 4, 2, 4};
constexpr std::size_t kTwoDigitFields = 82;
/// Places of 63 for an end of the file inside the fields: one per character of the five
/// leading fields (2 to 15), then the first and second digit of the two-digit fields.
constexpr std::uint32_t kFirstFieldPlace = 2;
constexpr std::uint32_t kPairFirstDigitPlace = 16;
constexpr std::uint32_t kBlockEndPlace = 20;
constexpr std::size_t kBlockEndBytes = 3;  // two checksum digits and CR

// The end of the file raises code/place here, so callers never see -1.
int ReadOrRaise(ProgramFile& work, std::uint32_t code, std::uint32_t place) {
    const int c = work.ReadByte();
    if (c < 0) RaiseError(code, place);
    return c;
}

void ConvertFormatBlock(ProgramFile& work, ProgramFile& data, int first) {
    if (first != kStx) RaiseError(kErrFdsWorkFormat, 1);
    const int digit = work.ReadByte();
    if (digit < '0' || digit > '9') RaiseError(kErrFdsWorkFormat, 2);
    const int slash = work.ReadByte();
    if (slash < 0) RaiseError(kErrFdsWorkFormat, 3);
    if (slash != '/') RaiseError(kErrFdsWorkFormat, 4);
    std::string line = "/";
    std::size_t nameLength = 0;
    // The name runs up to the next "/". Place 5 is an end of file on its first character, place 6
    // on any later one.
    for (int c = ReadOrRaise(work, kErrFdsWorkFormat, 5); c != '/';
         c = ReadOrRaise(work, kErrFdsWorkFormat, 6)) {
        line += static_cast<char>(c);
        ++nameLength;
    }
    if (nameLength != kFormatNameLength) RaiseError(kErrNotHdr, 1);
    line += '/';

    std::uint32_t place = kFirstFieldPlace;
    for (std::size_t field = 0; field < kLeadingFieldWidths.size(); ++field) {
        if (field > 0) line += ',';
        for (std::size_t i = 0; i < kLeadingFieldWidths[field]; ++i) {
            line += static_cast<char>(ReadOrRaise(work, kErrNotHdr, place++));
        }
    }
    // Pair digits are copied as read, without a check. A block of STX, "1", "/ABCD/", 14 field
    // characters, 164 pair digits and three end bytes becomes "/ABCD/" followed by 87
    // comma-separated fields and CRLF.
    for (std::size_t field = 0; field < kTwoDigitFields; ++field) {
        line += ',';
        line += static_cast<char>(ReadOrRaise(work, kErrNotHdr, kPairFirstDigitPlace));
        line += static_cast<char>(ReadOrRaise(work, kErrNotHdr, kPairFirstDigitPlace + 1));
    }
    // The checksum digits and CR are read only to reach the next block; their values are not
    // checked.
    for (std::size_t i = 0; i < kBlockEndBytes; ++i) {
        ReadOrRaise(work, kErrNotHdr, kBlockEndPlace + static_cast<std::uint32_t>(i));
    }
    line += "\r\n";
    data.Write(line);
}

}  // namespace

void ConvertFormatDescriptions(Session& session) {
    ProgramFile work = OpenProgramFile(session, kReceivedWorkFile, 'r');
    PartFile data(session, session.command.DataFileName);
    // Each iteration starts on the first byte of a block. An end of file between blocks ends the
    // loop, and an end inside a block raises.
    for (int first = work.ReadByte(); first >= 0; first = work.ReadByte()) {
        ConvertFormatBlock(work, data.File(), first);
    }
    data.Commit();
}

}  // namespace kaskom
