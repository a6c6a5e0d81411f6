// DataTable: a whole data file in memory as rows of records, for a window that edits it.
//
// OpenDataTable reads the ".fds" beside the data file, builds its ColumnTable and reads every
// record; a grid shows FormatCell of the cells it draws and changes a cell through SetCell
// (cells.h), which refuses a value the field cannot hold and says why. SaveDataTable writes
// the records back through a PartFile (the file is replaced only once it is complete), so
// the records nobody changed come out byte for byte as they were read. Rows may be added
// (BlankRecord), removed and reordered; a stream-mode file holds at most one record.
//
//   DataTable table = OpenDataTable(session, "P_PLU.dat", false, names);
//   CellCheck check = SetCell(table.Columns, *table.Columns.Find("price_1"), "2490",
//                             table.Records[0]);
//   if (!check) show(CellCheckText(check));
//   SaveDataTable(session, table, "P_PLU.dat", false);
//
// Failures raise: the ".fds" missing 30/1, unreadable 52 or 25, no fitting description 56
// (and the other failures of SelectFormat), the data file missing 30/1, a data file that
// does not have the form of its description 59 (dat_records.h), writing 26 or 30.
#pragma once

#include <string_view>
#include <vector>

#include "convert/set_header.h"
#include "tables/cells.h"
#include "tables/column_table.h"
#include "tables/table_record.h"

namespace kaskom {

struct Session;

struct DataTable {
    SetHeader Header;
    ColumnTable Columns;
    std::vector<TableRecord> Records;
};

/// `fullName`: `dataFile` is a path as given; otherwise a name in the program directory
/// (found ignoring letter case).
DataTable OpenDataTable(Session& session, std::string_view dataFile, bool fullName,
                        const ColumnNames& names = {});

/// Replaces the data file with the records of `table`. Raises 66/4 when a stream-mode
/// table holds more than one record.
void SaveDataTable(Session& session, const DataTable& table, std::string_view dataFile,
                   bool fullName);

}  // namespace kaskom
