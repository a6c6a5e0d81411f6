// TemplateItems: the item syntax of an ExpandedTemplate, and the template split into its
// items, ready to be walked per record.
//
// An item is a kind letter, one or two length digits or, for B, bit groups "(g,g,...)", and
// a terminator: "+", or ";" where a text line ends; the template ends with "C".
// TemplateTokenAt and NextBitGroup read that syntax for both directions; each direction
// checks it with its own error places. The download walks the same template for every record, so it
// is split once: each item keeps its kind letter, its length (the one or two digits after the
// letter), whether it ends its text line, and for B items the bit groups. An item that cannot be
// converted keeps the error that converting it raises, so the failure comes when such an item is
// met, as it would when the template text is walked directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kaskom {

/// One item of an ExpandedTemplate as written.
struct TemplateToken {
    char Kind = 0;          ///< the first character (a terminator for an empty item)
    std::string_view Body;  ///< what lies between the letter and the terminator
    char Terminator = 0;    ///< '+' or ';'; 0 when the text ends without one
    std::size_t End = 0;    ///< position after the item
    bool Last = false;      ///< nothing but "C" or the end of the text follows

    /// True when the item has no letter or no terminator.
    bool Malformed() const { return Terminator == 0 || Kind == '+' || Kind == ';'; }
    /// The one or two digits after the letter (0 when there are none).
    std::uint32_t Length() const;
};

/// The item that starts at `pos` (pos < items.size()). Raises nothing.
TemplateToken TemplateTokenAt(std::string_view items, std::size_t pos);

/// One bit group of a B item's "(g,g,...)" form: descending bit digits 0 to 7.
struct BitGroupToken {
    char First = 0;         ///< its first bit digit
    char Last = 0;          ///< its last (lowest) bit digit
    unsigned Bits = 0;      ///< how many digits it lists
    std::uint8_t Mask = 0;  ///< one bit set for each digit it lists
    char After = 0;         ///< the character after it ('\0' at the end of the form)
};

/// Reads the group at `pos` (just after "(" or ","), moving `pos` past the character after
/// it. Nothing when no bit digit starts it. Raises nothing.
std::optional<BitGroupToken> NextBitGroup(std::string_view form, std::size_t& pos);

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
