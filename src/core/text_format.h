// Sprintf: printf-style formatting into a std::string; LeadingNumber: the number a text
// starts with.
//
// The system's texts are printf formats ("%02u-%02u-%04u,..."), so they are kept as such.
// The format must be a literal: the compiler checks it against the arguments, and text that
// comes from outside is always passed as an argument ("%s"), never as the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kaskom {

std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The value of the decimal digits `text` starts with, reading at most `maxDigits` of them;
/// 0 when it starts with none. A value above 100000 stops growing, so that a long run of
/// digits stays far above every limit it is checked against and never overflows.
std::uint32_t LeadingNumber(std::string_view text, std::size_t maxDigits = std::string_view::npos);

}  // namespace kaskom
