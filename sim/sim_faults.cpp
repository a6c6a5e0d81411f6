/*
 * Reads the command-line forms of simulator faults: ParseFault splits off an optional ":times"
 * count, reads it with ParseTimes and maps the kind word to an AnswerFault.
 */
#include "sim/sim_faults.h"

#include <charconv>

#include "sim/hex_text.h"

namespace kaskom::sim {

std::optional<int> ParseTimes(std::string_view text) {
    if (text == "always") return kAlways;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a decimal number of at least 0; trailing characters, an overflow or a
    // negative value give nothing.
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<AnswerFault> ParseFault(std::string_view text) {
    AnswerFault fault;
    // Without a colon the fault fires once.
    fault.times = 1;
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        const std::optional<int> times = ParseTimes(text.substr(colon + 1));
        if (!times) return std::nullopt;
        fault.times = *times;
        text = text.substr(0, colon);
    }
    if (text == "nak") {
        fault.kind = AnswerKind::Nak;
    } else if (text == "silence") {
        fault.kind = AnswerKind::Silence;
    } else if (text == "wrong") {
        fault.kind = AnswerKind::WrongByte;
    } else if (text.size() == 8 && text.starts_with("wrong=") && AllHex(text.substr(6))) {
        fault.kind = AnswerKind::WrongByte;
        fault.wrongByte = static_cast<std::uint8_t>(HexNumber(text.substr(6)));
    } else {
        return std::nullopt;
    }
    return fault;
}

}  // namespace kaskom::sim
