#include "convert/text_line_blocks.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "convert/char_tables.h"
#include "convert/hex.h"
#include "convert/work_file.h"
#include "core/program_file.h"
#include "core/session.h"
#include "core/text_format.h"
#include "serial/block_framing.h"

namespace kaskom {

namespace {

constexpr std::size_t kTextLineWidth = 20;
constexpr std::size_t kTextLinesPerBlock = 24;

/// Cuts the data file into display lines of exactly 20 characters.
std::vector<std::string> TextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '\r' || text[pos] == '\n') {
            ++pos;  // a run of line ends ends one line: empty lines vanish
            continue;
        }
        const std::size_t end = text.find_first_of("\r\n", pos);
        std::string_view line =
            text.substr(pos, (end == std::string_view::npos ? text.size() : end) - pos);
        pos = end == std::string_view::npos ? text.size() : end;
        // Of a longer line the 21st character is dropped and the rest starts the next one.
        while (!line.empty()) {
            std::string shown(line.substr(0, kTextLineWidth));
            shown.resize(kTextLineWidth, ' ');
            lines.push_back(std::move(shown));
            line.remove_prefix(std::min(line.size(), kTextLineWidth + 1));
        }
    }
    return lines;
}

}  // namespace

void BuildTextLineBlocks(Session& session) {
    ProgramFile source = OpenProgramFile(session, session.command.DataFileName, 'r');
    const std::vector<std::string> lines = TextLines(source.ReadRest());
    source.Close();

    ProgramFile work = OpenProgramFile(session, kSendWorkFile, 'w');
    char sequence = '1';
    std::size_t next = 0;
    do {
        const std::size_t count = std::min(kTextLinesPerBlock, lines.size() - next);
        const bool last = next + count == lines.size();
        std::string body =
            Sprintf("%c%06X0%c", sequence, static_cast<unsigned>(count), last ? '1' : '0');
        for (std::size_t i = next; i < next + count; ++i) {
            for (const char c : lines[i]) {
                auto byte = static_cast<std::uint8_t>(c);
                if (session.settings.CharConversion) byte = ToRegisterChar(byte);
                body += ByteToHex(byte);
            }
        }
        WriteTextBlock(work, body);
        sequence = NextSequenceDigit(sequence);
        next += count;
    } while (next < lines.size());
    work.Close();
}

}  // namespace kaskom
