/*
 * Reads and writes data file records by the widths, kinds and separators of a ColumnTable's
 * fields. DatReader takes bytes through Get, which counts lines, and through Peek, which reads
 * ahead and seeks back. Every malformed byte goes to Fault, which raises and does not return.
 * DatWriter builds each record into one string. It holds back the separator after a record until
 * it knows whether another Write or Finish follows.
 */
#include "tables/dat_records.h"

#include "core/error.h"
#include "core/error_messages.h"
#include "core/text_format.h"

namespace kaskom {
namespace {

constexpr std::uint32_t kPlaceCut = 201;
constexpr std::uint32_t kPlaceQuote = 202;
constexpr std::uint32_t kPlaceSeparator = 203;
constexpr std::uint32_t kPlaceBitSeparator = 204;
constexpr std::uint32_t kPlaceAfterStream = 205;
constexpr std::uint32_t kPlaceBitValue = 206;

// LineEnd is always the two bytes CR LF, here and in AppendSeparator.
void WriteSeparator(ProgramFile& file, FieldSeparator separator) {
    if (separator == FieldSeparator::Comma) {
        file.WriteByte(',');
    } else {
        file.Write("\r\n");
    }
}

void AppendSeparator(std::string& out, FieldSeparator separator) {
    if (separator == FieldSeparator::Comma) {
        out.push_back(',');
    } else {
        out.append("\r\n");
    }
}

}  // namespace

int DatReader::Get() {
    const int c = file_.ReadByte();
    // Peek seeks back, so each byte is counted once, when Get finally takes it.
    if (c == '\n') ++line_;
    return c;
}

void DatReader::Fault(std::uint32_t place) const {
    RaiseError(
        kErrDataFileContent, place,
        Sprintf("%s line %llu", file_.Path().c_str(), static_cast<unsigned long long>(fieldLine_)));
}

void DatReader::ExpectSeparator(FieldSeparator separator) {
    if (separator == FieldSeparator::Comma) {
        if (Get() != ',') Fault(kPlaceSeparator);
        return;
    }
    // When the first byte is not CR the second is never read.
    if (Get() != '\r' || Get() != '\n') Fault(kPlaceSeparator);
}

/// Reads one field's characters into `text`; false when the file ends before it starts.
bool DatReader::ReadField(const TableField& field, std::string& text) {
    text.clear();
    fieldLine_ = line_;
    int c = Get();
    if (c < 0) return false;
    auto next = [&] {
        const int n = Get();
        // Fault does not return, so the cast never sees -1 from the end of the file.
        if (n < 0) Fault(kPlaceCut);
        return static_cast<char>(n);
    };
    switch (field.Kind) {
        case 'T':
        case 'X':
            if (c != '"') Fault(kPlaceQuote);
            // A text holds exactly its width of bytes, quotes and line ends included.
            for (std::uint32_t i = 0; i < field.TextWidth; ++i) text.push_back(next());
            if (next() != '"') Fault(kPlaceQuote);
            return true;
        case 'B':
            // Here TextWidth is the count of groups: one character each, a comma between groups
            // and none after the last.
            for (std::uint32_t g = 0; g < field.TextWidth; ++g) {
                if (g > 0) {
                    if (c != ',') Fault(kPlaceBitSeparator);
                    c = next();
                }
                const unsigned value = static_cast<unsigned char>(c) - 0x30u;
                const BitGroup& bits = field.Bits[g];
                // Example: a group with mask 0x0C and shift 2 allows 0 to 3, so '4' raises; a byte
                // below '0' wraps to a large unsigned value and raises too.
                if (value > static_cast<unsigned>(bits.mask >> bits.shift)) Fault(kPlaceBitValue);
                text.push_back(static_cast<char>(c));
                if (g + 1 < field.TextWidth) c = next();
            }
            return true;
        case 'S':
            // The sign is an extra byte: with TextWidth 3, +123 takes four bytes.
            if (c == '+' || c == '-' || c == '!') {
                text.push_back(static_cast<char>(c));
                c = next();
            }
            [[fallthrough]];
        default:
            text.push_back(static_cast<char>(c));
            // The first byte was read before the switch, so the loop starts at 1.
            for (std::uint32_t i = 1; i < field.TextWidth; ++i) text.push_back(next());
            return true;
    }
}

int DatReader::Peek() {
    const int c = file_.ReadByte();
    // At the end of the file nothing was consumed, so there is nothing to seek back over.
    if (c >= 0) file_.Seek(file_.Tell() - 1);
    return c;
}

bool DatReader::Next(TableRecord& record) {
    const std::vector<TableField>& fields = table_.Fields();
    if (streamDone_ || fields.empty()) return false;
    record.Fields.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!ReadField(fields[i], record.Fields[i])) {
            // The end of the file before a record's first field is the normal end of reading.
            if (i == 0) return false;
            // Only a stream ends between fields.
            if (!table_.StreamMode()) Fault(kPlaceCut);
            // A stream may stop after any field, and the record keeps only the fields read.
            record.Fields.resize(i);
            streamDone_ = true;
            return true;
        }
        const bool lastField = i + 1 == fields.size();
        FieldSeparator expected = fields[i].After;
        if (table_.StreamMode()) {
            // A stream that ends after a field ends its line there.
            const bool endsHere = expected == FieldSeparator::Comma && Peek() == '\r';
            ExpectSeparator(endsHere ? FieldSeparator::LineEnd : expected);
            if (endsHere || lastField) {
                // Any byte after the stream's final separator raises place 205.
                if (Peek() >= 0) Fault(kPlaceAfterStream);
                record.Fields.resize(i + 1);
                streamDone_ = true;
                return true;
            }
            continue;
        }
        // After a record's last field the separator tells whether another record follows.
        if (lastField && table_.BetweenRecords() != expected &&
            Peek() == (table_.BetweenRecords() == FieldSeparator::Comma ? ',' : '\r')) {
            // Example: a last field followed by LineEnd, with records joined by ","; a "," next
            // means another record follows, otherwise CR LF closes the file.
            expected = table_.BetweenRecords();
        }
        ExpectSeparator(expected);
    }
    return true;
}

void DatWriter::Write(const TableRecord& record) {
    // The record's bytes are gathered and written at once: the file's byte-by-byte writes
    // cost more than the rest of an import.
    const std::vector<TableField>& fields = table_.Fields();
    line_.clear();
    // The separator between records goes out only when the next record arrives, so the last record
    // gets Finish's line end instead.
    if (pending_) AppendSeparator(line_, table_.BetweenRecords());
    pending_ = false;
    for (std::size_t i = 0; i < record.Fields.size(); ++i) {
        const TableField& field = fields[i];
        const std::string& text = record.Fields[i];
        // The separator before a field is the preceding field's After, matching what the reader
        // expects.
        if (i > 0) AppendSeparator(line_, fields[i - 1].After);
        switch (field.Kind) {
            case 'T':
            case 'X':
                line_.push_back('"');
                line_.append(text);
                line_.push_back('"');
                break;
            case 'B':
                // Bit groups are held without commas, as ReadField stored them, and the commas are
                // put back here.
                for (std::size_t g = 0; g < text.size(); ++g) {
                    if (g > 0) line_.push_back(',');
                    line_.push_back(text[g]);
                }
                break;
            default:
                line_.append(text);
                break;
        }
        pending_ = true;
    }
    file_.Write(line_);
}

void DatWriter::Finish() {
    // The last field of a file always ends its line (a stream cut short as well).
    if (pending_) WriteSeparator(file_, FieldSeparator::LineEnd);
    pending_ = false;
}

}  // namespace kaskom
