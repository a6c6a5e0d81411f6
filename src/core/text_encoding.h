// UTF-8 and CP1250, one code point at a time: the conversions that the lookup of file names,
// the window's text and the data tables share.
//
// Register texts and the program's files hold CP1250 bytes (core/cp1250_table.h); a person
// reads and types Unicode. These functions decode and encode single code points; the loops
// over whole texts, with their own answer to a character CP1250 lacks, stay with the callers.
// Nothing here raises.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kaskom {

/// The Unicode code point of a CP1250 byte (the five undefined bytes keep their value).
char32_t Cp1250ToUnicode(unsigned char byte);

/// The CP1250 byte of a code point; nothing when CP1250 has none.
std::optional<char> Cp1250Byte(char32_t codePoint);

/// Appends `codePoint` (at most U+10FFFF) to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

/// Decodes the UTF-8 sequence that starts at `text[i]` (i < text.size()) into `codePoint`;
/// returns its length, or 0 when it is not valid UTF-8 (a stray byte, a cut sequence, an
/// overlong form, a surrogate or a value beyond U+10FFFF).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& codePoint);

}  // namespace kaskom
