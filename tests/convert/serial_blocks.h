// Builders of the blocks a serial download leaves in work01.tmp, for tests and benchmarks:
// the header block, record-mode data blocks and stream-mode data blocks, each with STX, its
// sequence digit, the checksum digits and CR as the register sends them.
#pragma once

#include <string>
#include <string_view>

#include "blocks/block_framing.h"
#include "blocks/hex.h"
#include "blocks/work_file.h"
#include "convert/set_header.h"
#include "core/text_format.h"

namespace kaskom::test {

inline std::string SerialBlock(std::string_view body) {
    return std::string(1, kStx) + std::string(body) + BlockChecksum(body) + "\r";
}

inline std::string SerialHeaderBlock(char sequence, const SetHeader& header) {
    return SerialBlock(std::string(1, sequence) + "/HDR1/" + HeaderDigits(header));
}

/// A record-mode data block of `count` records given as hex digits.
inline std::string SerialRecordBlock(char sequence, unsigned count, std::string_view records,
                                     bool last) {
    return SerialBlock(std::string(1, sequence) + Sprintf("0000%02X0%c", count, last ? '1' : '0') +
                       std::string(records));
}

/// A stream-mode data block: byte offset, byte count, flag, the data as hex digits.
inline std::string SerialStreamBlock(char sequence, unsigned offset, std::string_view data,
                                     bool last) {
    return SerialBlock(
        std::string(1, sequence) +
        Sprintf("%04X%04X0%c", offset, static_cast<unsigned>(data.size() / 2), last ? '1' : '0') +
        std::string(data));
}

}  // namespace kaskom::test
