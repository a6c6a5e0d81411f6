// The speed table of the serial link: speed code digits to baud rates and back.
//
// A command-file header names its line speed by one code digit ("7" is 38400 baud); the
// register search tries speeds by code, and rewriting command files turns a baud rate back
// into its digit. The table is data, kept here once; look it up with BaudRateOfSpeedCode and
// SpeedCodeOfBaudRate.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kaskom {

/// Baud rate of each speed code 0 to 11. Command files use codes 4 to 8.
inline constexpr std::array<std::uint32_t, 12> SpeedTable = {
    300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 128000, 256000};

/// Codes that have a digit of their own when a baud rate is written back ('1' to '9').
inline constexpr std::size_t kFirstWrittenSpeedCode = 1;
inline constexpr std::size_t kLastWrittenSpeedCode = 9;

/// The baud rate of a speed code, or nothing for a code outside the table.
constexpr std::optional<std::uint32_t> BaudRateOfSpeedCode(std::size_t code) {
    if (code >= SpeedTable.size()) return std::nullopt;
    return SpeedTable[code];
}

/// The code digit ('1' to '9') of a baud rate, or nothing when the rate has no digit
/// (300 baud and the rates above 115200 are never written back).
constexpr std::optional<char> SpeedCodeOfBaudRate(std::uint32_t baudRate) {
    for (std::size_t code = kFirstWrittenSpeedCode; code <= kLastWrittenSpeedCode; ++code) {
        if (SpeedTable[code] == baudRate) return static_cast<char>('0' + code);
    }
    return std::nullopt;
}

}  // namespace kaskom
