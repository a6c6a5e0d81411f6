// The texts conversion tests write their expected blocks with: bytes as hex digits, a part
// repeated, and a block framed with its start byte, checksum and CR.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "blocks/hex.h"

namespace kaskom::test {

/// Every byte as two upper-case hex digits, written here rather than by the code under test.
inline std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

inline std::string Repeat(std::string_view part, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

/// STX, the body, its checksum, CR.
inline std::string Block(std::string_view body) {
    return "\x02" + std::string(body) + BlockChecksum(body) + "\r";
}

}  // namespace kaskom::test
