// Cells: the value of one column of a record as a person or a spreadsheet sees it, and the
// check that takes such a value back into the record.
//
// FormatCell gives the value as UTF-8 text: a number without leading zeros ("1990"), a
// signed number with "-" when negative ("-1234500", "-0" for a negative zero), a text
// without its trailing blanks, a bit group as its value ("3"), raw digits as they stand
// ("0907"). A field that holds no decimal number is shown exactly as the data file holds it,
// never guessed: hex letters in a number ("00A1"), a sign digit shown as "!" in the data
// file ("!0000012"), or none of the signs ("?0000012": the data file has no sign there).
//
// SetCell checks a value and stores it only when it fits the field: a number not wider than
// the field (leading zeros ignored), a sign only where the field holds one, a text not longer
// than the field and made of characters CP1250 has, a bit group not above its largest value,
// raw digits of the field's width (decimal digits may come shorter and are padded with
// zeros). The exact forms above are taken back as well, so every exported value imports to
// the same bytes. On refusal the record stays as it was and the CellCheck says why:
// CellCheckText gives an English reason for the command line, CellCheckTextCzech the one a
// window shows; both from the CellFault and its Limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tables/column_table.h"
#include "tables/table_record.h"

namespace kaskom {

enum class CellFault : std::uint8_t {
    None,
    NotANumber,      ///< not decimal digits (or the exact form of the field)
    NumberTooWide,   ///< more digits than the field holds (Limit: the most)
    SignNotAllowed,  ///< a sign in a field without one
    WrongDigits,  ///< raw or exact digits of the wrong length or with other characters (Limit: the
                  ///< width)
    TextTooLong,  ///< more characters than the field holds (Limit: the most)
    NotShowable,  ///< a character the register's character set does not have
    NotUtf8,      ///< bytes that are not UTF-8
    BitsOutOfRange,  ///< a bit group above its largest value (Limit: that value)
    Missing,         ///< no value where the record needs one
};

struct CellCheck {
    CellFault Fault = CellFault::None;
    std::uint32_t Limit = 0;
    explicit operator bool() const { return Fault == CellFault::None; }
};

/// The reason in English, e.g. "number wider than 8 digits" (the command line's).
std::string CellCheckText(const CellCheck& check);

/// The reason in Czech, e.g. "číslo delší než 8 číslic" (the window's).
std::string CellCheckTextCzech(const CellCheck& check);

/// True when `record` holds the field of `column` (a stream may end before it).
bool HasCell(const ColumnTable& table, const TableRecord& record, std::size_t column);

/// Appends the value of `column` in `record` to `out` (UTF-8). The record must hold it.
void AppendCell(const ColumnTable& table, const TableRecord& record, std::size_t column,
                std::string& out);
std::string FormatCell(const ColumnTable& table, const TableRecord& record, std::size_t column);

/// Checks `value` (UTF-8) for `column` and stores it in `record`, which must hold the
/// column's field (BlankRecord gives one that does). Raises nothing.
CellCheck SetCell(const ColumnTable& table, std::size_t column, std::string_view value,
                  TableRecord& record);

/// Appends CP1250 bytes as UTF-8 (the five bytes CP1250 leaves undefined as the control
/// characters of the same value, so every byte comes back).
void AppendCp1250AsUtf8(std::string& out, std::string_view bytes);

/// True when a value of `column` can travel as a JSON number without a reader losing digits
/// or the sign: a Number, SignedNumber or BitGroup column of at most 15 digits, and a
/// formatted value of decimal digits with an optional "-" other than "-0".
bool IsJsonNumber(const Column& column, std::string_view formatted);

}  // namespace kaskom
