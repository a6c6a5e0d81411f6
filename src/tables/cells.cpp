/*
 * Converts between the fixed-width text a data file holds for a field and the UTF-8 value a person
 * or spreadsheet edits. AppendCell and FormatCell read a record's field through its Column and
 * render it. SetCell runs one of the Parse helpers on a value into a scratch string and moves the
 * result into the record only when the check passes. The Parse helpers and AppendCell mirror each
 * other form for form, which is what lets an exported value import back to the same bytes.
 * CellCheckText and CellCheckTextCzech turn the resulting CellCheck into a message.
 */
#include "tables/cells.h"

#include "core/cp1250_table.h"
#include "core/text_encoding.h"
#include "core/text_format.h"

namespace kaskom {
namespace {

bool IsDecimal(char c) {
    return c >= '0' && c <= '9';
}
// Only upper-case A-F count, so "00a1" is refused where "00A1" is taken as an exact form.
bool IsUpperHex(char c) {
    return IsDecimal(c) || (c >= 'A' && c <= 'F');
}
bool AllDecimal(std::string_view text) {
    for (const char c : text) {
        if (!IsDecimal(c)) return false;
    }
    return true;
}
bool AllUpperHex(std::string_view text) {
    for (const char c : text) {
        if (!IsUpperHex(c)) return false;
    }
    return true;
}

/// Decimal digits without their leading zeros ("0" for zero).
std::string_view Significant(std::string_view digits) {
    // An all-zero or empty input finds no non-zero digit and yields "0", so AppendCell shows an
    // empty Number field as "0".
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
}

CellCheck Fail(CellFault fault, std::uint32_t limit = 0) {
    return CellCheck{fault, limit};
}

/// Decimal digits (leading zeros ignored) padded to `width`; the cell's fault otherwise.
CellCheck PadNumber(std::string_view digits, std::uint32_t width, std::string& out) {
    const std::string_view significant = Significant(digits);
    // Leading zeros do not count against the width: "01234" at width 3 keeps "1234" and fails with
    // Limit 3.
    if (significant.size() > width) return Fail(CellFault::NumberTooWide, width);
    // Appends rather than assigns so ParseSigned can put the sign first; "0042" at width 6 adds
    // "0000" then "42".
    out.append(width - significant.size(), '0');
    out.append(significant);
    return {};
}

CellCheck ParseNumber(std::string_view value, std::uint32_t width, std::string& out) {
    if (value.empty()) return Fail(CellFault::NotANumber);
    // The sign is tested before the digits so the reason names the sign rather than saying the
    // value is not a number.
    if (value[0] == '-' || value[0] == '+') return Fail(CellFault::SignNotAllowed);
    if (AllDecimal(value)) return PadNumber(value, width, out);
    // The exact digits of a field that holds no decimal number.
    if (!AllUpperHex(value)) return Fail(CellFault::NotANumber);
    // No padding is added to an exact form, so it must already fill the width: "00A1" fits a width
    // of 4, "A1" fails with WrongDigits.
    if (value.size() != width) return Fail(CellFault::WrongDigits, width);
    out.assign(value);
    return {};
}

CellCheck ParseRawDigits(std::string_view value, std::uint32_t width, std::string& out) {
    if (value.empty() || !AllUpperHex(value) || value.size() > width)
        return Fail(CellFault::WrongDigits, width);
    // A spreadsheet drops leading zeros of what looks like a number: they come back.
    if (value.size() < width && !AllDecimal(value)) return Fail(CellFault::WrongDigits, width);
    // At width 4, "907" becomes "0907"; a short value with a hex letter such as "A1" was refused
    // above.
    out.assign(width - value.size(), '0');
    out.append(value);
    return {};
}

CellCheck ParseSigned(std::string_view value, std::uint32_t width, std::string& out) {
    if (value.empty()) return Fail(CellFault::NotANumber);
    const char first = value[0];
    // '!' and '?' are the markers AppendCell writes for a field whose sign position is "!" or
    // which has no sign character; they only take the exact form below.
    const bool marked = first == '+' || first == '-' || first == '!' || first == '?';
    const std::string_view digits = marked ? value.substr(1) : value;
    if (digits.empty()) return Fail(CellFault::NotANumber);
    const bool plainSign = !marked || first == '+' || first == '-';
    // Unmarked or "+"/"-" decimal digits form a plain number: "-12345" at width 7 gives
    // "-0012345", and "12" gives "+0000012".
    if (plainSign && AllDecimal(digits)) {
        out.assign(1, first == '-' ? '-' : '+');
        return PadNumber(digits, width, out);
    }
    // The exact form: "!" or no sign ("?") in the data file, or digits with hex letters.
    if (!AllUpperHex(digits)) return Fail(CellFault::NotANumber);
    if (digits.size() != width) return Fail(CellFault::WrongDigits, width);
    out.clear();
    // '?' stores the digits alone, matching a field with no sign character; an unmarked hex value
    // gets "+", so "00000A1" at width 7 stores "+00000A1".
    if (first != '?') out.push_back(marked ? first : '+');
    out.append(digits);
    return {};
}

CellCheck ParseText(std::string_view value, std::uint32_t width, std::string& out) {
    out.clear();
    // Walks one code point at a time. The decoding and character-set faults of a character come
    // before the length test, and that test fires only when a further character arrives, so
    // exactly `width` characters fit.
    for (std::size_t i = 0; i < value.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(value, i, cp);
        if (length == 0) return Fail(CellFault::NotUtf8);
        const std::optional<char> byte = Cp1250Byte(cp);
        if (!byte) return Fail(CellFault::NotShowable);
        if (out.size() == width) return Fail(CellFault::TextTooLong, width);
        out.push_back(*byte);
        i += length;
    }
    // Pads with blanks to the fixed width; AppendCell strips them again on the way out.
    out.append(width - out.size(), ' ');
    return {};
}

CellCheck ParseBits(std::string_view value, std::uint32_t largest, char& out) {
    if (value.empty() || !AllDecimal(value)) return Fail(CellFault::NotANumber);
    const std::string_view significant = Significant(value);
    // Capping at three significant digits keeps the value at most 999 before it is compared with
    // `largest`.
    if (significant.size() > 3 || LeadingNumber(significant) > largest)
        return Fail(CellFault::BitsOutOfRange, largest);
    // The value is stored as one character offset from '0', so 3 becomes '3'; AppendCell subtracts
    // 0x30 to read it back.
    out = static_cast<char>(0x30 + LeadingNumber(significant));
    return {};
}

}  // namespace

std::string CellCheckText(const CellCheck& check) {
    switch (check.Fault) {
        case CellFault::None:
            return "fits";
        case CellFault::NotANumber:
            return "not a number";
        case CellFault::NumberTooWide:
            return Sprintf("number wider than %u digits", check.Limit);
        case CellFault::SignNotAllowed:
            return "the field holds no sign";
        case CellFault::WrongDigits:
            return Sprintf("needs %u digits 0-9 or A-F", check.Limit);
        case CellFault::TextTooLong:
            return Sprintf("text longer than %u characters", check.Limit);
        case CellFault::NotShowable:
            return "a character the register cannot show";
        case CellFault::NotUtf8:
            return "not UTF-8 text";
        case CellFault::BitsOutOfRange:
            return Sprintf("not a value from 0 to %u", check.Limit);
        case CellFault::Missing:
            return "no value";
    }
    // Reached only for a Fault outside the enumerators.
    return "not a value";
}

void AppendCp1250AsUtf8(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // ASCII bytes pass through unchanged; the high half maps through kCp1250HighHalf, which is
        // indexed from 0x80.
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            AppendUtf8(out, kCp1250HighHalf[byte - 0x80]);
        }
    }
}

std::string CellCheckTextCzech(const CellCheck& check) {
    switch (check.Fault) {
        case CellFault::None:
            return "v pořádku";
        case CellFault::NotANumber:
            return "není číslo";
        case CellFault::NumberTooWide:
            return Sprintf("číslo delší než %u číslic", check.Limit);
        case CellFault::SignNotAllowed:
            return "pole nemá znaménko";
        case CellFault::WrongDigits:
            return Sprintf("potřebuje %u číslic 0-9 nebo A-F", check.Limit);
        case CellFault::TextTooLong:
            return Sprintf("text delší než %u znaků", check.Limit);
        case CellFault::NotShowable:
            return "znak, který pokladna neumí zobrazit";
        case CellFault::NotUtf8:
            return "text není v UTF-8";
        case CellFault::BitsOutOfRange:
            return Sprintf("není hodnota od 0 do %u", check.Limit);
        case CellFault::Missing:
            return "chybí hodnota";
    }
    return "není hodnota";
}

bool HasCell(const ColumnTable& table, const TableRecord& record, std::size_t column) {
    // In stream mode a record may stop after any field, so its Fields can be shorter than the
    // table's.
    return table.Columns()[column].Field < record.Fields.size();
}

void AppendCell(const ColumnTable& table, const TableRecord& record, std::size_t column,
                std::string& out) {
    const Column& c = table.Columns()[column];
    const std::string_view text = record.Fields[c.Field];
    switch (c.Type) {
        case ColumnType::Number:
            // Exact forms such as "00A1" are not all decimal and pass through unchanged, so
            // SetCell's exact path can take them back.
            out.append(AllDecimal(text) ? Significant(text) : text);
            return;
        case ColumnType::RawDigits:
            out.append(text);
            return;
        case ColumnType::SignedNumber: {
            const char sign = text.empty() ? 0 : text[0];
            const bool hasSign = sign == '+' || sign == '-' || sign == '!';
            const std::string_view digits = hasSign ? text.substr(1) : text;
            // Plain signs print only "-", and "-0000000" shows as "-0" because Significant keeps
            // one zero. Anything else, including '!' and hex digits, is shown as stored, with "?"
            // added when the field has no sign character.
            if ((sign == '+' || sign == '-') && AllDecimal(digits)) {
                if (sign == '-') out.push_back('-');
                out.append(Significant(digits));
            } else {
                if (!hasSign) out.push_back('?');
                out.append(text);
            }
            return;
        }
        case ColumnType::Text: {
            std::size_t end = text.size();
            while (end > 0 && text[end - 1] == ' ') --end;
            AppendCp1250AsUtf8(out, text.substr(0, end));
            return;
        }
        case ColumnType::BitGroup: {
            // The field stores the group's value as one byte offset from '0' (see ParseBits), and
            // the value is printed in decimal with up to three digits, so 12 prints "12".
            const unsigned value = static_cast<unsigned char>(text[c.BitIndex]) - 0x30u;
            char digits[4];
            std::size_t n = 0;
            if (value >= 100) digits[n++] = static_cast<char>('0' + value / 100);
            if (value >= 10) digits[n++] = static_cast<char>('0' + value / 10 % 10);
            digits[n++] = static_cast<char>('0' + value % 10);
            out.append(digits, n);
            return;
        }
    }
}

std::string FormatCell(const ColumnTable& table, const TableRecord& record, std::size_t column) {
    std::string out;
    AppendCell(table, record, column, out);
    return out;
}

CellCheck SetCell(const ColumnTable& table, std::size_t column, std::string_view value,
                  TableRecord& record) {
    const Column& c = table.Columns()[column];
    std::string& field = record.Fields[c.Field];
    // A bit group shares its field with the other groups of the same B field. Only the byte at
    // BitIndex is overwritten, and Width is the group's largest value.
    if (c.Type == ColumnType::BitGroup) {
        char bits = 0;
        const CellCheck check = ParseBits(value, c.Width, bits);
        if (check) field[c.BitIndex] = bits;
        return check;
    }
    std::string text;
    CellCheck check;
    switch (c.Type) {
        case ColumnType::Number:
            check = ParseNumber(value, c.Width, text);
            break;
        case ColumnType::RawDigits:
            check = ParseRawDigits(value, c.Width, text);
            break;
        case ColumnType::SignedNumber:
            check = ParseSigned(value, c.Width, text);
            break;
        default:
            check = ParseText(value, c.Width, text);
            break;
    }
    // The parsed text goes into a scratch string and replaces the field only on success, so a
    // refused value leaves the record as it was.
    if (check) field = std::move(text);
    return check;
}

bool IsJsonNumber(const Column& column, std::string_view formatted) {
    if (column.Type == ColumnType::Text || column.Type == ColumnType::RawDigits) return false;
    // Up to 15 decimal digits stay within the integers a double holds exactly; a bit group is
    // exempt because its Width is a largest value, not a digit count.
    if (column.Type != ColumnType::BitGroup && column.Width > 15) return false;
    const std::string_view digits =
        !formatted.empty() && formatted[0] == '-' ? formatted.substr(1) : formatted;
    // Exact forms like "00A1" or "?0000012" fail the digit test and travel as strings; "-0" is
    // excluded because it would lose its sign as a number.
    return !digits.empty() && AllDecimal(digits) && formatted != "-0";
}

}  // namespace kaskom
