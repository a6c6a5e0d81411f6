// CSV as RFC 4180 says: rows of fields separated by "," (or ";"), a field in double quotes
// when it holds the separator, a quote (doubled inside), CR or LF, rows ended by CR LF.
//
// CsvWriter quotes only where needed (and a lone empty field, so that its row is not a blank
// line) and can write the form a Czech Excel opens directly: ";" between fields and a UTF-8
// byte order mark first. CsvReader takes either: it skips a byte order mark, takes ";" as the
// separator when the first row holds ";" and no "," outside quotes, accepts CR LF or LF
// alone, skips blank lines, and hands out one row at a time into the caller's vector, whose
// strings it reuses. A malformed row ends reading with a CsvError that knows its line and
// column (counted from 1).
//
//   CsvReader reader(input);          // any TextInput: a file, standard input
//   std::vector<std::string> row;
//   while (reader.Next(row)) { ... reader.RowLine() ... }
//   if (reader.Error()) ...
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/text_io.h"

namespace kaskom {

struct CsvDialect {
    char Separator = ',';
    bool ByteOrderMark = false;
};

/// ";" between fields and a byte order mark: what a Czech Excel opens by double-click.
inline constexpr CsvDialect kExcelDialect{';', true};

class CsvWriter {
  public:
    CsvWriter(TextOutput& out, CsvDialect dialect);
    void Field(std::string_view value);
    void EndRow();

  private:
    TextOutput& out_;
    CsvDialect dialect_;
    bool rowStarted_ = false;
    bool rowEmptyField_ = false;
};

struct CsvError {
    std::uint64_t Line = 0;
    std::uint64_t Column = 0;
    std::string Message;
};

class CsvReader {
  public:
    explicit CsvReader(TextInput& in) : in_(in) {}

    /// The next row into `row` (resized to its fields); false at the end or on an error.
    bool Next(std::vector<std::string>& row);
    /// The line the row last returned starts on.
    std::uint64_t RowLine() const { return rowLine_; }
    char Separator() const { return separator_; }
    const std::optional<CsvError>& Error() const { return error_; }

  private:
    void DetectDialect();
    bool Fail(std::uint64_t column, std::string message);

    TextInput& in_;
    char separator_ = ',';
    bool started_ = false;
    std::uint64_t line_ = 1;
    std::uint64_t rowLine_ = 0;
    std::optional<CsvError> error_;
};

}  // namespace kaskom
