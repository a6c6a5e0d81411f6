// AnalysePlu: the menu action "Analyzuj PLU".
//
// Reads the register's format descriptions ("fdsu.cmx" -> fds.dat) and reports from the
// PLU file's description (the line "/HDR1/11,...") how many PLUs the memory holds, whether
// a PLU has one or two prices, and the name length, in the status window.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kaskom {

struct Session;
struct UtilityContext;

/// What a format-description line of fds.dat says.
struct FormatLine {
    std::uint32_t fields[88] = {};   ///< fields 1 to 87, hexadecimal values (index 0 unused)
    std::uint32_t recordLength = 0;  ///< sum of the widths in fields 8 to 87
};

/// Parses the fields of a line after its "/HDR1/" (from character 7). Raises 52/21 to 52/28
/// when one of fields 1 to 8 is not followed by ",", 52/29 when a later field is longer than
/// 3 characters, 25/1 for a character that is not a hex digit.
FormatLine ParseFormatLine(std::string_view fields);

/// The line of fds.dat beside the program that begins with "/HDR1/" and `recordType`,
/// parsed; nothing when there is none. Raises 30/1 when fds.dat cannot be opened, and what
/// ParseFormatLine raises.
std::optional<FormatLine> FindFormatLine(Session& session, std::string_view recordType);

/// The action. Raises 109/2 when the read times out, 46/7 when the PLU description is
/// missing or its price layout (field 11) is neither 4 nor 8.
void AnalysePlu(UtilityContext& context);

}  // namespace kaskom
