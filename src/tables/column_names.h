// ColumnNames: the names a data file's columns carry, and a user's own names for them.
//
// MeaningName knows the fields whose meaning is known: the PLU file (code 11: "code",
// "price_1" and "price_2", or "price" when the register keeps one price, "name"), the
// transaction texts (A2: "number", "text"), the tax table (D6: "rate_1" to "rate_6") and the
// clock file (D0: "date", "time", "seconds"). Every other column keeps its structural name
// (column_table.h).
//
// A user may rename columns in the text file "kaskom-columns.txt" in the program directory,
// one rename a line: the file code, the column's built-in name and the new name, separated
// by blanks ("11 g1_1 department"). "#" starts a comment; blank lines are skipped. A name is
// 1 to 40 characters of "a" to "z", "0" to "9" and "_", starting with a letter.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kaskom {

struct Session;

/// The names file in the program directory.
inline constexpr std::string_view kColumnNamesFile = "kaskom-columns.txt";

/// A name's kind where the meaning of a field is known.
struct KnownField {
    std::string Name;
    bool RawDigits = false;  ///< every digit counts: shown as it stands, padding kept
};

/// The meaning of field `position` (counted from 1) of template group `group` in a file of
/// code `fileCode`, whose group holds `fieldsInGroup` fields; nothing when it is not known.
std::optional<KnownField> MeaningName(std::string_view fileCode, std::size_t group,
                                      std::size_t position, std::size_t fieldsInGroup);

/// True for 1 to 40 characters of a-z, 0-9 and "_" starting with a letter.
bool IsColumnName(std::string_view name);

struct ColumnRename {
    std::string FileCode;  ///< two upper-case hex digits
    std::string From;      ///< a built-in name
    std::string To;
};

struct ColumnNames {
    std::vector<ColumnRename> Renames;
    /// The new name of `builtIn` in files of `fileCode`, or nothing.
    std::optional<std::string_view> RenameOf(std::string_view fileCode,
                                             std::string_view builtIn) const;
};

/// Parses the text of a names file; each faulty line adds "LINE: reason" to `faults` and is
/// left out. Raises nothing.
ColumnNames ParseColumnNames(std::string_view text, std::vector<std::string>& faults);

/// Reads kColumnNamesFile from the program directory; no file gives no renames. Faulty lines
/// go to `faults` as "kaskom-columns.txt:LINE: reason". Raises 30/3 when the file cannot be
/// read.
ColumnNames ReadColumnNames(Session& session, std::vector<std::string>& faults);

}  // namespace kaskom
