// ReceiveLimits: the limits of a download applied while its blocks arrive.
//
// A register (or whatever answers on the line) could send blocks without end. The download
// conversion refuses a transfer beyond its limits only after the whole transfer is stored;
// ReceiveLimits looks at every good block as it arrives and ends the transfer with the
// conversion's own code as soon as the limit is passed, so that work01.tmp never grows
// beyond the largest transfer the conversion accepts plus one block.
//
//   ReceiveLimits limits(converts);
//   for each good block: limits.Check(block);   // raises when the transfer is too long
//
// Header blocks ("/HDR1/") set the mode and record length as the conversion will read them.
// For a converted download, record mode counts the records of the data blocks (more than
// 60001 raise 66/1) and stream mode the stream digits of the current set (more than 32768
// raise 31/11). Every download, converted or not, ends after kMaxReceivedBlocks blocks with
// 66/4.
#pragma once

#include <cstdint>
#include <string_view>

namespace kaskom {

/// Most records one command carries (and converts).
inline constexpr std::uint32_t kMaxRecordsPerCommand = 60001;

/// Sets a transfer can carry (set numbers are two hex digits).
inline constexpr std::uint32_t kMaxSetsPerTransfer = 255;
/// The most blocks a transfer can hold: one record per block, and per set a header and an
/// empty closing block.
inline constexpr std::uint32_t kMaxReceivedBlocks = kMaxRecordsPerCommand + 2 * kMaxSetsPerTransfer;

class ReceiveLimits {
  public:
    /// `converted`: the blocks go through the download conversion (record or stream mode).
    explicit ReceiveLimits(bool converted) : converted_(converted) {}

    /// One good block, STX to CR. Raises 66/1, 31/11 or 66/4 as described above.
    void Check(std::string_view block);

  private:
    void ReadHeader(std::string_view digits);

    bool converted_;
    bool headerSeen_ = false;
    bool streamMode_ = true;
    std::uint32_t blocks_ = 0;
    std::uint64_t records_ = 0;
    std::uint64_t streamDigits_ = 0;
};

}  // namespace kaskom
