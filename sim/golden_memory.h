// The golden register memory: what a fresh simulated register holds.
//
// The files come from tests/fixtures/register, written by hand from the record layouts and
// embedded into the simulator at build time; the same directory holds the data files a
// download of each must give, so tests compare KASKOM's output with them. Two options shape
// the memory when it is filled:
//   - a firmware version ("1.03", "1.52" or "1.64") extends the transaction texts (A2) and
//     the key attributes (61) by generated records, so that their data files downloaded by
//     KASKOM have the sizes by which the firmware is recognised;
//   - one PLU price instead of two turns the PLU file (11) into the one-price layout (its
//     header's field size 3 is 04, and the second price of every record is dropped), which
//     is what "/90-00/" then reports.
// Nothing here raises except the memory's own writes (std::runtime_error, RegisterMemory).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/register_memory.h"

namespace kaskom::sim {

/// One embedded file of tests/fixtures/register: "11.set", …, "status".
struct GoldenFile {
    std::string_view name;
    std::string_view text;
};
const std::vector<GoldenFile>& GoldenFiles();

/// Key attributes: the register file code the simulator keeps them under.
inline constexpr std::string_view kKeyAttributesCode = "61";
inline constexpr std::string_view kTransactionTextsCode = "A2";
inline constexpr std::string_view kPluCode = "11";

struct MemoryOptions {
    std::string firmware;    ///< "" (the golden files alone), "1.03", "1.52" or "1.64"
    unsigned pluPrices = 2;  ///< prices per PLU item: 1 or 2
};

/// The sizes in bytes of the transaction-text and key-attribute data files by which a
/// firmware version is known; nothing for an unknown version.
struct FirmwareSizes {
    std::uint32_t texts;
    std::uint32_t keys;
};
std::optional<FirmwareSizes> SizesOfFirmware(std::string_view version);

/// Replaces the whole memory by the golden files, shaped by `options`.
void FillGoldenMemory(RegisterMemory& memory, const MemoryOptions& options);

/// Fills `memory` only when it holds no register file yet. True when it filled it.
bool EnsureGoldenMemory(RegisterMemory& memory, const MemoryOptions& options);

}  // namespace kaskom::sim
