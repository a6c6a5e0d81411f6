// TemplateItems: an ExpandedTemplate split into its items, ready to be walked per record.
//
// The download walks the same template for every record, so it is split once: each item
// keeps its kind letter, its length (the one or two digits after the letter), whether it
// ends its text line, and for B items the bit groups. An item that cannot be converted keeps
// the error that converting it raises, so the failure comes when such an item is met, as it
// would when the template text is walked directly.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kaskom {

/// One bit group of a B item: the value is (byte & mask) >> shift.
struct BitGroup {
    std::uint8_t mask = 0;
    std::uint8_t shift = 0;
};

struct TemplateItem {
    char Kind = 0;                ///< 'N', 'S', 'T', 'X', 'B' or 'P'
    std::uint32_t Length = 0;     ///< bytes of the record the item covers
    bool EndsLine = false;        ///< ";" terminator or the last item of the template
    std::vector<BitGroup> Bits;   ///< B items
    std::uint32_t ErrorCode = 0;  ///< non-zero: converting the item raises this
    std::uint32_t ErrorPlace = 0;
};

/// Splits `expanded` (items followed by "C"). Unknown kinds keep ErrorCode 54 with
/// `unknownPlace`; malformed B items 54 with place 54 (no "("), 55 (a group not starting
/// with a bit digit 0 to 7) or 56 (any other character).
std::vector<TemplateItem> SplitTemplate(std::string_view expanded, std::uint32_t unknownPlace);

}  // namespace kaskom
