/*
 * Writes text blocks and CR LF lines to program files, reads LF-ended lines under a length cap,
 * and checks single characters against a class. Every failure raises a program error with its own
 * code and place. ReadLine never returns more than kMaxLineLength characters, so a line it read is
 * never refused by WriteLine.
 */
#include "blocks/work_file.h"

#include <string_view>

#include "blocks/block_framing.h"
#include "blocks/hex.h"
#include "core/error.h"
#include "core/error_messages.h"

namespace kaskom {
namespace {

bool IsTemplateChar(char c) {
    constexpr std::string_view kTemplateChars = "()+,0123456789;BLNPSTX[].C";
    return kTemplateChars.find(c) != std::string_view::npos;
}

}  // namespace

void WriteTextBlock(ProgramFile& file, std::string_view body) {
    // Unlike FramePacket, the sequence digit arrives inside body, so the checksum covers it.
    file.WriteByte(static_cast<std::uint8_t>(kStx));
    file.Write(body);
    file.Write(BlockChecksum(body));
    file.WriteByte('\r');
}

std::size_t ReadLine(ProgramFile& file, LineBuffer& line) {
    line.text.clear();
    line.endOfFile = false;
    for (;;) {
        const int c = file.ReadByte();
        if (c < 0) break;
        // Checked before appending, so the 1025th byte raises 57/2 even when it is the LF.
        if (line.text.size() == kMaxLineLength) RaiseError(kErrLineTooLong, 2);
        line.text.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    // End of file is reported only when nothing was read; a last line without LF still comes back
    // with its length.
    line.endOfFile = line.text.empty();
    return line.text.size();
}

void WriteLine(ProgramFile& file, const LineBuffer& line) {
    if (line.text.size() > kMaxLineLength) RaiseError(kErrLineTooLong, 3);
    file.Write(line.text);
}

void WriteTextLine(ProgramFile& file, std::string_view text) {
    file.Write(text);
    file.Write("\r\n");
    // The buffered file reports a failed write when it flushes; report it here under this
    // operation's places instead of a later, unrelated one.
    try {
        file.Flush();
    } catch (const Failure& failure) {
        // Place 5 from the flush becomes 18, any other place 17; the operating system error is
        // passed on.
        throw Failure(kErrFileWrite, failure.Place() == 5 ? 18 : 17, failure.OsError());
    }
}

char CheckCharClass(int c, std::uint32_t code, std::uint32_t place, char charClass) {
    bool fits = false;
    switch (charClass) {
        case 'C':
            // Any byte fits, but -1, the end of the source, is still refused.
            fits = c >= 0;
            break;
        case 'H':
            fits = c >= 0 && IsHexDigit(static_cast<char>(c));
            break;
        case 'N':
            fits = c >= '0' && c <= '9';
            break;
        case 'T':
            fits = c >= 0 && IsTemplateChar(static_cast<char>(c));
            break;
        default:
            RaiseError(kErrParameter, 1);
    }
    if (!fits) RaiseError(code, place);
    return static_cast<char>(c);
}

}  // namespace kaskom
