/*
 * Loads a whole data file, with its header and column layout, into memory and writes it back whole
 * through a PartFile.
 */
#include "tables/data_table.h"

#include "core/error.h"
#include "core/error_messages.h"
#include "core/part_file.h"
#include "core/program_file.h"
#include "tables/dat_records.h"

namespace kaskom {

DataTable OpenDataTable(Session& session, std::string_view dataFile, bool fullName,
                        const ColumnNames& names) {
    DataTable table{ReadTableHeader(session, HeaderFileOf(dataFile), fullName), {}, {}};
    table.Columns = ColumnTable::ForHeader(table.Header, names);
    ProgramFile file = OpenProgramFile(session, dataFile, 'r', fullName);
    DatReader reader(table.Columns, file);
    TableRecord record;
    while (reader.Next(record)) table.Records.push_back(record);
    return table;
}

void SaveDataTable(Session& session, const DataTable& table, std::string_view dataFile,
                   bool fullName) {
    // The check comes before the PartFile is opened.
    if (table.Columns.StreamMode() && table.Records.size() > 1) RaiseError(kErrOverflow, 4);
    PartFile out(session, dataFile, fullName);
    DatWriter writer(table.Columns, out.File());
    for (const TableRecord& record : table.Records) writer.Write(record);
    // Finish comes before Commit so that the final line end is part of the committed file.
    writer.Finish();
    out.Commit();
}

}  // namespace kaskom
