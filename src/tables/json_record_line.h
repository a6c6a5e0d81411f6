// JsonRecordLine: a record that stands on a line of its own, read by simdjson. The export
// writes each record so, and reading such a line whole is several times faster than
// following it character by character; json_import.cpp takes every line it can this way
// and leaves the rest of the document (and any line this refuses) to its streaming parser.
//
// Read() takes only what it can read exactly as the streaming parser would: one object on
// the line, followed by at most a comma and blanks, whose values are all texts or whole
// numbers of up to 18 digits in their plain form, with no escape anywhere. Anything else,
// valid or not, is refused and read the slow way, which also words every error.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace kaskom {

struct JsonCell {
    std::string_view Key;
    std::string_view Text;  ///< a text's characters, a number's digits (with its sign)
};

class JsonRecordLine {
  public:
    JsonRecordLine();
    ~JsonRecordLine();
    JsonRecordLine(const JsonRecordLine&) = delete;
    JsonRecordLine& operator=(const JsonRecordLine&) = delete;

    /// Reads `line` (without its LF; kInputPadding readable bytes follow it). True when it
    /// holds a record as described above: Cells() and TailOffset() then describe it, until
    /// the next Read.
    bool Read(std::string_view line);
    /// The record's keys and values, in the order of the line.
    const std::vector<JsonCell>& Cells() const { return cells_; }
    /// Where in the line the record's last value starts.
    std::size_t TailOffset() const { return tail_; }

  private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
    std::vector<JsonCell> cells_;
    std::size_t tail_ = 0;
};

}  // namespace kaskom
