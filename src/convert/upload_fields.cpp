#include "convert/upload_fields.h"

#include <algorithm>

#include "blocks/hex.h"
#include "convert/char_tables.h"
#include "convert/template_items.h"
#include "core/error.h"
#include "core/error_messages.h"

namespace kaskom {
namespace {

/// The item at `pos`; one without a letter or a terminator raises 54/`unknownPlace`.
TemplateToken ItemAt(std::string_view items, std::size_t pos, std::uint32_t unknownPlace) {
    const TemplateToken token = TemplateTokenAt(items, pos);
    if (token.Malformed()) RaiseError(kErrUnexpectedCharacter, unknownPlace);
    return token;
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
        if (Next() != wanted) RaiseError(kErrDataFileContent, place);
    }
    void Separator(std::uint32_t commaPlace, std::uint32_t crPlace) {
        if (lineEnd_) {
            Expect('\r', crPlace);
        } else {
            Expect(',', commaPlace);
        }
    }
    /// The next `count` characters as they are ('\0' past the end of the text).
    void Copy(std::size_t count) {
        const std::string_view text = c_.text;
        const std::size_t from = std::min(c_.textPos, text.size());
        const std::size_t present = std::min(count, text.size() - from);
        digits_.append(text.substr(from, present));
        digits_.append(count - present, '\0');
        c_.textPos += count;
    }
    /// The digits from `start` go into the block as they are: a control character (CR and
    /// STX among them) or a byte of 0x80 and above would break the block's framing and
    /// raises 59/`place`. Checked after the separator, so that a line with too few fields
    /// is still reported by the separator check.
    void CheckFramingSafe(std::size_t start, std::uint32_t place) const {
        for (std::size_t i = start; i < digits_.size(); ++i) {
            const auto c = static_cast<std::uint8_t>(digits_[i]);
            if (c < 0x20 || c >= 0x7F) RaiseError(kErrDataFileContent, place);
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
        if (sign != '+' && sign != '-') RaiseError(kErrDataFileContent, 3);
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
    if (form.empty() || form[0] != '(') RaiseError(kErrUnexpectedCharacter, 58);
    std::size_t pos = 1;
    std::uint8_t byte = 0;
    for (;;) {
        const std::optional<BitGroupToken> group = NextBitGroup(form, pos);
        if (!group) RaiseError(kErrUnexpectedCharacter, 59);
        if (group->After == ',' && group->First == '0') RaiseError(kErrUnexpectedCharacter, 60);
        if (group->After != ',' && group->After != ')') RaiseError(kErrUnexpectedCharacter, 61);

        const auto value =
            static_cast<unsigned>(static_cast<std::uint8_t>(Next())) & ((1u << group->Bits) - 1u);
        byte = static_cast<std::uint8_t>(byte | value << (group->Last - '0'));
        const bool lastGroup = group->After == ')';
        // Groups are separated by ","; after the last one comes the item's separator.
        const char wanted = lastGroup && lineEnd_ ? '\r' : ',';
        if (Next() != wanted) RaiseError(kErrDataFileContent, 14);
        if (lastGroup) break;
    }
    if (pos != form.size()) RaiseError(kErrUnexpectedCharacter, 61);
    AppendByteHex(digits_, byte);
}

}  // namespace

bool UploadItem(UploadCursor& cursor, std::string& digits) {
    const std::uint32_t unknownPlace = cursor.streamMode ? 63 : 62;
    const TemplateToken item = ItemAt(cursor.items, cursor.itemPos, unknownPlace);
    const bool last = item.Last;
    bool lineEnd = item.Terminator == ';' || last;
    if (!lineEnd && cursor.items[item.End] == 'P') {
        const TemplateToken next = ItemAt(cursor.items, item.End, unknownPlace);
        lineEnd = next.Last || (cursor.streamMode && next.Terminator == ';');
    }

    FieldConverter field(cursor, digits, lineEnd);
    const std::size_t length = item.Length();
    switch (item.Kind) {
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
            field.Bits(item.Body);
            break;
        case 'P':
            digits.append(2 * length, '0');
            break;
        default:
            RaiseError(kErrUnexpectedCharacter, unknownPlace);
    }
    cursor.itemPos = item.End;
    return last;
}

}  // namespace kaskom
