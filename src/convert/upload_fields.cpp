#include "convert/upload_fields.h"

#include "convert/char_tables.h"
#include "convert/hex.h"
#include "core/error.h"

namespace kaskom {
namespace {

/// One item of the ExpandedTemplate: kind letter, what follows it, terminator.
struct Item {
    char kind = 0;
    std::string_view body;  ///< the characters between the letter and the terminator
    char terminator = 0;    ///< '+' or ';'
    std::size_t end = 0;    ///< position after the terminator
};

Item ItemAt(std::string_view items, std::size_t pos, std::uint32_t unknownPlace) {
    const std::size_t end = items.find_first_of("+;", pos);
    if (end == std::string_view::npos || end == pos) RaiseError(54, unknownPlace);
    return {items[pos], items.substr(pos + 1, end - pos - 1), items[end], end + 1};
}

/// The length of N, S, T, X and P items: one or two digits after the letter.
std::size_t ItemLength(const Item& item) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < item.body.size() && i < 2; ++i) {
        const char c = item.body[i];
        if (c < '0' || c > '9') break;
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    return length;
}

class FieldConverter {
  public:
    FieldConverter(UploadCursor& cursor, std::string& digits, bool lineEnd)
        : c_(cursor), digits_(digits), lineEnd_(lineEnd) {}

    char Next() {
        const char c = c_.textPos < c_.text.size() ? c_.text[c_.textPos] : '\0';
        ++c_.textPos;
        return c;
    }

    void Expect(char wanted, std::uint32_t place) {
        if (Next() != wanted) RaiseError(59, place);
    }
    void Separator(std::uint32_t commaPlace, std::uint32_t crPlace) {
        if (lineEnd_) {
            Expect('\r', crPlace);
        } else {
            Expect(',', commaPlace);
        }
    }
    void Copy(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) digits_.push_back(Next());
    }
    /// The digits from `start` go into the block as they are: a control character (CR and
    /// STX among them) or a byte of 0x80 and above would break the block's framing and
    /// raises 59/`place`. Checked after the separator, so that a line with too few fields
    /// is still reported by the separator check.
    void CheckFramingSafe(std::size_t start, std::uint32_t place) const {
        for (std::size_t i = start; i < digits_.size(); ++i) {
            const auto c = static_cast<std::uint8_t>(digits_[i]);
            if (c < 0x20 || c >= 0x7F) RaiseError(59, place);
        }
    }
    void Text(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            auto byte = static_cast<std::uint8_t>(Next());
            if (c_.charConversion) byte = ToRegisterChar(byte);
            AppendByteHex(digits_, byte);
        }
    }

    void Number(std::size_t length) {
        const std::size_t start = digits_.size();
        Copy(2 * length);
        Separator(1, 2);
        CheckFramingSafe(start, 15);
    }
    void Signed(std::size_t length) {
        const char sign = Next();
        if (sign != '+' && sign != '-') RaiseError(59, 3);
        const std::size_t start = digits_.size();
        if (length > 0) Copy(2 * length - 1);
        digits_.push_back(sign == '+' ? '0' : 'D');
        Separator(4, 5);
        CheckFramingSafe(start, 16);
    }
    void QuotedText(std::size_t length) {
        Expect('"', 6);
        Text(length);
        Expect('"', 7);
        Separator(8, 9);
    }
    void ZeroEndedText(std::size_t length) {
        Expect('"', 10);
        if (length > 0) Text(length - 1);
        Expect('"', 11);
        digits_ += "00";
        Separator(12, 13);
    }
    void Bits(std::string_view form);

  private:
    UploadCursor& c_;
    std::string& digits_;
    bool lineEnd_;
};

// form is what follows "B": "(g,g,...)". Each group lists bit numbers in descending order;
// its character's low bits (as many as the group lists) go to the group's lowest bit.
void FieldConverter::Bits(std::string_view form) {
    std::size_t pos = 0;
    auto at = [&](std::size_t i) { return i < form.size() ? form[i] : '\0'; };
    if (at(pos++) != '(') RaiseError(54, 58);
    std::uint8_t byte = 0;
    for (;;) {
        const char first = at(pos++);
        if (first < '0' || first > '7') RaiseError(54, 59);
        unsigned bits = 1;
        char last = first;
        while (at(pos) >= '0' && at(pos) <= '7') {
            last = at(pos++);
            ++bits;
        }
        const char after = at(pos++);
        if (after == ',' && first == '0') RaiseError(54, 60);
        if (after != ',' && after != ')') RaiseError(54, 61);

        const auto value =
            static_cast<unsigned>(static_cast<std::uint8_t>(Next())) & ((1u << bits) - 1u);
        byte = static_cast<std::uint8_t>(byte | value << (last - '0'));
        const bool lastGroup = after == ')';
        // Groups are separated by ","; after the last one comes the item's separator.
        const char wanted = lastGroup && lineEnd_ ? '\r' : ',';
        if (Next() != wanted) RaiseError(59, 14);
        if (lastGroup) break;
    }
    if (pos != form.size()) RaiseError(54, 61);
    AppendByteHex(digits_, byte);
}

}  // namespace

bool UploadItem(UploadCursor& cursor, std::string& digits) {
    const std::uint32_t unknownPlace = cursor.streamMode ? 63 : 62;
    const Item item = ItemAt(cursor.items, cursor.itemPos, unknownPlace);
    const bool last = item.end >= cursor.items.size() || cursor.items[item.end] == 'C';
    bool lineEnd = item.terminator == ';' || last;
    if (!lineEnd && cursor.items[item.end] == 'P') {
        const Item next = ItemAt(cursor.items, item.end, unknownPlace);
        const bool nextLast = next.end >= cursor.items.size() || cursor.items[next.end] == 'C';
        lineEnd = nextLast || (cursor.streamMode && next.terminator == ';');
    }

    FieldConverter field(cursor, digits, lineEnd);
    const std::size_t length = ItemLength(item);
    switch (item.kind) {
        case 'N':
            field.Number(length);
            break;
        case 'S':
            field.Signed(length);
            break;
        case 'T':
            field.QuotedText(length);
            break;
        case 'X':
            field.ZeroEndedText(length);
            break;
        case 'B':
            field.Bits(item.body);
            break;
        case 'P':
            digits.append(2 * length, '0');
            break;
        default:
            RaiseError(54, unknownPlace);
    }
    cursor.itemPos = item.end;
    return last;
}

}  // namespace kaskom
