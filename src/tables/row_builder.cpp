/*
 * Builds each imported row into a record and collects its faults. A caller calls Begin with the
 * row number, then Set or Refuse for each cell, then End; Fault may come at any point and names
 * the current row. Begin starts from a copy of the table's blank record and clears the flags of
 * cells given. End checks that every needed column was given, trims a stream record that stops
 * early, and writes it through DatWriter only while the shared outcome holds no fault.
 */
#include "tables/row_builder.h"

#include "tables/cells.h"

namespace kaskom {

void AddFault(ImportOutcome& outcome, std::uint64_t row, std::string_view column,
              std::string reason) {
    // Past the cap a fault is only counted as MoreFaults, which Full() reports so readers stop.
    if (outcome.Faults.size() >= kMaxImportFaults) {
        outcome.MoreFaults = true;
        return;
    }
    outcome.Faults.push_back(ImportFault{row, std::string(column), std::move(reason)});
}

RowBuilder::RowBuilder(const ColumnTable& table, DatWriter& writer, ImportOutcome& outcome)
    : table_(table), writer_(writer), outcome_(outcome), blank_(BlankRecord(table)) {}

void RowBuilder::Begin(std::uint64_t row) {
    row_ = row;
    // The resize restores the full length after End cut a stream record short.
    record_.Fields.resize(blank_.Fields.size());
    for (std::size_t i = 0; i < blank_.Fields.size(); ++i) record_.Fields[i] = blank_.Fields[i];
    present_.assign(table_.Columns().size(), false);
}

void RowBuilder::Fault(std::string_view column, std::string reason) {
    AddFault(outcome_, row_, column, std::move(reason));
}

void RowBuilder::Set(std::size_t column, std::string_view value) {
    const std::string& name = table_.Columns()[column].Name;
    // A second value for a column is a fault and the first value stays.
    if (present_[column]) return Fault(name, "given twice");
    present_[column] = true;
    const CellCheck check = SetCell(table_, column, value, record_);
    if (!check) Fault(name, CellCheckText(check));
}

void RowBuilder::Refuse(std::size_t column, std::string reason) {
    const bool twice = present_[column];
    // Marked as given, so End does not also report the column missing.
    present_[column] = true;
    Fault(table_.Columns()[column].Name, twice ? "given twice" : std::move(reason));
}

void RowBuilder::End() {
    ++rows_;
    // rows_ counts End calls, so this fault is added once, at the second row.
    if (table_.StreamMode() && rows_ == 2) Fault("", "a stream-mode file holds one record");
    // The fields the row holds: in record mode all; a stream may stop after any field.
    const std::vector<TableField>& fields = table_.Fields();
    std::size_t held = 0;
    // held counts the leading fields whose columns are all given: fields A (columns 0 and 1), B
    // (2), C (3) with columns 0, 1 and 3 given make held 1.
    while (held < fields.size()) {
        const TableField& field = fields[held];
        bool all = true;
        for (std::size_t c = 0; c < field.ColumnCount; ++c)
            all = all && present_[field.FirstColumn + c];
        if (!all) break;
        ++held;
    }
    const bool stopsEarly = table_.StreamMode() && held > 0;
    for (std::size_t c = 0; c < present_.size(); ++c) {
        const bool afterEnd = table_.Columns()[c].Field >= held;
        // In that example stream, column 2 is not missing but column 3 is a value after the end;
        // in record mode, or when held is 0, every absent column is missing.
        if (!present_[c] && (!stopsEarly || !afterEnd)) {
            Fault(table_.Columns()[c].Name, CellCheckText(CellCheck{CellFault::Missing, 0}));
        } else if (present_[c] && stopsEarly && afterEnd) {
            Fault(table_.Columns()[c].Name, "a value after the end of the stream");
        }
    }
    ++outcome_.Records;
    // A fault in any earlier row also stops writing, though Records still counts the row.
    if (!outcome_.Faults.empty()) return;
    if (stopsEarly) record_.Fields.resize(held);
    writer_.Write(record_);
}

}  // namespace kaskom
