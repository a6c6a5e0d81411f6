// CP1250 text and Unicode: the bytes of files and register texts, and what a person sees.
//
// Files and the status screen hold single-byte CP1250 text; the window shows Unicode. The
// five bytes CP1250 leaves undefined (81, 83, 88, 90, 98) map to the control characters of
// the same value, so that every byte survives a round trip. Nothing here raises.
#pragma once

#include <string>
#include <string_view>

#include "core/text_encoding.h"  // Cp1250ToUnicode

namespace kaskom {

/// The CP1250 byte of a code point, or '?' when CP1250 has none.
char Cp1250FromUnicode(char32_t codePoint);

/// CP1250 bytes as UTF-8.
std::string Cp1250ToUtf8(std::string_view bytes);

/// UTF-8 text as CP1250 bytes; a character CP1250 lacks becomes '?'. A byte that does not
/// start a valid UTF-8 sequence is taken as a CP1250 byte, so that raw register bytes pass.
std::string Utf8ToCp1250(std::string_view text);

/// UTF-16 code units (surrogate pairs joined) as CP1250 bytes, '?' for what CP1250 lacks.
std::string Utf16ToCp1250(std::u16string_view text);

}  // namespace kaskom
