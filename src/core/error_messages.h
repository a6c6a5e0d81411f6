// ErrorMessageTable: the text shown for every ErrorCode.
//
// The error end shows "Chyba code, place, LastError os. \n<text>"; the text comes from here.
// Codes without a text give the empty text; 500 (an internal misuse such as an unknown file
// mode) has a text of its own although it lies outside the numbered table.
#pragma once

#include <cstdint>
#include <string_view>

namespace kaskom {

/// Number of entries of the numbered table: codes 0 to 222.
inline constexpr std::uint32_t kErrorTableSize = 223;

/// The text of `code`, exactly as stored (trailing spaces included); empty when none.
std::string_view ErrorMessage(std::uint32_t code);

}  // namespace kaskom
