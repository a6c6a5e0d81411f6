// SelectFormat: finds the FormatDescription that fits the current SetHeader and expands its
// template into the ExpandedTemplate that the download and upload conversions walk.
//
// The table is scanned from its start: an "F:" line whose code equals the header's file code
// starts a candidate; in record mode its "S:" line must fit the header's field sizes (a plain
// entry equal as text, a starred entry "*d" or "*d*e" dividing the size; a size "00" drops
// the group), otherwise the search goes on. The "T:" template of the first fitting candidate
// is expanded: repeat counts and bracketed repetitions multiplied out, dropped groups left
// out, the "." separators removed, "C" at the end. The result holds at most 8192 characters.
//
// Failures (table places in brackets): malformed table text 55 ("F:" line 3 to 6, "S:" line
// 7, 9 to 23, "T:" line 24 to 27, template 28 to 39, a line that starts with anything else
// 40); no fitting description 56/1; bracket faults 100 (empty "[]" or "]" without "[" 222,
// a count of no digits, 0 or more than 4 digits 223); an expansion longer than 8192
// characters 100/224 from a repetition, 100/225 from an item.
//
// Template places: 28 first character, 29 after "[", 30 the count after "]", 32 an item
// longer than 30 characters, 33 a character outside the item set (or the end of the table
// inside an item), 34 a repeat count of four digits, 35 a count above 2730, 36 the end of the
// table after an item, 37 "C", CR or LF right after an item, 38 after ".", 39 no "C" after
// the 80th group. "S:" entries: 10 and 11 the digits of entry 0, 12 and 13 its separator
// (missing, wrong), 14 the first character of an entry, 15 the second digit of a plain entry,
// 16 to 19 the digits of "*d*e", 20 and 21 the separator after an entry (missing, wrong:
// "," or CR after the 80th), 22 a divisor of 0 or above 99.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/format_table.h"
#include "convert/set_header.h"

namespace kaskom {

/// Longest ExpandedTemplate, its final "C" included.
inline constexpr std::size_t kMaxExpandedTemplate = 8192;
/// Highest repeat count of one item.
inline constexpr std::uint32_t kMaxRepeatCount = 2730;

/// The ExpandedTemplate of the description in `table` that fits `header`.
std::string SelectFormat(const SetHeader& header, std::string_view table = FormatTable());

/// An ExpandedTemplate with the groups its items came from: group k (of the "S:" line and
/// the header's field sizes) covers Items from GroupEnds[k - 1] (0 for k = 0) to
/// GroupEnds[k]. A group the header leaves out covers nothing.
struct ExpandedFormat {
    std::string Items;                   ///< the ExpandedTemplate, "C" at the end
    std::vector<std::size_t> GroupEnds;  ///< one entry per group of the template
};

/// As SelectFormat, keeping the group boundaries (for named views of the data file).
ExpandedFormat SelectFormatWithGroups(const SetHeader& header,
                                      std::string_view table = FormatTable());

/// A header that the description fits: record mode with the listed sizes when the "S:" line
/// has a size that is not "00", stream mode otherwise; set number "01", capacity and carried
/// fields zero. For tests and tools that build data for every description.
SetHeader HeaderFitting(const FormatTableEntry& entry);

}  // namespace kaskom
