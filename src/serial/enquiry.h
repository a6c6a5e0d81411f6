// Enquiry: the control characters of the serial conversation and the enquiry that addresses
// a register by its terminal number.
//
// A conversation opens with EOT EOT EOT, six address bytes and ENQ; the register answers
// ACK. Packets and data blocks between them are framed by blocks/block_framing.h.
//
//   std::string enquiry = EnquiryFor("1");   // EOT EOT EOT "000001" ENQ
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kaskom {

inline constexpr char kEot = 0x04;
inline constexpr char kEnq = 0x05;
inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;

inline constexpr std::size_t kEnquirySize = 10;
inline constexpr std::size_t kTerminalDigits = 6;

/// The six address bytes of an enquiry for a terminal field as written. Six or more
/// characters: the first six. Fewer: right-aligned behind '0' fill, so that the field "1"
/// addresses terminal 000001 as the register search would write it.
std::string TerminalAddress(std::string_view terminalText);

/// EOT EOT EOT, the six address bytes, ENQ.
std::string EnquiryFor(std::string_view terminalText);

}  // namespace kaskom
