#include "convert/template_items.h"

namespace kaskom {
namespace {

bool IsBitDigit(char c) {
    return c >= '0' && c <= '7';
}

// Parses "B(g,g,...)" into its groups; records the error of a malformed item.
void ParseBitGroups(std::string_view text, TemplateItem& item) {
    auto fail = [&](std::uint32_t place) {
        item.ErrorCode = 54;
        item.ErrorPlace = place;
    };
    if (text.size() < 2 || text[1] != '(') return fail(54);
    std::size_t i = 2;
    for (;;) {
        if (i >= text.size() || !IsBitDigit(text[i])) return fail(55);
        const bool startsWithBitZero = text[i] == '0';
        BitGroup group;
        char last = text[i];
        for (; i < text.size() && IsBitDigit(text[i]); ++i) {
            group.mask = static_cast<std::uint8_t>(group.mask | 1u << (text[i] - '0'));
            last = text[i];
        }
        group.shift = static_cast<std::uint8_t>(last - '0');
        item.Bits.push_back(group);
        // A group that begins with bit 0 is the last of its item.
        if (startsWithBitZero) return;
        if (i >= text.size()) return fail(56);
        if (text[i] == ')') return;
        if (text[i] != ',') return fail(56);
        ++i;
    }
}

std::uint32_t LengthAfterLetter(std::string_view text) {
    std::uint32_t length = 0;
    for (std::size_t i = 1; i < 3 && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        length = length * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    return length;
}

}  // namespace

std::vector<TemplateItem> SplitTemplate(std::string_view expanded, std::uint32_t unknownPlace) {
    std::vector<TemplateItem> items;
    std::size_t pos = 0;
    while (pos < expanded.size() && expanded[pos] != 'C') {
        std::size_t end = expanded.find_first_of("+;", pos);
        if (end == std::string_view::npos) end = expanded.size() - 1;
        const std::string_view text = expanded.substr(pos, end - pos + 1);
        pos = end + 1;

        TemplateItem item;
        item.Kind = text[0];
        item.Length = LengthAfterLetter(text);
        item.EndsLine = text.back() == ';' || pos >= expanded.size() || expanded[pos] == 'C';
        switch (item.Kind) {
            case 'N':
            case 'T':
            case 'P':
                break;
            case 'S':
            case 'X':
                // Both keep their last byte apart (sign digit, terminating zero).
                if (item.Length == 0) item.ErrorCode = 54, item.ErrorPlace = unknownPlace;
                break;
            case 'B':
                item.Length = 1;
                ParseBitGroups(text, item);
                break;
            default:
                item.ErrorCode = 54, item.ErrorPlace = unknownPlace;
        }
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace kaskom
