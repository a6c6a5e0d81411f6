// TableRecord: one record of a data file, field by field, as the data file writes it.
//
// Fields[i] holds the characters of ColumnTable::Fields()[i] exactly as they stand in the
// data file (CP1250 bytes), without the quotes around a text and without the commas between
// the groups of a B field: N its digits, S its sign character (when it has one) and its
// digits, T and X the text bytes, B one character per bit group. A stream-mode record that
// ended early holds fewer fields than the table. Writing the record gives back the bytes it
// was read from, so records nobody changed stay as they were.
#pragma once

#include <string>
#include <vector>

namespace kaskom {

class ColumnTable;

struct TableRecord {
    std::vector<std::string> Fields;
};

/// A record of zeros and blanks: every number 0 with "+" where the field has a sign, every
/// text blank, every bit group 0 (for a row a person adds).
TableRecord BlankRecord(const ColumnTable& table);

}  // namespace kaskom
