#include "convert/text_line_blocks.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "blocks/block_framing.h"
#include "blocks/hex.h"
#include "blocks/work_file.h"
#include "convert/char_tables.h"
#include "core/program_file.h"
#include "core/session.h"
#include "core/text_format.h"

namespace kaskom {

namespace {

constexpr std::size_t kTextLineWidth = 20;
constexpr std::size_t kTextLinesPerBlock = 24;

/// Cuts the data file, byte by byte, into display lines of exactly 20 characters. A run of
/// line ends ends one line (empty lines vanish); of a longer line the 21st character is
/// dropped and the rest starts the next one.
class DisplayLineCutter {
  public:
    /// Returns a finished display line, if this byte finished one.
    std::optional<std::string> Put(char c) {
        if (c == '\r' || c == '\n') return EndSourceLine();
        if (dropNext_) {
            dropNext_ = false;
            return std::nullopt;
        }
        current_.push_back(c);
        if (current_.size() < kTextLineWidth) return std::nullopt;
        dropNext_ = true;
        return std::exchange(current_, {});
    }
    /// The end of a source line (or of the file).
    std::optional<std::string> EndSourceLine() {
        dropNext_ = false;
        if (current_.empty()) return std::nullopt;
        current_.resize(kTextLineWidth, ' ');
        return std::exchange(current_, {});
    }

  private:
    std::string current_;
    bool dropNext_ = false;
};

/// Writes the display lines as blocks of up to 24, holding no more than one block.
class TextLineBlockWriter {
  public:
    TextLineBlockWriter(ProgramFile& work, bool charConversion)
        : work_(work), charConversion_(charConversion) {}

    void Add(std::string line) {
        // A block is written once a line beyond it shows it is not the last one.
        if (pending_.size() == kTextLinesPerBlock) WriteBlock(false);
        pending_.push_back(std::move(line));
    }
    /// The last block; one without lines when there were none at all.
    void Finish() { WriteBlock(true); }

  private:
    void WriteBlock(bool last) {
        std::string body = Sprintf("%c%06X0%c", sequence_, static_cast<unsigned>(pending_.size()),
                                   last ? '1' : '0');
        for (const std::string& line : pending_) {
            for (const char c : line) {
                auto byte = static_cast<std::uint8_t>(c);
                if (charConversion_) byte = ToRegisterChar(byte);
                body += ByteToHex(byte);
            }
        }
        WriteTextBlock(work_, body);
        sequence_ = NextSequenceDigit(sequence_);
        pending_.clear();
    }

    ProgramFile& work_;
    bool charConversion_;
    std::vector<std::string> pending_;
    char sequence_ = '1';
};

}  // namespace

void BuildTextLineBlocks(Session& session) {
    ProgramFile source = OpenProgramFile(session, session.command.DataFileName, 'r');
    ProgramFile work = OpenProgramFile(session, kSendWorkFile, 'w');
    TextLineBlockWriter blocks(work, session.settings.CharConversion);
    DisplayLineCutter cutter;
    char chunk[8192];
    while (const std::size_t n = source.Read(chunk)) {
        for (std::size_t i = 0; i < n; ++i) {
            if (std::optional<std::string> line = cutter.Put(chunk[i])) blocks.Add(*line);
        }
    }
    if (std::optional<std::string> line = cutter.EndSourceLine()) blocks.Add(*line);
    blocks.Finish();
    source.Close();
    work.Close();
}

}  // namespace kaskom
