/*
 * CsvWriter writes one field at a time and closes each row with EndRow. It tracks whether the row
 * has begun, so separators go only between fields. CsvReader works from a TextInput. On its first
 * call it skips a byte order mark and picks the separator once. It then parses one row per call,
 * keeping the line count across rows. After its first error it returns false for good.
 */
#include "tables/csv.h"

#include "core/text_format.h"

namespace kaskom {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
/// What comes from outside is bounded: no cell of a data file comes near these.
constexpr std::size_t kMaxField = 4096;
// Reaching either limit fails the row rather than letting a field or a row grow without bound.
constexpr std::size_t kMaxFields = 8192;

}  // namespace

CsvWriter::CsvWriter(TextOutput& out, CsvDialect dialect) : out_(out), dialect_(dialect) {
    if (dialect_.ByteOrderMark) out_.Write(kByteOrderMark);
}

void CsvWriter::Field(std::string_view value) {
    if (rowStarted_) out_.Put(dialect_.Separator);
    // This holds only while the row's sole field is empty: a second Field call sees rowStarted_
    // and clears it, so "" then "" writes a plain "," with no extra quotes.
    rowEmptyField_ = !rowStarted_ && value.empty();
    rowStarted_ = true;
    bool quote = false;
    for (const char c : value) {
        if (c == dialect_.Separator || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        out_.Write(value);
        return;
    }
    out_.Put('"');
    std::size_t start = 0;
    // Each quote is written with the text before it and then once more, so a"b comes out as
    // "a""b".
    for (std::size_t quoteAt = value.find('"'); quoteAt != std::string_view::npos;
         quoteAt = value.find('"', start)) {
        out_.Write(value.substr(start, quoteAt + 1 - start));
        out_.Put('"');
        start = quoteAt + 1;
    }
    out_.Write(value.substr(start));
    out_.Put('"');
}

void CsvWriter::EndRow() {
    // A row of one empty field would be a blank line, which readers skip.
    if (rowEmptyField_) out_.Write("\"\"");
    // Rows end with CR LF whatever the dialect's separator.
    out_.Write("\r\n");
    rowStarted_ = false;
    rowEmptyField_ = false;
}

void CsvReader::DetectDialect() {
    started_ = true;
    // The mark is consumed only when all three bytes match; otherwise the first row starts at the
    // first byte.
    if (in_.Peek(0) == 0xEF && in_.Peek(1) == 0xBB && in_.Peek(2) == 0xBF) {
        in_.Get();
        in_.Get();
        in_.Get();
    }
    // Column names hold neither "," nor ";": the header row tells the separator.
    bool quoted = false;
    bool comma = false;
    bool semicolon = false;
    for (const char c : in_.PeekLine()) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        comma = comma || c == ',';
        semicolon = semicolon || c == ';';
    }
    // Both present, or neither, keeps the comma.
    if (semicolon && !comma) separator_ = ';';
}

bool CsvReader::Fail(std::uint64_t column, std::string message) {
    // line_ is the current line, which after a line break inside a quoted field is past RowLine.
    error_ = CsvError{line_, column, std::move(message)};
    return false;
}

bool CsvReader::Next(std::vector<std::string>& row) {
    // error_ is never cleared, so once set every later call returns false.
    if (error_) return false;
    if (!started_) DetectDialect();
    // Blank lines between rows are skipped.
    for (;;) {
        const int c = in_.Peek();
        if (c == '\n') {
            in_.Get();
            ++line_;
        } else if (c == '\r' && in_.Peek(1) == '\n') {
            in_.Get();
            in_.Get();
            ++line_;
        } else if (c < 0) {
            // End of input between rows is a clean end: error_ stays empty.
            return false;
        } else {
            break;
        }
    }
    rowLine_ = line_;
    std::size_t fields = 0;
    std::uint64_t column = 0;  // character of the line, for errors
    // The caller's strings are reused: fields counts those filled this row, and row is trimmed to
    // it at the end.
    auto field = [&]() -> std::string& {
        if (row.size() <= fields) row.emplace_back();
        std::string& f = row[fields++];
        f.clear();
        return f;
    };
    for (;;) {
        // Checked before each new field, so a row holds at most kMaxFields fields.
        if (fields == kMaxFields) return Fail(column, "more than 8192 fields in a row");
        std::string& value = field();
        int c = in_.Get();
        ++column;
        if (c == '"') {
            for (;;) {
                c = in_.Get();
                ++column;
                if (c < 0) return Fail(column, "the file ends inside a quoted field");
                // A line break inside quotes still counts as a line, and column restarts so the
                // next character is column 1.
                if (c == '\n') {
                    ++line_;
                    column = 0;
                }
                if (c == '"') {
                    // For a doubled quote the second is consumed here and the first, still in c,
                    // is stored as one quote.
                    if (in_.Peek() != '"') break;
                    in_.Get();
                    ++column;
                }
                if (value.size() == kMaxField)
                    return Fail(column, "a field longer than 4096 bytes");
                value.push_back(static_cast<char>(c));
            }
            c = in_.Get();
            ++column;
            // End of input right after the closing quote is accepted as the end of the row.
            if (c >= 0 && c != separator_ && c != '\r' && c != '\n')
                return Fail(column, "a character after the closing quote of a field");
        } else {
            while (c >= 0 && c != separator_ && c != '\r' && c != '\n') {
                if (c == '"') return Fail(column, "a quote inside a field that is not quoted");
                if (value.size() == kMaxField)
                    return Fail(column, "a field longer than 4096 bytes");
                value.push_back(static_cast<char>(c));
                c = in_.Get();
                ++column;
            }
        }
        // A trailing separator yields one more, empty field: a,b, gives three fields.
        if (c == separator_) continue;
        // A lone CR also ends the row and counts as a line.
        if (c == '\r' && in_.Peek() == '\n') in_.Get();
        if (c == '\r' || c == '\n') ++line_;
        break;
    }
    row.resize(fields);
    return true;
}

}  // namespace kaskom
