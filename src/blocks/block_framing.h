// Block framing: the block line format (STX, sequence digit, payload, two checksum digits,
// CR) of command packets, data blocks, work files and card copies.
//
// The serial protocol (serial/block_protocol.h) frames and checks the packets it exchanges
// with these helpers; the conversions and the work files (blocks/work_file.h) build and read
// the same lines. The register simulator (sim/) frames its blocks with its own code, so a
// test against it catches a fault here. The enquiry and the other control characters of
// the serial conversation are in serial/enquiry.h.
//
//   std::string packet = FramePacket('0', "/30-00/0001/");
//   if (!PacketChecksumOk(packet)) ...
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kaskom {

inline constexpr char kStx = 0x02;
inline constexpr char kCr = 0x0D;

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

/// STX, the sequence digit, the payload, the checksum of digit and payload, CR.
std::string FramePacket(char sequenceDigit, std::string_view payload);

/// True when `packet` runs from STX to CR and its two checksum digits fit the bytes between
/// STX and them.
bool PacketChecksumOk(std::string_view packet);

}  // namespace kaskom
