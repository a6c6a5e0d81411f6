/*
 * Reads the item syntax of an expanded template. TemplateTokenAt cuts one item at '+' or ';', and
 * NextBitGroup reads one run of bit digits. SplitTemplate walks the tokens up to 'C' and stores
 * each item's error rather than raising it.
 */
#include "convert/template_items.h"

#include "core/error_messages.h"
#include "core/text_format.h"

namespace kaskom {
namespace {

bool IsBitDigit(char c) {
    return c >= '0' && c <= '7';
}

// Parses the "(g,g,...)" form of a B item into its groups; records the error of a malformed
// item.
void ParseBitGroups(std::string_view form, TemplateItem& item) {
    auto fail = [&](std::uint32_t place) {
        item.ErrorCode = kErrUnexpectedCharacter;
        item.ErrorPlace = place;
    };
    // A B item that does not start with "(" records place 54.
    if (form.empty() || form[0] != '(') return fail(54);
    std::size_t pos = 1;
    for (;;) {
        const std::optional<BitGroupToken> group = NextBitGroup(form, pos);
        if (!group) return fail(55);
        // The shift is the group's lowest digit: for "(76,0)", group "76" has mask 0xC0 and shift
        // 6, then group "0" has mask 0x01 and shift 0.
        item.Bits.push_back(BitGroup{group->Mask, static_cast<std::uint8_t>(group->Last - '0')});
        // A group that begins with bit 0 is the last of its item.
        if (group->First == '0' || group->After == ')') return;
        if (group->After != ',') return fail(56);
    }
}

}  // namespace

std::uint32_t TemplateToken::Length() const {
    return LeadingNumber(Body, 2);
}

TemplateToken TemplateTokenAt(std::string_view items, std::size_t pos) {
    TemplateToken token;
    // Past the end there is no item: Kind stays 0 and the token is Last.
    if (pos >= items.size()) {
        token.End = items.size();
        token.Last = true;
        return token;
    }
    token.Kind = items[pos];
    // A plain loop: find_first_of looks each character up in the set, which the upload
    // pays for every item of every record.
    std::size_t end = pos;
    while (end < items.size() && items[end] != '+' && items[end] != ';') ++end;
    // With no terminator, Terminator stays 0, which Malformed reports.
    if (end == items.size()) {
        token.Body = items.substr(pos + 1);
        token.End = items.size();
    } else {
        // An item that starts with its terminator has that terminator as Kind and an empty Body.
        token.Body = end == pos ? std::string_view() : items.substr(pos + 1, end - pos - 1);
        token.Terminator = items[end];
        token.End = end + 1;
    }
    // For "N2+T10;C", the token at 0 ends at 3 and is not Last, since 'T' follows. The token at 3
    // ends at 7 and is Last, because 'C' follows.
    token.Last = token.End >= items.size() || items[token.End] == 'C';
    return token;
}

std::optional<BitGroupToken> NextBitGroup(std::string_view form, std::size_t& pos) {
    // Past the form, at yields '\0', which stops the digit loop and becomes After.
    auto at = [&](std::size_t i) { return i < form.size() ? form[i] : '\0'; };
    if (!IsBitDigit(at(pos))) return std::nullopt;
    BitGroupToken group;
    group.First = at(pos);
    for (; IsBitDigit(at(pos)); ++pos) {
        group.Last = at(pos);
        // For "76", the mask is 0x80 | 0x40 = 0xC0, Bits is 2 and Last is '6'.
        group.Mask = static_cast<std::uint8_t>(group.Mask | 1u << (group.Last - '0'));
        ++group.Bits;
    }
    group.After = at(pos++);
    return group;
}

std::vector<TemplateItem> SplitTemplate(std::string_view expanded, std::uint32_t unknownPlace) {
    std::vector<TemplateItem> items;
    std::size_t pos = 0;
    while (pos < expanded.size() && expanded[pos] != 'C') {
        const TemplateToken token = TemplateTokenAt(expanded, pos);
        pos = token.End;

        TemplateItem item;
        item.Kind = token.Kind;
        item.Length = token.Length();
        item.EndsLine = token.Terminator == ';' || token.Last;
        switch (item.Kind) {
            case 'N':
            case 'T':
            case 'P':
                break;
            case 'S':
            case 'X':
                // Both keep their last byte apart (sign digit, terminating zero).
                if (item.Length == 0) {
                    item.ErrorCode = kErrUnexpectedCharacter;
                    item.ErrorPlace = unknownPlace;
                }
                break;
            case 'B':
                // A B item always covers one record byte, whatever its groups list.
                item.Length = 1;
                ParseBitGroups(token.Body, item);
                break;
            default:
                item.ErrorCode = kErrUnexpectedCharacter;
                item.ErrorPlace = unknownPlace;
        }
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace kaskom
