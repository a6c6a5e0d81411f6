// Import: a table (CSV or JSON, as export writes them or as a spreadsheet saves them)
// becomes the records of a data file, every cell checked first.
//
// The CSV's header row names the columns, in any order; each row is one record (in stream
// mode the one record, which may stop early: its last cells left off). The JSON is the
// object export writes, of which only "file_code" (checked when present) and "records" (an
// array of objects keyed by column name) are read; a bare array of such objects is taken as
// well. Rows may be added, removed and reordered.
//
// Every cell goes through SetCell; unknown, missing and doubled columns, rows of the wrong
// length and malformed CSV or JSON are faults too. Each fault names the row (the line of a
// CSV file, the record's number counted from 1 in JSON; 0 for the file as a whole), the
// column where there is one, and the reason. Records go to the DatWriter only as long as no
// fault has been found: the caller keeps its output only when Faults is empty. Reading stops
// after kMaxImportFaults faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/column_table.h"
#include "tables/dat_records.h"
#include "tables/text_io.h"

namespace kaskom {

inline constexpr std::size_t kMaxImportFaults = 100;

struct ImportFault {
    std::uint64_t Row = 0;
    std::string Column;  ///< empty when the fault is not a cell's
    std::string Reason;
};

struct ImportOutcome {
    std::vector<ImportFault> Faults;
    bool MoreFaults = false;    ///< reading stopped at kMaxImportFaults
    std::uint64_t Records = 0;  ///< records read
};

/// "TABLE:ROW: column NAME: reason" (without the column part when there is none).
std::string FaultLine(std::string_view table, const ImportFault& fault);

/// Reads a CSV table (either dialect) from `in`. Raises what reading raises (30/3) and what
/// `writer` raises.
ImportOutcome ImportCsv(const ColumnTable& table, TextInput& in, DatWriter& writer);

/// Reads a JSON table from `in`, streaming. Raises as ImportCsv.
ImportOutcome ImportJson(const ColumnTable& table, TextInput& in, DatWriter& writer);

}  // namespace kaskom
