// Export: a data file's records as one table, CSV or JSON, streamed record by record.
//
// CSV (RFC 4180, UTF-8): a header row of column names, then one row per record with the
// cells of cells.h; a stream cut short gives a shorter row. JSON: one object
//
//   {"file_code":"11","mode":"record",
//    "columns":[{"name":"code","type":"number","width":16},...],
//    "records":[
//   {"code":"1","g1_1":1,...,"name":"ROHLIK",...},
//   ...
//   ]}
//
// with one record a line; a value is a JSON number where IsJsonNumber says no reader loses
// digits, a string otherwise; a stream cut short leaves out the keys after its end.
#pragma once

#include "core/program_file.h"
#include "tables/column_table.h"
#include "tables/csv.h"
#include "tables/text_io.h"

namespace kaskom {

enum class TableFormat { Csv, Json };

struct ExportOptions {
    TableFormat Format = TableFormat::Csv;
    CsvDialect Dialect;  ///< CSV only
};

/// Writes every record of `data` (a data file of `table`, read from its start) to `out`.
/// Raises what DatReader and TextOutput raise (59, 30/3, 26/4).
void ExportTable(const ColumnTable& table, ProgramFile& data, TextOutput& out,
                 const ExportOptions& options);

/// Appends `text` (UTF-8) as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace kaskom
