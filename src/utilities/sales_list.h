// The list of sold items that the PLU sales regeneration builds from a journal.
//
// RecordSale adds a sale to its item (found by PLU code or by name), ResolveNames finds the
// PLU number of the items known only by name in the PLU data file, and SalesFiles formats
// "S_PLU.DAT" (items with a number) and "X_PLU.DAT" (items without). Amounts are in the
// journal's smallest unit; sums wrap like the 32-bit fields of the files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kaskom {

class Output;
struct Session;

struct SalesItem {
    std::string Name;  ///< 16 characters from the journal's name line
    std::string Code;  ///< PLU number, up to 16 characters
    std::int32_t Quantity = 0;
    std::int32_t Amount = 0;
    bool KeyedByCode = false;
    bool Resolved = false;
};

/// Most items a list holds.
inline constexpr std::size_t kMaxSalesItems = 6000;

/// Adds quantity and amount to the item with the same code (`byCode`) or name, or appends a
/// new one. Raises 100/356 (by code) or 100/56 (by name) when a 6001st item would be needed.
void RecordSale(std::vector<SalesItem>& items, std::string_view name, std::int32_t quantity,
                std::int32_t amount, std::string_view code, bool byCode);

/// Numbers the items known by name from the PLU data file `name` beside the program: an
/// item whose 16-character name occurs in a line takes the line's first 16 characters as
/// its code. Shows "Alespon jedno PLU nenalezeno v souboru P_PLU.DAT." when an item stays
/// without a number. Raises 30/1 when the file cannot be opened, 30/3 when it cannot be read.
void ResolveNames(Session& session, std::vector<SalesItem>& items, std::string_view name);

struct SalesFiles {
    std::string numbered;    ///< "S_PLU.DAT": code,amount,quantity per resolved item
    std::string unnumbered;  ///< "X_PLU.DAT": name,amount,quantity per unresolved item
    std::int32_t sum = 0;    ///< the amounts written to the numbered file
};

SalesFiles FormatSales(const std::vector<SalesItem>& items);

/// Writes "S_PLU.DAT" (`name`) and "X_PLU.DAT" (its first letter replaced by "X") beside
/// the program, each whole or not at all; returns the sum of the amounts of `name`. Raises
/// what replacing a file raises (30/1, 89/171 to 89/173).
std::int32_t WriteSales(Session& session, const std::vector<SalesItem>& items,
                        std::string_view name);

}  // namespace kaskom
