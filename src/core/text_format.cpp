/*
 * Formats printf-style into a std::string by measuring the length first, and reads the leading
 * decimal digits of a text as a capped number.
 */
#include "core/text_format.h"

#include <cstdarg>
#include <cstdio>

namespace kaskom {

std::string Sprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf consumes its va_list, so it gets a copy and `args` stays unused for the
    // second call.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return text;
}

std::uint32_t LeadingNumber(std::string_view text, std::size_t maxDigits) {
    constexpr std::uint32_t kGrowthLimit = 100000;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < text.size() && i < maxDigits; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') break;
        // Trace of "1234567": the sixth digit makes 123456, and the seventh finds 123456 above the
        // limit and is skipped, so a result never exceeds 100000 * 10 + 9.
        if (value <= kGrowthLimit) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

}  // namespace kaskom
