// Character tables between the register's character set and CP1250.
//
// The register stores text in its own single-byte set (accented letters mostly where code
// page 850 has them). When character conversion is on, every text byte moving towards the
// PC passes through ToPcChar and every text byte moving towards the register through
// ToRegisterChar; the caller checks the setting. The two tables are not inverse: Czech
// letters with caron or ring go to the register as their plain letters.
#pragma once

#include <array>
#include <cstdint>

namespace kaskom {

/// One table entry that differs from the identity: index byte and the byte it becomes.
struct CharMapping {
    std::uint8_t from;
    std::uint8_t to;
};

/// Register byte -> CP1250 byte; every other byte maps to itself.
inline constexpr CharMapping kDownloadMappings[] = {
    {0x00, 0x20}, {0x81, 0xFC}, {0x82, 0xE9}, {0x84, 0xE4}, {0x89, 0xEB}, {0x8E, 0xC4},
    {0x90, 0xC9}, {0x94, 0xF6}, {0x99, 0xD6}, {0x9A, 0xDC}, {0xA0, 0xE1}, {0xA1, 0xED},
    {0xA2, 0xF3}, {0xA3, 0xFA}, {0xA4, 0xF2}, {0xA5, 0xD2}, {0xB5, 0xC1}, {0xB8, 0xA9},
    {0xD3, 0xCB}, {0xD5, 0xA4}, {0xD6, 0xCD}, {0xE0, 0xD3}, {0xE1, 0xDF}, {0xE9, 0xDA},
    {0xEC, 0xFD}, {0xED, 0xDD}, {0xF1, 0xB1},
};

/// CP1250 byte -> register byte; every other byte maps to itself.
inline constexpr CharMapping kUploadMappings[] = {
    {0x8A, 0x53}, {0x8D, 0x54}, {0x8E, 0x5A}, {0x9A, 0x73}, {0x9D, 0x74}, {0x9E, 0x7A},
    {0xA0, 0xE1}, {0xA4, 0xD5}, {0xA9, 0xB8}, {0xB1, 0xF1}, {0xC1, 0xB5}, {0xC4, 0x8E},
    {0xC8, 0x43}, {0xC9, 0x90}, {0xCB, 0xD3}, {0xCC, 0x45}, {0xCD, 0xD6}, {0xCF, 0x44},
    {0xD2, 0x4E}, {0xD3, 0x4F}, {0xD6, 0x99}, {0xD8, 0x52}, {0xD9, 0x55}, {0xDA, 0xE9},
    {0xDC, 0x9A}, {0xDD, 0x59}, {0xDF, 0xE1}, {0xE1, 0xA0}, {0xE4, 0x84}, {0xE8, 0x63},
    {0xE9, 0x82}, {0xEB, 0x89}, {0xEC, 0x65}, {0xED, 0xA1}, {0xEF, 0x64}, {0xF2, 0x6E},
    {0xF3, 0xA2}, {0xF6, 0x94}, {0xF8, 0x72}, {0xF9, 0x75}, {0xFA, 0xA3}, {0xFC, 0x81},
    {0xFD, 0xEC},
};

using CharTable = std::array<std::uint8_t, 256>;

/// The 256-entry table: the identity with `mappings` applied.
template <std::size_t N>
constexpr CharTable MakeCharTable(const CharMapping (&mappings)[N]) {
    CharTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
    for (const CharMapping& m : mappings) table[m.from] = m.to;
    return table;
}

inline constexpr CharTable kDownloadTable = MakeCharTable(kDownloadMappings);
inline constexpr CharTable kUploadTable = MakeCharTable(kUploadMappings);

/// The CP1250 byte for a register byte (download direction).
constexpr std::uint8_t ToPcChar(std::uint8_t byte) {
    return kDownloadTable[byte];
}

/// The register byte for a CP1250 byte (upload direction).
constexpr std::uint8_t ToRegisterChar(std::uint8_t byte) {
    return kUploadTable[byte];
}

}  // namespace kaskom
