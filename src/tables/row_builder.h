// RowBuilder: one row of an imported table taken into a record, cell by cell, with the
// faults of the row collected; shared by the CSV and JSON readers (table_import.h).
#pragma once

#include <string_view>
#include <vector>

#include "tables/table_import.h"
#include "tables/table_record.h"

namespace kaskom {

class RowBuilder {
  public:
    RowBuilder(const ColumnTable& table, DatWriter& writer, ImportOutcome& outcome);

    void Begin(std::uint64_t row);
    /// Checks and stores the cell of `column`.
    void Set(std::size_t column, std::string_view value);
    /// Refuses the cell of `column` for `reason` (a value of a kind no cell takes).
    void Refuse(std::size_t column, std::string reason);
    /// Records a fault of the row (of a column when `column` is not empty).
    void Fault(std::string_view column, std::string reason);
    /// Checks that the row holds what its record needs and writes the record when the
    /// import has no fault so far.
    void End();
    /// True once kMaxImportFaults were found: reading stops.
    bool Full() const { return outcome_.MoreFaults; }
    std::uint64_t Row() const { return row_; }

  private:
    const ColumnTable& table_;
    DatWriter& writer_;
    ImportOutcome& outcome_;
    TableRecord blank_;
    TableRecord record_;
    std::vector<bool> present_;
    std::uint64_t row_ = 0;
    std::uint64_t rows_ = 0;
};

/// Adds a fault to `outcome` unless it holds kMaxImportFaults already (then MoreFaults).
void AddFault(ImportOutcome& outcome, std::uint64_t row, std::string_view column,
              std::string reason);

}  // namespace kaskom
