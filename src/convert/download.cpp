#include "convert/download.h"

#include <vector>

#include "blocks/block_framing.h"
#include "blocks/hex.h"
#include "blocks/work_file.h"
#include "convert/char_tables.h"
#include "convert/format_selection.h"
#include "convert/header_file.h"
#include "convert/journal.h"
#include "convert/record_readers.h"
#include "convert/template_items.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/file_names.h"
#include "core/part_file.h"
#include "core/session.h"

namespace kaskom {
namespace {

// Writes the fields of the data file. The separator after a field is held back until the
// next field starts, so that a P item can replace it ("," by a line end or the reverse)
// without seeking back in the file.
class FieldWriter {
  public:
    explicit FieldWriter(ProgramFile& file) : file_(file) {}

    ProgramFile& BeginField() {
        WritePending();
        return file_;
    }
    void EndField(bool endsLine) { pending_ = endsLine ? kLineEnd : kComma; }
    /// A P item: the previous field's separator becomes this item's.
    void ReplaceSeparator(bool endsLine) {
        if (pending_ != kNone) EndField(endsLine);
    }
    void Finish() { WritePending(); }
    /// Ends the output early: a text line is never left open.
    void FinishLine() {
        if (pending_ == kComma) pending_ = kLineEnd;
        WritePending();
    }

  private:
    enum Separator { kNone, kComma, kLineEnd };
    void WritePending() {
        if (pending_ == kComma) file_.WriteByte(',');
        if (pending_ == kLineEnd) file_.Write("\r\n");
        pending_ = kNone;
    }

    ProgramFile& file_;
    Separator pending_ = kNone;
};

void WriteText(ProgramFile& file, std::string_view digits, bool charConversion) {
    file.WriteByte('"');
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        const std::uint8_t byte = HexPairToByte(digits[i], digits[i + 1]);
        file.WriteByte(charConversion ? ToPcChar(byte) : byte);
    }
    file.WriteByte('"');
}

char SignOf(char signDigit) {
    switch (signDigit) {
        case '0':
            return '+';
        case 'D':
            return '-';
        case 'A':
        case 'B':
            return '!';
        default:
            return 0;
    }
}

// Converts one item of `source` (hex digits) at `index`, which it advances.
void ConvertItem(const TemplateItem& item, std::string_view source, std::size_t& index,
                 FieldWriter& out, bool charConversion) {
    if (item.ErrorCode != 0) RaiseError(item.ErrorCode, item.ErrorPlace);
    const std::size_t need = std::size_t{item.Length} * 2;
    if (index + need > source.size()) RaiseError(kErrFileData, 55);
    const std::string_view digits = source.substr(index, need);
    index += need;

    switch (item.Kind) {
        case 'N':
            out.BeginField().Write(digits);
            break;
        case 'S': {
            ProgramFile& file = out.BeginField();
            if (const char sign = SignOf(digits.back())) file.WriteByte(sign);
            file.Write(digits.substr(0, need - 1));
            break;
        }
        case 'T':
            WriteText(out.BeginField(), digits, charConversion);
            break;
        case 'X':
            WriteText(out.BeginField(), digits.substr(0, need - 2), charConversion);
            out.EndField(item.EndsLine);
            if (digits[need - 2] != '0') RaiseError(kErrUnexpectedCharacter, 155);
            if (digits[need - 1] != '0') RaiseError(kErrUnexpectedCharacter, 156);
            return;
        case 'B': {
            ProgramFile& file = out.BeginField();
            const std::uint8_t byte = HexPairToByte(digits[0], digits[1]);
            for (std::size_t g = 0; g < item.Bits.size(); ++g) {
                if (g > 0) file.WriteByte(',');
                const BitGroup& bits = item.Bits[g];
                file.WriteByte(
                    static_cast<std::uint8_t>(0x30 + ((byte & bits.mask) >> bits.shift)));
            }
            break;
        }
        case 'P':
            out.ReplaceSeparator(item.EndsLine);
            return;
    }
    out.EndField(item.EndsLine);
}

void CreateEmptyFile(Session& session, const std::string& name) {
    PartFile(session, name).Commit();
}

/// Hex digits of the bytes the items cover.
std::size_t TemplateDigits(const std::vector<TemplateItem>& items) {
    std::size_t digits = 0;
    for (const TemplateItem& item : items) digits += std::size_t{item.Length} * 2;
    return digits;
}

/// Record `r` of the block in the record buffer, laid out for the template: every record
/// has the header's record length, so record `r` starts at r times that length whatever
/// the template covers. Template bytes past the record read as zero bytes; record bytes
/// past the template are skipped.
std::string_view RecordForTemplate(const ConversionState& state, std::uint32_t r,
                                   std::size_t templateDigits, std::string& padded) {
    const std::size_t recordDigits = std::size_t{state.Header.RecordLength} * 2;
    const std::string_view record =
        std::string_view(state.RecordBuffer).substr(r * recordDigits, recordDigits);
    if (record.size() >= templateDigits) return record;
    padded.assign(record);
    padded.resize(templateDigits, '0');
    return padded;
}

/// Writes a failing conversion's pending separator before the failure goes on, so that the
/// data file holds every field written with the separator that follows it.
template <typename Body>
void KeepingSeparatorOnFailure(FieldWriter& writer, Body&& body) {
    try {
        body();
    } catch (...) {
        try {
            writer.Finish();
        } catch (...) {  // the first failure is the one reported
        }
        throw;
    }
}

}  // namespace

std::string SetDataFileName(std::string_view dataFile, std::string_view setNumber) {
    const std::size_t dot = dataFile.find('.');
    std::string name = dot == std::string_view::npos ? std::string(dataFile) + "."
                                                     : std::string(dataFile.substr(0, dot + 1));
    if (name.size() > 16) RaiseError(kErrCommandFile, 6);
    // The set number comes from the received header: only two hex digits may go into a name.
    if (setNumber.size() != 2 || !IsHexDigit(setNumber[0]) || !IsHexDigit(setNumber[1])) {
        RaiseError(kErrFdsContent, 20);
    }
    return name + "0" + std::string(setNumber);
}

void StoreSerialHeader(Session& session, ConversionState& state, ProgramFile& work) {
    if (work.ReadByte() != kStx) RaiseError(kErrFileRead, 1);
    if (work.ReadByte() != state.ExpectedSequence) RaiseError(kErrSequence, 3);
    state.ExpectedSequence = NextSequenceDigit(state.ExpectedSequence);
    constexpr std::string_view kMarker = "/HDR1/";
    for (std::size_t i = 0; i < kMarker.size(); ++i) {
        if (work.ReadByte() != kMarker[i])
            RaiseError(kErrFileRead, static_cast<std::uint32_t>(2 + i));
    }

    PartFile header(session, session.command.DescriptionFileName);
    ProgramFile& file = header.File();
    bool blockEnded = false;  // a short block: the HeaderFile stays incomplete
    for (std::size_t field = 0; field < kSetHeaderFields && !blockEnded; ++field) {
        const std::size_t width =
            field < kLeadingHeaderFields ? kLeadingFieldWidths[field] : std::size_t{2};
        for (std::size_t i = 0; i < width; ++i) {
            const int c = work.ReadByte();
            if (c < 0 || c == '\r') {
                blockEnded = true;
                break;
            }
            file.WriteByte(static_cast<std::uint8_t>(c));
        }
        if (!blockEnded) file.Write(field + 1 < kSetHeaderFields ? "," : "\r\n");
    }
    header.Commit();
    if (!blockEnded) {
        for (int c = work.ReadByte(); c >= 0 && c != '\r'; c = work.ReadByte()) {
        }
    }
}

void ConvertRecordMode(Session& session, ConversionState& state, ProgramFile& work, LinkKind link) {
    SelectFormat(state);
    const std::vector<TemplateItem> items = SplitTemplate(state.ExpandedTemplate, 51);
    const std::size_t templateDigits = TemplateDigits(items);
    std::string padded;
    const bool charConversion = session.settings.CharConversion;
    const std::uint64_t size = work.Size();
    std::string dataFile = session.command.DataFileName;
    if (work.Tell() >= size) return CreateEmptyFile(session, dataFile);

    while (work.Tell() < size) {
        std::string& setNumber = state.Header.SetNumber;
        if (!setNumber.empty()) ++setNumber.back();
        // The first set carries "01" and its header is stored already.
        if (setNumber.empty() || setNumber.back() != '2') {
            StoreSerialHeader(session, state, work);
            ReadHeaderFile(session, state.Header);
            dataFile = SetDataFileName(session.command.DataFileName, state.Header.SetNumber);
        }
        if (std::uint64_t{state.Header.RecordLength} * 2 > kRecordBufferSize)
            RaiseError(kErrOverflow, 2);

        PartFile out(session, dataFile);
        FieldWriter writer(out.File());
        state.EndOfSet = false;
        KeepingSeparatorOnFailure(writer, [&] {
            while (!state.EndOfSet) {
                if (link == LinkKind::SdCard) {
                    ReadRecordAsHex(state, work, size);
                } else {
                    ReadSerialRecordBlock(state, work);
                }
                for (std::uint32_t r = 0; r < state.RecordsInBlock; ++r) {
                    if (++state.RecordCount > kMaxRecordsPerCommand) RaiseError(kErrOverflow, 1);
                    const std::string_view record =
                        RecordForTemplate(state, r, templateDigits, padded);
                    state.RecordIndex = 0;
                    for (const TemplateItem& item : items) {
                        ConvertItem(item, record, state.RecordIndex, writer, charConversion);
                    }
                }
            }
        });
        writer.Finish();
        out.Commit();
    }
}

void ConvertStreamMode(Session& session, ConversionState& state, ProgramFile& work, LinkKind link) {
    SelectFormat(state);
    const std::vector<TemplateItem> items = SplitTemplate(state.ExpandedTemplate, 52);
    state.RecordBuffer.clear();
    // A header without data blocks gives an empty data file, as in record mode.
    if (work.Tell() < work.Size()) {
        if (link == LinkKind::SdCard) {
            LoadRemainingAsHex(state, work);
        } else {
            LoadSerialStream(state, work);
        }
    }
    PartFile out(session, session.command.DataFileName);
    FieldWriter writer(out.File());
    state.RecordIndex = 0;
    KeepingSeparatorOnFailure(writer, [&] {
        for (const TemplateItem& item : items) {
            if (state.RecordIndex >= state.RecordBuffer.size()) break;
            ConvertItem(item, state.RecordBuffer, state.RecordIndex, writer,
                        session.settings.CharConversion);
        }
    });
    // A stream shorter than the template still ends its last line.
    writer.FinishLine();
    out.Commit();
}

void RunDownloadConversion(Session& session, LinkKind link) {
    ConversionState state;
    ProgramFile work = OpenProgramFile(session, kReceivedWorkFile, 'r');
    if (link != LinkKind::SdCard) {
        state.ExpectedSequence = '0';
        StoreSerialHeader(session, state, work);
    }
    ReadHeaderFile(session, state.Header);

    if (session.command.JournalCommand) {
        // The journal has its own conversion; it closes work01.tmp, which is kept.
        ConvertJournal(session, state, work, link);
        return;
    }

    if (state.Header.StreamMode) {
        ConvertStreamMode(session, state, work, link);
    } else {
        ConvertRecordMode(session, state, work, link);
    }
    work.Close();
    if (!session.settings.Debug) DeleteFile(ProgramPath(session, kReceivedWorkFile));
}

}  // namespace kaskom
