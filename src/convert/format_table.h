// The built-in FormatTable: the record layouts of the register files this program converts.
//
// The table is data, written once: 69 descriptions, each an "F:" line (file code), an "S:"
// line (80 field sizes) and a "T:" line (the template), every line ended by CR LF, and a
// final "Z" line. FormatTable() gives the text that SelectFormat scans; FormatTableEntries()
// gives the same descriptions as records, for code that wants to walk them (tests, tools).
#pragma once

#include <span>
#include <string_view>

namespace kaskom {

/// One description as it is listed: the "S:" entries are given up to the last one that is
/// not "00"; the line itself always holds 80 entries.
struct FormatTableEntry {
    std::string_view FileCode;  ///< two hex digits
    std::string_view Sizes;     ///< "08,08,02,..." (empty: all 80 entries are "00")
    std::string_view Template;  ///< the text after "T:", ending in "C"
};

/// Number of field groups a record can have, and so of entries in an "S:" line.
inline constexpr std::size_t kFieldGroups = 80;

/// The descriptions in table order.
std::span<const FormatTableEntry> FormatTableEntries();

/// The whole table text (20036 bytes, CP1250, CR LF lines, ending with "Z" CR LF).
std::string_view FormatTable();

}  // namespace kaskom
