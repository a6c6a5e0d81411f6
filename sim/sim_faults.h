// Faults the simulated register can be told to make, to rehearse the PC's retries and errors.
//
// Every fault fires a given number of times and then stops (kAlways: it never stops), so a
// test chooses between a fault the PC's retry repairs and one that ends the transfer. Block
// faults aim at one block of a session, counted from 0: in a read the header block is block
// 0; in an upload, the first block the PC sends is block 0. ParseFault reads the command-line
// form "kind[:times]" ("nak", "silence:3", "wrong:always").
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kaskom::sim {

inline constexpr int kAlways = std::numeric_limits<int>::max();

enum class AnswerKind : std::uint8_t {
    Normal,
    Nak,       ///< NAK instead of the expected answer
    Silence,   ///< no answer at all
    WrongByte  ///< a byte that is neither the expected answer nor NAK
};

/// How the register answers one kind of packet, and how many more times it does so.
struct AnswerFault {
    AnswerKind kind = AnswerKind::Normal;
    int times = 0;
    std::uint8_t wrongByte = '?';

    /// True (and one time used up) when the fault fires now.
    bool Fire() {
        if (kind == AnswerKind::Normal || times <= 0) return false;
        if (times != kAlways) --times;
        return true;
    }
};

struct Faults {
    AnswerFault enquiry;     ///< answer to the enquiry (ACK normally)
    AnswerFault command;     ///< answer to the command packet (ACK normally)
    AnswerFault turnaround;  ///< answer to the PC's EOT before sending (ENQ normally)
    AnswerFault block;       ///< answer to the PC's block `blockIndex` of an upload (ACK)

    int blockIndex = 0;        ///< the block the block faults below aim at
    int badChecksumTimes = 0;  ///< send block `blockIndex` with wrong checksum digits
    int silentBlockTimes = 0;  ///< send nothing when the PC asks for block `blockIndex`
    int garbageTimes = 0;      ///< send `garbage` just before block `blockIndex`
    /// Send block `blockIndex` stretched by `overlongDigits` more payload digits, with a
    /// checksum that fits: longer than any block the protocol can carry (32768 hex digits
    /// of record buffer behind its framing).
    int overlongTimes = 0;
    std::size_t overlongDigits = 33000;
    std::string garbage = std::string("\x7E\x00\xFF", 3) + "noise";
    /// Send only this many bytes of block `blockIndex` (or, in an upload, answer nothing
    /// from that block on), then stay silent for the rest of the session: the line goes
    /// dead once; -1: off.
    int deadAfterBytes = -1;

    /// Pace every byte the register sends at this baud rate (10 bits a byte); 0: no pacing.
    std::uint32_t paceBaud = 0;
};

/// "nak", "silence", "wrong" or "wrong=XX" (hex byte), each optionally ":times" (a number or
/// "always"; default 1). Nothing when the text is not of that form.
std::optional<AnswerFault> ParseFault(std::string_view text);

/// A count: a number, or "always".
std::optional<int> ParseTimes(std::string_view text);

}  // namespace kaskom::sim
