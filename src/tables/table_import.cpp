/*
 * Turns a CSV table into records through RowBuilder. ImportCsv reads the header row first, and
 * MapHeader turns the header into a column for each CSV position. Then, for each row, it calls
 * Begin, calls Set for each cell, and calls End. Every fault goes into one ImportOutcome. An error
 * the CSV reader reports is added last, with its line and character.
 */
#include "tables/table_import.h"

#include <optional>

#include "core/text_format.h"
#include "tables/csv.h"
#include "tables/row_builder.h"

namespace kaskom {
namespace {

/// The table column of each CSV position, from the header row; faults for names that are
/// unknown, doubled or missing.
std::optional<std::vector<std::size_t>> MapHeader(const ColumnTable& table,
                                                  const std::vector<std::string>& header,
                                                  std::uint64_t line, ImportOutcome& outcome) {
    // Faults are collected for every bad name before refusing, so one run reports them all; any
    // fault means no row is read.
    std::vector<std::size_t> map;
    std::vector<bool> seen(table.Columns().size(), false);
    bool faulty = false;
    for (const std::string& name : header) {
        const std::optional<std::size_t> column = table.Find(name);
        if (!column) {
            AddFault(outcome, line, name, "unknown column");
            faulty = true;
        } else if (seen[*column]) {
            AddFault(outcome, line, name, "given twice");
            faulty = true;
        } else {
            seen[*column] = true;
            map.push_back(*column);
        }
    }
    // A table column with no header name is a fault: with columns code, name and x, the header
    // "code,name,code" gives "given twice" for the second code and "missing column" for x.
    for (std::size_t c = 0; c < seen.size(); ++c) {
        if (!seen[c]) {
            AddFault(outcome, line, table.Columns()[c].Name, "missing column");
            faulty = true;
        }
    }
    if (faulty) return std::nullopt;
    return map;
}

}  // namespace

// Table T, row 5, column name, reason "given twice" gives "T:5: column name: given twice".
std::string FaultLine(std::string_view table, const ImportFault& fault) {
    std::string line = std::string(table) + ":" + std::to_string(fault.Row) + ": ";
    if (!fault.Column.empty()) line += "column " + fault.Column + ": ";
    return line + fault.Reason;
}

ImportOutcome ImportCsv(const ColumnTable& table, TextInput& in, DatWriter& writer) {
    ImportOutcome outcome;
    CsvReader reader(in);
    std::vector<std::string> row;
    if (!reader.Next(row)) {
        // Input with no rows at all gets this fault, unless the reader has its own error, which is
        // added below.
        if (!reader.Error()) AddFault(outcome, 1, "", "no header row");
    } else if (const auto map = MapHeader(table, row, reader.RowLine(), outcome)) {
        RowBuilder builder(table, writer, outcome);
        // Full is checked before each row, so reading stops once the fault cap is reached.
        while (!builder.Full() && reader.Next(row)) {
            builder.Begin(reader.RowLine());
            // Only a stream-mode row may be shorter than the header; a longer row, or a short one
            // in record mode, is a fault.
            const bool shortStream = table.StreamMode() && row.size() < map->size();
            if (row.size() != map->size() && !shortStream) {
                builder.Fault(
                    "", Sprintf("a row of %zu cells, the header has %zu", row.size(), map->size()));
                // Skipping End leaves the row out of Records and never writes it.
                continue;
            }
            // Cell i goes to column map[i], so the header's order is free; a short stream row
            // fills only its first columns, and End judges the rest.
            for (std::size_t i = 0; i < row.size(); ++i) builder.Set((*map)[i], row[i]);
            builder.End();
        }
    }
    // Checked after the loop, so it covers a failure on the header and one mid-file alike.
    if (const auto& error = reader.Error()) {
        AddFault(outcome, error->Line, "",
                 Sprintf("%s (character %llu)", error->Message.c_str(),
                         static_cast<unsigned long long>(error->Column)));
    }
    return outcome;
}

}  // namespace kaskom
