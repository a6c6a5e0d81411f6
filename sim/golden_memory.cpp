#include "sim/golden_memory.h"

#include <array>

#include "sim/hex_text.h"

namespace kaskom::sim {
namespace {

struct FirmwareEntry {
    std::string_view version;
    FirmwareSizes sizes;
};

constexpr std::array<FirmwareEntry, 3> kFirmware = {{
    {"1.03", {5922, 11343}},
    {"1.52", {5985, 11476}},
    {"1.64", {6363, 11514}},
}};

/// A transaction-text record ("N2 code, T12 text") is the line `CODE,"TEXT"` CR LF.
constexpr std::uint32_t kTextLineBytes = 4 + 1 + 14 + 2;
/// A key-attribute record (N1, S6, S3) is the line "NN,±DDDDDDDDDDD,±DDDDD" CR LF; a sign
/// nibble other than 0, D, A or B writes no sign character.
constexpr std::uint32_t kKeyLineBytes = 2 + 1 + 12 + 1 + 6 + 2;
constexpr std::size_t kKeyS6Sign = 2 + 11;
constexpr std::size_t kKeyS3Sign = 2 + 12 + 5;

/// Where the second price of a two-price PLU record starts and ends, in hex digits.
constexpr std::size_t kSecondPriceAt = (8 + 8 + 2 + 4) * 2;
constexpr std::size_t kPriceDigits = 4 * 2;
constexpr std::size_t kPriceSizeAt = kFieldSizesAt + 3 * 2;

bool Signed(char nibble) {
    return nibble == '0' || nibble == 'D' || nibble == 'A' || nibble == 'B';
}

std::uint32_t KeyLineBytes(const std::string& record) {
    std::uint32_t bytes = kKeyLineBytes;
    if (record.size() > kKeyS3Sign && !Signed(record[kKeyS6Sign])) --bytes;
    if (record.size() > kKeyS3Sign && !Signed(record[kKeyS3Sign])) --bytes;
    return bytes;
}

/// Adds generated texts "4001" "TEXT 001", … until the data file has `bytes` bytes.
void ExtendTexts(DataSet& set, std::uint32_t bytes) {
    const std::uint32_t have = static_cast<std::uint32_t>(set.Records.size()) * kTextLineBytes;
    for (std::uint32_t k = 1; have + k * kTextLineBytes <= bytes; ++k) {
        set.Records.push_back("4" + DecimalWidth(k, 3) + TextHex("TEXT " + DecimalWidth(k, 3), 12));
    }
}

/// Adds generated key attributes with zero values until the data file has `bytes` bytes;
/// the first few leave their S3 sign out ("C") to reach the size exactly.
void ExtendKeys(DataSet& set, std::uint32_t bytes) {
    std::uint32_t have = 0;
    for (const std::string& record : set.Records) have += KeyLineBytes(record);
    if (bytes <= have) return;
    const std::uint32_t rest = bytes - have;
    const std::uint32_t count = (rest + kKeyLineBytes - 1) / kKeyLineBytes;
    const std::uint32_t signless = count * kKeyLineBytes - rest;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t number = set.Records.size() + 1;
        set.Records.push_back(DecimalWidth(number % 100, 2) + std::string(12, '0') +
                              (k < signless ? "00000C" : "000000"));
    }
}

void ApplyFirmware(RegisterMemory& memory, const FirmwareSizes& sizes) {
    std::vector<DataSet> texts = memory.Sets(kTransactionTextsCode);
    std::vector<DataSet> keys = memory.Sets(kKeyAttributesCode);
    if (!texts.empty()) {
        ExtendTexts(texts.front(), sizes.texts);
        memory.Store(kTransactionTextsCode, texts);
    }
    if (!keys.empty()) {
        ExtendKeys(keys.front(), sizes.keys);
        memory.Store(kKeyAttributesCode, keys);
    }
}

void UseOnePrice(RegisterMemory& memory) {
    std::vector<DataSet> sets = memory.Sets(kPluCode);
    for (DataSet& set : sets) {
        if (set.Header.compare(kPriceSizeAt, 2, "08") != 0) continue;
        set.Header.replace(kPriceSizeAt, 2, "04");
        for (std::string& record : set.Records) {
            if (record.size() >= kSecondPriceAt + kPriceDigits) {
                record.erase(kSecondPriceAt, kPriceDigits);
            }
        }
    }
    memory.Store(kPluCode, sets);
}

/// The first line of `text` that is not a comment.
std::string FirstDataLine(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!line.empty() && line[0] != '#') return std::string(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return {};
}

}  // namespace

std::optional<FirmwareSizes> SizesOfFirmware(std::string_view version) {
    for (const FirmwareEntry& entry : kFirmware) {
        if (entry.version == version) return entry.sizes;
    }
    return std::nullopt;
}

void FillGoldenMemory(RegisterMemory& memory, const MemoryOptions& options) {
    memory.Clear();
    for (const GoldenFile& file : GoldenFiles()) {
        if (file.name == "status") {
            memory.StoreStatus(FirstDataLine(file.text));
        } else if (file.name.size() == 6 && file.name.ends_with(".set")) {
            memory.Store(file.name.substr(0, 2), ParseSets(file.text));
        }
    }
    if (const std::optional<FirmwareSizes> sizes = SizesOfFirmware(options.firmware)) {
        ApplyFirmware(memory, *sizes);
    }
    if (options.pluPrices == 1) UseOnePrice(memory);
}

bool EnsureGoldenMemory(RegisterMemory& memory, const MemoryOptions& options) {
    if (!memory.Empty()) return false;
    FillGoldenMemory(memory, options);
    return true;
}

}  // namespace kaskom::sim
