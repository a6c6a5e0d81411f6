#include "blocks/receive_limits.h"

#include "blocks/work_file.h"
#include "core/error.h"
#include "core/error_messages.h"

namespace kaskom {
namespace {

constexpr std::string_view kHeaderMarker = "/HDR1/";
/// STX and the sequence digit before a block's fields.
constexpr std::size_t kBlockStart = 2;

/// The value of the hex digits at `at` (`count` of them); digits missing or not hex count
/// as 0, the conversion reports them itself.
std::uint32_t HexAt(std::string_view text, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = i < text.size() ? text[i] : '0';
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
        if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
        if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

void ReceiveLimits::ReadHeader(std::string_view digits) {
    headerSeen_ = true;
    streamDigits_ = 0;
    // The mode rule of the header: field 1 "00" is stream mode, field 2 "00" record mode.
    if (digits.substr(0, 2) == "00") streamMode_ = true;
    if (digits.substr(2, 2) == "00") streamMode_ = false;
}

void ReceiveLimits::Check(std::string_view block) {
    if (++blocks_ > kMaxReceivedBlocks) RaiseError(kErrOverflow, 4);
    if (!converted_ || block.size() < kBlockStart) return;
    const std::string_view fields = block.substr(kBlockStart);
    if (fields.starts_with(kHeaderMarker)) return ReadHeader(fields.substr(kHeaderMarker.size()));
    if (!headerSeen_) return;
    if (streamMode_) {
        // Offset (4), byte count (4), "0", last-block flag.
        streamDigits_ += std::uint64_t{HexAt(fields, 4, 4)} * 2;
        if (streamDigits_ > kRecordBufferSize) RaiseError(kErrFileRead, 11);
    } else {
        // Four unused characters, record count (2), "0", last-block flag.
        records_ += HexAt(fields, 4, 2);
        if (records_ > kMaxRecordsPerCommand) RaiseError(kErrOverflow, 1);
    }
}

}  // namespace kaskom
