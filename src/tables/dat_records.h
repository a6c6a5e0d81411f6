// Reading and writing a data file record by record, as the download conversion writes it.
//
// DatReader walks the ColumnTable's fields over the file's bytes and hands out one record at
// a time, reusing the caller's TableRecord; DatWriter writes records back in the same form:
// fields separated by "," or CR LF as the template says (a P item's bytes leave no field, its
// terminator taking the place of the separator before it), numbers as digits, texts between
// double quotes, bit groups one character each with "," between them. Reading a file and
// writing its records gives back the same bytes. Both stream through the file's buffer: a
// file of any size costs the memory of one record.
//
//   ProgramFile in = OpenProgramFile(session, "P_PLU.dat", 'r');
//   DatReader reader(table, in);
//   TableRecord record;
//   while (reader.Next(record)) { ... }
//
// A file that does not have the form of its description raises 59 ("Chyba obsahu datoveho
// souboru") naming the file and the line where the faulty field starts: place 201 a field cut short
// by the end of the file, 202 a text without its quotes, 203 a separator other than the one
// expected, 204 a bit group's separator, 205 bytes after the end of a stream.
#pragma once

#include <cstdint>
#include <string>

#include "core/program_file.h"
#include "tables/column_table.h"
#include "tables/table_record.h"

namespace kaskom {

class DatReader {
  public:
    DatReader(const ColumnTable& table, ProgramFile& file) : table_(table), file_(file) {}

    /// The next record into `record`; false at the end of the file.
    bool Next(TableRecord& record);
    /// The line the next record starts on (counted from 1).
    std::uint64_t Line() const { return line_; }

  private:
    bool ReadField(const TableField& field, std::string& text);
    int Get();
    int Peek();
    [[noreturn]] void Fault(std::uint32_t place) const;
    void ExpectSeparator(FieldSeparator separator);

    const ColumnTable& table_;
    ProgramFile& file_;
    std::uint64_t line_ = 1;
    std::uint64_t fieldLine_ = 1;  ///< where the field being read starts, for faults
    bool streamDone_ = false;
};

class DatWriter {
  public:
    DatWriter(const ColumnTable& table, ProgramFile& file) : table_(table), file_(file) {}

    /// Appends a record (in stream mode the one record of the file).
    void Write(const TableRecord& record);
    /// Ends the last record's line; call once after the last Write.
    void Finish();

  private:
    const ColumnTable& table_;
    ProgramFile& file_;
    bool pending_ = false;  ///< a record was written and waits for its final separator
    std::string line_;      ///< the record being written
};

}  // namespace kaskom
