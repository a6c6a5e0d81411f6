// Block framing: the bytes both ends of the serial link agree on.
//
// Control characters, the 10-byte enquiry that addresses a register by its terminal number,
// and the framing of a command packet or data block (STX, sequence digit, payload, two
// checksum digits, CR). The PC side (block_protocol.h) and the register simulator (sim/) both
// build and check packets with these helpers, so the two cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kaskom {

inline constexpr char kStx = 0x02;
inline constexpr char kEot = 0x04;
inline constexpr char kEnq = 0x05;
inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;
inline constexpr char kCr = 0x0D;

inline constexpr std::size_t kEnquirySize = 10;
inline constexpr std::size_t kTerminalDigits = 6;
/// Longest command text a command packet can carry.
inline constexpr std::size_t kMaxCommandText = 188;
/// Longest block line of work02.tmp, counted before its CR.
inline constexpr std::size_t kMaxSentBlock = 1012;
/// A received block reaching this many bytes without its CR is bad: the longest a register
/// sends carries a full record buffer (32768 hex digits) behind at most 12 bytes of framing
/// and fields, plus its checksum and CR; the rest is margin.
inline constexpr std::size_t kMaxReceivedBlock = 32768 + 64;

/// The sequence digit that follows `digit`: "0" to "9", then "0" again.
constexpr char NextSequenceDigit(char digit) {
    return digit >= '9' ? '0' : char(digit + 1);
}

/// The six address bytes of an enquiry for a terminal field as written. Six or more
/// characters: the first six. Fewer: right-aligned behind '0' fill, so that the field "1"
/// addresses terminal 000001 as the register search would write it.
std::string TerminalAddress(std::string_view terminalText);

/// EOT EOT EOT, the six address bytes, ENQ.
std::string EnquiryFor(std::string_view terminalText);

/// STX, the sequence digit, the payload, the checksum of digit and payload, CR.
std::string FramePacket(char sequenceDigit, std::string_view payload);

/// True when `packet` runs from STX to CR and its two checksum digits fit the bytes between
/// STX and them.
bool PacketChecksumOk(std::string_view packet);

}  // namespace kaskom
