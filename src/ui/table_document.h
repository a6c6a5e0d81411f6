// TableDocument: a data file opened as a table, held in memory while the window edits it.
//
// The table library (tables/data_table.h) reads the ".dat" with the ".fds" beside it into
// records whose fields keep the characters the file holds, names and types the columns,
// shows a cell (FormatCell) and takes a value back only when the field can hold it
// (SetCell). A record nobody changed is written back exactly as it was read, so a file saved
// without a change comes out byte for byte. This class adds what the window needs on top:
// the reasons of a refusal in Czech, the columns described in Czech, whole records to put
// back for undo, and failures as one exception with a message for a box.
//
//   TableDocument doc = TableDocument::Open(session, "/dir/P_PLU.dat");  // TableFileError
//   TableRecord changed = doc.Record(0);
//   if (doc.TrySetCell(changed, column, "2190").empty()) doc.PutRecord(0, changed);
//   doc.Save();                                                          // TableFileError
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tables/data_table.h"

namespace kaskom {

struct Session;

/// A data file that cannot be opened, read or written; what() says why (Czech, and the
/// error's code and place).
class TableFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// What the window shows about a column.
struct TableColumnInfo {
    std::string name;         ///< the column's name ("price_1")
    std::string description;  ///< its type in words, in Czech ("číslo, nejvýše 8 číslic")
    bool number = false;      ///< holds a whole number (amounts and percentages apply)
};

class TableDocument {
  public:
    /// Reads `path` and the ".fds" beside it. Raises TableFileError.
    static TableDocument Open(Session& session, const std::string& path);

    const std::string& Path() const { return path_; }
    /// The register's file code from the ".fds" ("11" for the PLU file).
    const std::string& FileCode() const { return table_.Columns.FileCode(); }
    const std::vector<TableColumnInfo>& Columns() const { return columns_; }
    std::size_t RowCount() const { return table_.Records.size(); }

    /// The cell as the export shows it (UTF-8); empty where a stream ended before it.
    std::string Cell(std::size_t row, std::size_t column) const;
    /// Sets `column` of `record` to `text` when the field can hold it; otherwise leaves the
    /// record as it was and returns why, in Czech.
    std::string TrySetCell(TableRecord& record, std::size_t column, std::string_view text) const;

    const TableRecord& Record(std::size_t row) const { return table_.Records[row]; }
    void PutRecord(std::size_t row, TableRecord record) { table_.Records[row] = std::move(record); }
    /// A record of zeros, blank texts and zero bit groups.
    TableRecord Blank() const { return BlankRecord(table_.Columns); }
    /// Puts `records` before the record at `at` (at == RowCount(): at the end).
    void InsertRecords(std::size_t at, std::vector<TableRecord> records);
    /// Takes `count` records from `at` on out of the table.
    std::vector<TableRecord> TakeRecords(std::size_t at, std::size_t count);
    /// Puts `records` in place of every record; returns the records it replaced.
    std::vector<TableRecord> ReplaceRecords(std::vector<TableRecord> records);

    /// Writes the records to Path() (replaced only once complete). Raises TableFileError.
    void Save() const;
    /// Writes the records as they stand now to `path` as a CSV table, as "kaskom --export"
    /// writes one. Raises TableFileError.
    void ExportCsv(const std::string& path) const;
    /// The records of the CSV table at `path`, every cell checked as "kaskom --import" checks
    /// it. Raises TableFileError listing the faults; the document is not changed.
    std::vector<TableRecord> ImportCsv(const std::string& path) const;

  private:
    TableDocument(Session& session, std::string path, DataTable table);

    Session* session_;
    std::string path_;
    DataTable table_;
    std::vector<TableColumnInfo> columns_;
};

/// The reason of a refused cell in Czech, as the tables room words it; empty when none.
std::string CellFaultText(const CellCheck& check);

}  // namespace kaskom
