/*
 * Frames and checks packets on the register's side: Frame appends the checksum of everything after
 * STX, and FrameOk recomputes it over the same span.
 */
#include "sim/sim_framing.h"

#include "sim/hex_text.h"

namespace kaskom::sim {

std::string ChecksumDigits(std::string_view digitAndPayload) {
    unsigned sum = 0;
    for (const char c : digitAndPayload) sum += static_cast<unsigned char>(c);
    // E.g. bytes summing to 0x1A3 keep 0xA3 and give 0x5D, "5D"; a sum with a low byte of 0 gives
    // "00".
    return ByteHex(static_cast<std::uint8_t>((0x100 - (sum & 0xFF)) & 0xFF));
}

std::string Frame(char sequence, std::string_view payload) {
    std::string packet(1, kStx);
    packet += sequence;
    packet += payload;
    packet += ChecksumDigits(std::string_view(packet).substr(1));
    packet += kCr;
    return packet;
}

bool FrameOk(std::string_view packet) {
    if (packet.size() < 5 || packet.front() != kStx || packet.back() != kCr) return false;
    // From the sequence digit to the last payload byte: it skips STX and the last three
    // characters, the two checksum digits and CR.
    const std::string_view body = packet.substr(1, packet.size() - 4);
    return packet.substr(packet.size() - 3, 2) == ChecksumDigits(body);
}

char NextSequence(char sequence) {
    // Any character outside '0' to '8' restarts at '0', so both '9' and a non-digit give '0'.
    return sequence >= '0' && sequence < '9' ? static_cast<char>(sequence + 1) : '0';
}

}  // namespace kaskom::sim
