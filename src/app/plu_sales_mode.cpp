/*
 * Carries out the PLU sales regeneration for the command line. Under the program directory lock,
 * sales from every journal are added into one list, names are resolved against the PLU file, and
 * the list is written to S_PLU.DAT. Names of items keyed by code that are still empty are then
 * filled from the PLU table for the printout only, since the write has already happened. Finally
 * the list is printed as CSV or JSON on the given descriptor, with codes shown without leading
 * zeros and names converted from CP1250 to UTF-8.
 */
#include "app/plu_sales_mode.h"

#include "core/error.h"
#include "core/file_system.h"
#include "core/program_dir_lock.h"
#include "core/session.h"
#include "tables/cells.h"
#include "tables/csv.h"
#include "tables/dat_records.h"
#include "tables/table_export.h"
#include "utilities/plu_sales.h"
#include "utilities/sales_list.h"

namespace kaskom {
namespace {

constexpr std::string_view kPluFile = "P_PLU.DAT";

/// A code as the tables show numbers: without leading zeros.
std::string ShownCode(std::string_view code) {
    // Anything that is not all digits, an empty code included, is shown as it stands; "00012"
    // becomes "12" and "000" becomes "0".
    if (code.empty() || code.find_first_not_of("0123456789") != std::string_view::npos)
        return std::string(code);
    const std::size_t first = code.find_first_not_of('0');
    return first == std::string_view::npos ? "0" : std::string(code.substr(first));
}

std::string ShownName(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string out;
    AppendCp1250AsUtf8(out, name);
    return out;
}

std::optional<std::size_t> BuiltInColumn(const ColumnTable& table, std::string_view name) {
    for (std::size_t c = 0; c < table.Columns().size(); ++c) {
        if (table.Columns()[c].BuiltInName == name) return c;
    }
    return std::nullopt;
}

/// Names for the items the journal keyed by code, from the PLU file when its ".fds" is
/// there; a PLU file that cannot be read as a table leaves them without one.
void NamesFromPluFile(Session& session, std::vector<SalesItem>& items) {
    try {
        const ColumnTable table =
            ColumnTable::ForHeader(ReadTableHeader(session, HeaderFileOf(kPluFile), false));
        const auto code = BuiltInColumn(table, "code");
        const auto name = BuiltInColumn(table, "name");
        // Without both a code and a name column no name can be matched, so the data file is not
        // opened.
        if (!code || !name) return;
        ProgramFile data = OpenProgramFile(session, kPluFile, 'r');
        DatReader reader(table, data);
        TableRecord record;
        while (reader.Next(record)) {
            // The code cell is formatted as the table shows it, so the item's code is reduced the
            // same way by ShownCode before the two are compared.
            const std::string shown = FormatCell(table, record, *code);
            for (SalesItem& item : items) {
                // Only items still without a name are filled, so the first matching PLU record
                // wins and any name already set stays.
                if (item.KeyedByCode && item.Name.empty() && ShownCode(item.Code) == shown)
                    item.Name = record.Fields[table.Columns()[*name].Field];
            }
        }
    } catch (const Failure&) {  // no table of the PLU file: the names stay empty
    }
}

void PrintCsv(const std::vector<SalesItem>& items, TextOutput& out) {
    CsvWriter csv(out, CsvDialect{});
    for (const char* column : {"code", "name", "quantity", "amount"}) csv.Field(column);
    csv.EndRow();
    for (const SalesItem& item : items) {
        // An item that is not Resolved prints an empty code.
        csv.Field(item.Resolved ? ShownCode(item.Code) : "");
        csv.Field(ShownName(item.Name));
        csv.Field(std::to_string(item.Quantity));
        csv.Field(std::to_string(item.Amount));
        csv.EndRow();
    }
}

void PrintJson(const std::vector<SalesItem>& items, TextOutput& out) {
    out.Write(
        "{\"columns\":[{\"name\":\"code\",\"type\":\"digits\"},{\"name\":\"name\",\"type\":"
        "\"text\"},{\"name\":\"quantity\",\"type\":\"signed\"},{\"name\":\"amount\",\"type\":"
        "\"signed\"}],\n\"records\":[");
    std::string line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SalesItem& item = items[i];
        // The separator goes before every record but the first, so the array never ends in a
        // comma.
        line.assign(i == 0 ? "\n{\"code\":" : ",\n{\"code\":");
        AppendJsonString(line, item.Resolved ? ShownCode(item.Code) : "");
        line += ",\"name\":";
        AppendJsonString(line, ShownName(item.Name));
        line += ",\"quantity\":" + std::to_string(item.Quantity) +
                ",\"amount\":" + std::to_string(item.Amount) + "}";
        out.Write(line);
    }
    out.Write("\n]}\n");
}

}  // namespace

int RunPluSales(Session& session, const PluSalesRequest& request, int outFd) {
    // The lock is held through reading, writing and printing, until the function returns.
    ProgramDirLock lock(session.settings.ProgramDir);
    // Each journal's sales go into one list as the menu adds up the sales of one journal.
    std::vector<SalesItem> items;
    for (const std::string& journal : request.Journals) {
        for (const SalesItem& sale : CollectSales(session, journal, request.From, request.To))
            RecordSale(items, sale.Name, sale.Quantity, sale.Amount, sale.Code, sale.KeyedByCode);
    }
    // With no sale in the period nothing is written, and the output holds only the CSV header row
    // or an empty records array.
    if (!items.empty()) {
        ResolveNames(session, items, kPluFile);
        WriteSales(session, items, "S_PLU.DAT");
        NamesFromPluFile(session, items);
    }
    TextOutput out(outFd, "standard output");
    if (request.Json) {
        PrintJson(items, out);
    } else {
        PrintCsv(items, out);
    }
    out.Flush();
    // Failures leave as exceptions, so any return gives 0.
    return 0;
}

}  // namespace kaskom
