// TableDocument: a data file opened as a table, held in memory while the window edits it.
//
// A data file (".dat" with its ".fds" beside it) is read once into its records; the table
// library (tables/) names and types the columns and turns a record into cells and back.
// A record keeps the bytes it was read with until one of its cells changes: saving writes
// an untouched record exactly as it was read, so a file saved without a change comes out
// byte for byte as it went in, and only edited or added records are written afresh from
// their cells. Cells are UTF-8 text in the form the export writes (numbers without padding,
// texts without their padding blanks, one small number per bit group). Every cell a caller
// stores has passed CheckCell; the document itself does not check again.
//
//   TableDocument doc = TableDocument::Open("/dir/P_PLU.dat");     // raises TableFileError
//   if (doc.CheckCell(col, "2190").empty()) doc.SetCell(row, col, "2190");
//   doc.Save();                                                     // raises TableFileError
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kaskom {

/// A data file that cannot be opened, read or written; what() says why, in Czech.
class TableFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// What the window shows about a column.
struct TableColumnInfo {
    std::string name;         ///< the export's column name ("price_1")
    std::string description;  ///< its type in words, in Czech ("číslo, nejvýše 8 číslic")
    bool number = false;      ///< holds a (possibly signed) whole number
};

/// One record: its bytes as read, or its cells once it has been changed or added.
struct TableRecord {
    std::string bytes;               ///< the record as read (its text lines with their ends)
    std::vector<std::string> cells;  ///< empty while the record is untouched
    bool Edited() const { return !cells.empty(); }
};

class TableLayout;  // the table library's view of the file's layout (table_document.cpp)

class TableDocument {
  public:
    /// Reads `path` and the ".fds" beside it. Raises TableFileError when either cannot be read
    /// or the records do not fit their layout.
    static TableDocument Open(const std::string& path);
    ~TableDocument();
    TableDocument(TableDocument&&) noexcept;
    TableDocument& operator=(TableDocument&&) noexcept;

    const std::string& Path() const { return path_; }
    /// The register's file code from the ".fds" ("11" for the PLU file).
    const std::string& FileCode() const { return fileCode_; }
    const std::vector<TableColumnInfo>& Columns() const { return columns_; }
    std::size_t RowCount() const { return records_.size(); }

    /// The cells of a row (parsed from its bytes when untouched).
    std::vector<std::string> Cells(std::size_t row) const;
    std::string Cell(std::size_t row, std::size_t column) const;
    /// Why `text` cannot go into `column` (in Czech), or empty when it can.
    std::string CheckCell(std::size_t column, std::string_view text) const;
    /// Stores a checked cell.
    void SetCell(std::size_t row, std::size_t column, std::string text);

    /// A record of zeros, empty texts and zero bit groups.
    TableRecord BlankRecord() const;
    const TableRecord& Record(std::size_t row) const { return records_[row]; }
    /// Puts `record` in place of the record of `row` (undo gives an untouched record back).
    void PutRecord(std::size_t row, TableRecord record) { records_[row] = std::move(record); }
    /// Puts `records` before the record at `at` (at == RowCount(): at the end).
    void InsertRecords(std::size_t at, std::vector<TableRecord> records);
    /// Takes `count` records from `at` on out of the table.
    std::vector<TableRecord> TakeRecords(std::size_t at, std::size_t count);
    /// Puts `records` in place of every record (an import); returns the records it replaced.
    std::vector<TableRecord> ReplaceRecords(std::vector<TableRecord> records);

    /// Writes the records as they stand now to `path` as CSV, in the export's form, through
    /// the one replace. Raises TableFileError.
    void ExportCsv(const std::string& path) const;
    /// The records of the CSV table at `path`, every cell checked as an import checks it.
    /// Raises TableFileError listing the faults ("soubor.csv:3: column price_1: …").
    std::vector<TableRecord> ImportCsv(const std::string& path) const;

    /// The file's bytes as the records stand now.
    std::string Bytes() const;
    /// Writes Bytes() to Path() through the one replace. Raises TableFileError.
    void Save() const;

  private:
    TableDocument() = default;

    std::string path_;
    std::string fileCode_;
    std::vector<TableColumnInfo> columns_;
    std::vector<TableRecord> records_;
    std::unique_ptr<TableLayout> layout_;
};

}  // namespace kaskom
