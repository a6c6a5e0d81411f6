// The register's side of the line framing, written for the simulator alone.
//
// A packet (command or data block) is STX, one sequence digit, the payload, two upper-case
// hex digits of checksum and CR. The checksum is the two's complement (mod 256) of the sum of
// every byte from the sequence digit to the last payload byte. The simulator frames and
// checks with these functions and not with the PC's, so that an end-to-end test would catch
// a checksum fault on either side. Nothing here raises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kaskom::sim {

inline constexpr char kStx = 0x02;
inline constexpr char kEot = 0x04;
inline constexpr char kEnq = 0x05;
inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;
inline constexpr char kCr = 0x0D;

/// EOT EOT EOT, six terminal digits, ENQ.
inline constexpr std::size_t kEnquirySize = 10;
inline constexpr std::size_t kTerminalDigits = 6;

/// The two checksum digits for the bytes between STX and the checksum.
std::string ChecksumDigits(std::string_view digitAndPayload);

/// STX, `sequence`, `payload`, checksum digits, CR.
std::string Frame(char sequence, std::string_view payload);

/// True when `packet` runs from STX to CR and carries the right checksum digits.
bool FrameOk(std::string_view packet);

/// The digit after `sequence`: "0" to "9", then "0" again.
char NextSequence(char sequence);

}  // namespace kaskom::sim
