// ColumnTable: a data file (".dat" with its ".fds") seen as a table: one row per record, one
// column per field (one per bit group of a B field), named and typed.
//
// The table is built once from the header (ReadTableHeader) and the ExpandedTemplate that the
// conversions walk for it (SelectFormat, SplitTemplate), and drives both directions: the
// record reader and writer (dat_records.h) walk its Fields, the cells (cells.h) read and set
// the text of one field through its Columns. A P item (bytes the download skips) has no
// field. In record mode every record holds every field; in stream mode the file is one record
// that may end early, after any field, when the register sent less than the template covers.
//
// Names are lower-case ASCII and unique: English words where the meaning of a field is known
// (column_names.h), otherwise structural: "g<group>_<position>" (the group of the template,
// the field's place among the fields of its group counted from 1), and for a bit group
// "_b" and its bit digits after that ("g1_2_b10": bits 1 and 0 of the second field of
// group 1). A user's names (ColumnNames) replace either.
//
//   const SetHeader header = ReadTableHeader(session, "P_PLU.fds", true);
//   const ColumnTable table = ColumnTable::ForHeader(header);
//   const std::size_t price = *table.Find("price_1");
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/set_header.h"
#include "convert/template_items.h"
#include "tables/column_names.h"

namespace kaskom {

struct Session;

enum class ColumnType : std::uint8_t {
    Number,        ///< N: decimal digits, shown without leading zeros
    SignedNumber,  ///< S: decimal digits with a sign ("-" shown, "+" not)
    Text,          ///< T, X: register text as UTF-8, trailing blanks removed
    BitGroup,      ///< one bit group of a B field: a small number
    RawDigits,     ///< N whose every digit counts (dates, times, codes with hex letters)
};

/// "number", "signed", "text", "bits" or "digits": the word docs and JSON use.
std::string_view ColumnTypeName(ColumnType type);

/// What follows a field in the data file.
enum class FieldSeparator : std::uint8_t { Comma, LineEnd };

/// One field of a record as the data file holds it.
struct TableField {
    char Kind = 0;                ///< 'N', 'S', 'T', 'X' or 'B'
    std::uint32_t Length = 0;     ///< bytes of the register's record
    std::uint32_t TextWidth = 0;  ///< characters in the data file, without quotes and sign
    FieldSeparator After = FieldSeparator::LineEnd;  ///< within one walk of the template
    std::size_t FirstColumn = 0;
    std::size_t ColumnCount = 1;  ///< more than one for a B field of several groups
    std::vector<BitGroup> Bits;   ///< B: the groups, first to last
};

struct Column {
    std::string Name;
    ColumnType Type = ColumnType::Number;
    /// Number, RawDigits: most digits; SignedNumber: most digits after the sign; Text: most
    /// characters; BitGroup: the largest value.
    std::uint32_t Width = 0;
    std::size_t Field = 0;     ///< index into ColumnTable::Fields()
    std::size_t BitIndex = 0;  ///< BitGroup: which group of the field
    std::size_t Group = 0;     ///< the template group the field belongs to
    std::size_t Position = 1;  ///< the field's place among the fields of its group
    std::string BuiltInName;   ///< the name before a user's override (the override's key)
};

class ColumnTable {
  public:
    /// The table of the description that fits `header`. Raises what SelectFormat raises
    /// (55, 56, 100) and 54 for an item no conversion handles; a user name that makes two
    /// columns share a name raises 29/40 (the names file is faulty).
    static ColumnTable ForHeader(const SetHeader& header, const ColumnNames& names = {});

    const std::vector<Column>& Columns() const { return columns_; }
    const std::vector<TableField>& Fields() const { return fields_; }
    /// The column of that name.
    std::optional<std::size_t> Find(std::string_view name) const;

    bool StreamMode() const { return streamMode_; }
    /// The header's file code ("11" for the PLU file).
    const std::string& FileCode() const { return fileCode_; }
    /// What the last field of a record is followed by when another record comes after it
    /// (a template that starts with P items turns it round); after the last record it is
    /// the last field's own After, which is always a line end.
    FieldSeparator BetweenRecords() const { return betweenRecords_; }

  private:
    std::vector<Column> columns_;
    std::vector<TableField> fields_;
    bool streamMode_ = false;
    std::string fileCode_;
    FieldSeparator betweenRecords_ = FieldSeparator::LineEnd;
};

/// The HeaderFile beside a data file: its name up to the extension, then ".fds"
/// ("shop/P_PLU.dat" -> "shop/P_PLU.fds"; "P_PLU.002" -> "P_PLU.fds").
std::string HeaderFileOf(std::string_view dataFile);

/// Reads a HeaderFile on its own (no mode of an earlier header: a header that names none is
/// in stream mode). `fullName`: the path as given, else relative to ProgramDir. Raises as
/// ReadHeaderFile does (30/1 missing, 52 truncated, 25/1 not hex).
SetHeader ReadTableHeader(Session& session, std::string_view headerFile, bool fullName);

}  // namespace kaskom
