/*
 * Converts between bytes and hex text and computes the block checksum. Malformed digits raise
 * program errors whose place tells which conversion, and which digit of a pair, failed.
 */
#include "blocks/hex.h"

#include "core/error.h"
#include "core/error_messages.h"

namespace kaskom {

std::string ByteToHex(std::uint8_t byte) {
    std::string text;
    AppendByteHex(text, byte);
    return text;
}

std::uint8_t HexPairToByte(char high, char low) {
    const int h = HexDigitValue(high);
    if (h < 0) RaiseError(kErrNotAscii, 2);
    const int l = HexDigitValue(low);
    if (l < 0) RaiseError(kErrNotAscii, 3);
    return static_cast<std::uint8_t>(h << 4 | l);
}

std::uint32_t HexToNumber(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0) RaiseError(kErrNotHex, 1);
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return value;
}

std::string BlockChecksum(std::string_view body) {
    unsigned sum = 0;
    for (const char c : body) sum += static_cast<unsigned char>(c);
    // Negating the low byte makes the body bytes plus the checksum byte sum to 0 modulo 256: a sum
    // of 0x1C3 keeps 0xC3 and gives 0x3D, "3D"; a low byte of 0 gives 0x100, cast to "00".
    return ByteToHex(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
}

}  // namespace kaskom
