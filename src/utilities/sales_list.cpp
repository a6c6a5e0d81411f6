/*
 * Keeps running totals of sold items, gives name-only items a PLU code from a data file, and
 * writes the two result files. RecordSale merges each sale into the item with the same key.
 * ResolveNames then sets Resolved and Code, and WriteSales formats the list through FormatSales
 * and replaces both files. Resolved decides which file each item goes to.
 */
#include "utilities/sales_list.h"

#include <algorithm>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/output.h"
#include "core/program_file.h"
#include "core/session.h"
#include "core/text_format.h"
#include "utilities/utility_files.h"

namespace kaskom {
namespace {

/// Longest line of the PLU data file looked at as one line.
constexpr std::size_t kMaxPluLine = 512;

// Adds in unsigned arithmetic, so an overflow wraps to the 32-bit two's-complement result; for
// example, 2147483647 + 1 gives -2147483648.
std::int32_t Add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Left-pads with zeros to 16 characters, so "123" becomes thirteen zeros followed by "123". A code
// of 16 or more characters is kept as it is.
std::string PaddedCode(const std::string& code) {
    return code.size() >= 16 ? code : std::string(16 - code.size(), '0') + code;
}

}  // namespace

void RecordSale(std::vector<SalesItem>& items, std::string_view name, std::int32_t quantity,
                std::int32_t amount, std::string_view code, bool byCode) {
    // Items keyed by code and items keyed by name never match each other, so one product sold both
    // ways yields two items.
    const auto same = [&](const SalesItem& item) {
        return item.KeyedByCode == byCode && (byCode ? item.Code == code : item.Name == name);
    };
    if (const auto found = std::find_if(items.begin(), items.end(), same); found != items.end()) {
        found->Quantity = Add(found->Quantity, quantity);
        found->Amount = Add(found->Amount, amount);
        return;
    }
    // Only a new item counts against the limit; adding to an existing item never raises.
    if (items.size() >= kMaxSalesItems) RaiseError(kErrInternalFunction, byCode ? 356 : 56);
    SalesItem item;
    if (byCode) {
        item.Code = std::string(code);
    } else {
        item.Name = std::string(name);
    }
    item.Quantity = quantity;
    item.Amount = amount;
    item.KeyedByCode = byCode;
    items.push_back(std::move(item));
}

void ResolveNames(Session& session, std::vector<SalesItem>& items, std::string_view name) {
    for (SalesItem& item : items) {
        // Code-keyed items count as resolved already. Name-keyed items lose any code they carried,
        // so only a match in the file sets one.
        item.Resolved = item.KeyedByCode;
        if (!item.KeyedByCode) item.Code.clear();
    }
    ProgramFile plu = OpenProgramFile(session, name, 'r');
    std::string line;
    while (NextTextLine(plu, line, kMaxPluLine)) {
        for (SalesItem& item : items) {
            // Uses a plain substring search. The first line that contains the name wins, because a
            // resolved item is skipped afterwards.
            if (item.Resolved || line.find(item.Name) == std::string::npos) continue;
            // A line shorter than 16 characters gives a shorter code, which PaddedCode later pads.
            item.Code = line.substr(0, 16);
            item.Resolved = true;
        }
    }
    const bool missing =
        std::any_of(items.begin(), items.end(), [](const SalesItem& i) { return !i.Resolved; });
    if (missing) {
        session.output.ShowMessage("Alespon jedno PLU nenalezeno v souboru P_PLU.DAT.",
                                   MessageIcon::Exclamation);
    }
}

SalesFiles FormatSales(const std::vector<SalesItem>& items) {
    SalesFiles files;
    for (const SalesItem& item : items) {
        if (item.Resolved) {
            // The amount takes 12 characters and the quantity 10, each with an explicit sign; for
            // example, an amount of 2500 is written as "+00000002500".
            files.numbered += Sprintf("%s,%+012d,%+010d\r\n", PaddedCode(item.Code).c_str(),
                                      item.Amount, item.Quantity);
            // Only the amounts of numbered items go into the returned sum.
            files.sum = Add(files.sum, item.Amount);
        } else {
            files.unnumbered +=
                Sprintf("%s,%+010d,%+08d\r\n", item.Name.c_str(), item.Amount, item.Quantity);
        }
    }
    return files;
}

std::int32_t WriteSales(Session& session, const std::vector<SalesItem>& items,
                        std::string_view name) {
    const SalesFiles files = FormatSales(items);
    std::string unnumbered(name);
    // Replaces only the first letter, so "S_PLU.DAT" gives "X_PLU.DAT"; a non-empty name is
    // expected.
    unnumbered[0] = 'X';
    // When replacing the numbered file raises, the unnumbered file is not touched.
    ReplaceUtilityFile(session, name, files.numbered);
    ReplaceUtilityFile(session, unnumbered, files.unnumbered);
    return files.sum;
}

}  // namespace kaskom
