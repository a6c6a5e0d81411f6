/*
 * Frames and checks block lines; PacketChecksumOk recomputes the checksum over the same bytes
 * FramePacket covers, the sequence digit and payload.
 */
#include "blocks/block_framing.h"

#include "blocks/hex.h"

namespace kaskom {

std::string FramePacket(char sequenceDigit, std::string_view payload) {
    std::string packet(1, kStx);
    packet.push_back(sequenceDigit);
    packet += payload;
    // The checksum starts after STX, so it covers the sequence digit as well as the payload.
    packet += BlockChecksum(std::string_view(packet).substr(1));
    packet.push_back(kCr);
    return packet;
}

bool PacketChecksumOk(std::string_view packet) {
    if (packet.size() < 4 || packet.front() != kStx || packet.back() != kCr) {
        return false;
    }
    // Size minus 4 drops STX, the two checksum digits and CR; a 10-byte packet leaves a 6-byte
    // body.
    const std::string_view body = packet.substr(1, packet.size() - 4);
    return BlockChecksum(body) == packet.substr(packet.size() - 3, 2);
}

}  // namespace kaskom
