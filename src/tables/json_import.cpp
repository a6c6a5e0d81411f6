// The JSON half of table_import.h: nlohmann's SAX parser streams the text through a handler
// that follows where in the document it is and fills one record at a time.
//
// A record on a line of its own (as the export writes them) is read whole by JsonRecordLine
// when it sits in the records array where the next record is due, and the streaming parser
// is handed a stand-in for it: `{"":` followed by the record's own last value and what comes
// after it. So the parser still checks the document's structure, and its errors read as they
// would have (the text it last read is the same; byte positions count the bytes it skipped).
// The stand-in is a complete object whose events the handler ignores.
#include <nlohmann/json.hpp>

#include "core/text_format.h"
#include "tables/json_record_line.h"
#include "tables/row_builder.h"
#include "tables/table_import.h"

namespace kaskom {
namespace {

using Json = nlohmann::json;

class TableHandler : public nlohmann::json_sax<Json> {
  public:
    TableHandler(const ColumnTable& table, DatWriter& writer, ImportOutcome& outcome)
        : table_(table), outcome_(outcome), builder_(table, writer, outcome) {}

    /// True between two records of the records array (after its "[" or a ",").
    bool ExpectsRecord() const {
        return state_ == State::Records && depth_ == recordsDepth_ && skipFrom_ == 0 && !standIn_;
    }
    /// Takes the record `line` read; the parser is handed its stand-in next.
    void TakeRecord(const JsonRecordLine& line) {
        builder_.Begin(++record_);
        guess_ = 0;
        for (const JsonCell& cell : line.Cells()) {
            if (const std::optional<std::size_t> column = FindColumn(cell.Key)) {
                builder_.Set(*column, cell.Text);
            } else {
                builder_.Fault(cell.Key, "unknown column");
            }
            if (builder_.Full()) break;  // where the parser would have stopped
        }
        if (!builder_.Full()) builder_.End();
        guess_ = 0;
        standIn_ = true;
    }
    /// Bytes of the input the parser did not see (the records taken whole).
    void AddSkipped(std::size_t count) { skipped_ += count; }

    bool null() override { return Value("null"); }
    bool boolean(bool) override { return Value("true"); }
    bool number_integer(number_integer_t value) override {
        return Value(std::to_string(value), true);
    }
    bool number_unsigned(number_unsigned_t value) override {
        return Value(std::to_string(value), true);
    }
    bool number_float(number_float_t, const string_t& text) override {
        return Value(text, true, true);
    }
    bool string(string_t& value) override { return Value(value, true); }
    bool binary(binary_t&) override { return Value("binary"); }

    bool start_object(std::size_t) override {
        ++depth_;
        if (skipFrom_ != 0) return true;
        if (standIn_) {  // the record was taken whole
            standIn_ = false;
            skipFrom_ = depth_;
        } else if (state_ == State::Top && depth_ == 1) {
            state_ = State::Document;
        } else if (state_ == State::Records && depth_ == recordsDepth_ + 1) {
            builder_.Begin(++record_);
        } else {
            Skip("an object");
        }
        return !builder_.Full();
    }
    bool end_object() override {
        if (skipFrom_ == depth_) {
            skipFrom_ = 0;
        } else if (skipFrom_ == 0 && state_ == State::Records && depth_ == recordsDepth_ + 1) {
            builder_.End();
        }
        --depth_;
        key_.reset();
        keyColumn_.reset();
        guess_ = 0;
        return !builder_.Full();
    }
    bool start_array(std::size_t) override {
        ++depth_;
        if (skipFrom_ != 0) return true;
        if ((state_ == State::Top && depth_ == 1) ||
            (state_ == State::Document && depth_ == 2 && key_ == "records")) {
            state_ = State::Records;
            recordsDepth_ = depth_;
            sawRecords_ = true;
        } else {
            // "columns" and anything else a document may hold.
            Skip("an array");
        }
        return !builder_.Full();
    }
    bool end_array() override {
        if (skipFrom_ == depth_) skipFrom_ = 0;
        if (state_ == State::Records && depth_ == recordsDepth_) state_ = State::Done;
        --depth_;
        return true;
    }
    bool key(string_t& name) override {
        key_ = name;
        keyColumn_ = FindColumn(name);
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override {
        std::string what = error.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 3: ..." -> the part
        // after the last ": " says what was wrong.
        const std::size_t colon = what.rfind(": ");
        if (colon != std::string::npos) what = what.substr(colon + 2);
        AddFault(outcome_, record_, "",
                 Sprintf("not JSON at byte %zu: %s", position + skipped_, what.c_str()));
        return false;
    }

    bool SawRecords() const { return sawRecords_; }

  private:
    enum class State { Top, Document, Records, Done };

    /// The column `name` names. Records list their keys in the same order: the column after
    /// the last one found is tried first.
    std::optional<std::size_t> FindColumn(std::string_view name) {
        const std::vector<Column>& columns = table_.Columns();
        std::optional<std::size_t> column;
        if (guess_ < columns.size() && columns[guess_].Name == name) {
            column = guess_;
        } else {
            column = table_.Find(name);
        }
        if (column) guess_ = *column + 1;
        return column;
    }

    /// Skips the structure just started; inside the records it is a fault.
    void Skip(std::string_view what) {
        skipFrom_ = depth_;
        if (state_ != State::Records) return;
        if (depth_ == recordsDepth_ + 1) {
            builder_.Begin(++record_);
            builder_.Fault("", "expected a record, found " + std::string(what));
        } else if (const auto column = key_ ? keyColumn_ : std::nullopt) {
            builder_.Refuse(*column, "not a number or text");
        } else {
            builder_.Fault(key_ ? *key_ : "", "unknown column");
        }
    }

    /// A scalar: a cell inside a record, the file code at the top, else ignored.
    bool Value(std::string_view text, bool scalar = false, bool fraction = false) {
        if (skipFrom_ != 0) return true;
        if (state_ == State::Records && depth_ == recordsDepth_ + 1 && key_) {
            const std::optional<std::size_t> column = keyColumn_;
            if (!column) {
                builder_.Fault(*key_, "unknown column");
            } else if (!scalar || fraction) {
                builder_.Refuse(*column, fraction ? "not a whole number" : "not a number or text");
            } else {
                builder_.Set(*column, text);
            }
        } else if (state_ == State::Records && depth_ == recordsDepth_) {
            builder_.Begin(++record_);
            builder_.Fault("", "expected a record, found " + std::string(text));
        } else if (state_ == State::Document && depth_ == 1 && key_ == "file_code" &&
                   text != table_.FileCode()) {
            AddFault(outcome_, 0, "",
                     "file code " + std::string(text) + ", the .fds says " + table_.FileCode());
        }
        return !builder_.Full();
    }

    const ColumnTable& table_;
    ImportOutcome& outcome_;
    RowBuilder builder_;
    State state_ = State::Top;
    std::size_t depth_ = 0;
    std::size_t recordsDepth_ = 0;
    std::size_t skipFrom_ = 0;  ///< depth of the structure being skipped, 0 for none
    std::optional<std::string> key_;
    std::optional<std::size_t> keyColumn_;  ///< the column `key_` names
    std::size_t guess_ = 0;
    std::uint64_t record_ = 0;
    std::size_t skipped_ = 0;
    bool sawRecords_ = false;
    bool standIn_ = false;  ///< the next object is a record's stand-in
};

/// The input as the parser reads it: the TextInput's bytes, except that each record taken
/// whole is replaced by its stand-in.
class JsonSource {
  public:
    JsonSource(TextInput& in, TableHandler& handler) : in_(in), handler_(handler) {}

    /// The next byte, -1 at the end.
    int Next() {
        if (standInAt_ < kStandIn.size()) {
            const char c = kStandIn[standInAt_++];
            if (standInAt_ == kStandIn.size()) {
                in_.Skip(tail_);
                handler_.AddSkipped(tail_ - kStandIn.size());
            }
            return c;
        }
        // The parser asks for the first byte of a line only between two tokens (JSON holds
        // no raw LF in a text), so the last byte seen other than a blank ended the last token.
        if (lineStart_) {
            lineStart_ = false;
            if ((last_ == ',' || last_ == '[') && handler_.ExpectsRecord() && TakeLine())
                return Next();
        }
        const int c = in_.Get();
        if (c == '\n') {
            lineStart_ = true;
        } else if (c > ' ') {
            last_ = c;
        }
        return c;
    }

  private:
    static constexpr std::string_view kStandIn = "{\"\":";

    bool TakeLine() {
        const std::optional<std::string_view> line = in_.PeekWholeLine();
        if (!line || !record_.Read(*line)) return false;
        handler_.TakeRecord(record_);
        // The record's first key and colon are at least as long as the stand-in's.
        tail_ = record_.TailOffset();
        standInAt_ = 0;
        return true;
    }

    TextInput& in_;
    TableHandler& handler_;
    JsonRecordLine record_;
    std::size_t standInAt_ = kStandIn.size();  ///< the next byte of a stand-in being read
    std::size_t tail_ = 0;                     ///< where the stand-in's record resumes
    int last_ = 0;                             ///< the last byte read other than a blank
    bool lineStart_ = false;
};

/// An input iterator over a JsonSource, as the parser reads its input.
class InputIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    InputIterator() = default;
    explicit InputIterator(JsonSource& source) : source_(&source) { Load(); }

    const char& operator*() const { return current_; }
    InputIterator& operator++() {
        Load();
        return *this;
    }
    bool operator==(const InputIterator& other) const { return AtEnd() == other.AtEnd(); }
    bool operator!=(const InputIterator& other) const { return !(*this == other); }

  private:
    bool AtEnd() const { return source_ == nullptr; }
    void Load() {
        const int c = source_->Next();
        if (c < 0) {
            source_ = nullptr;
        } else {
            current_ = static_cast<char>(c);
        }
    }
    JsonSource* source_ = nullptr;
    char current_ = 0;
};

}  // namespace

ImportOutcome ImportJson(const ColumnTable& table, TextInput& in, DatWriter& writer) {
    ImportOutcome outcome;
    TableHandler handler(table, writer, outcome);
    JsonSource source(in, handler);
    const bool parsed = Json::sax_parse(InputIterator(source), InputIterator(), &handler);
    if (parsed && !handler.SawRecords() && outcome.Faults.empty())
        AddFault(outcome, 0, "", "no \"records\" array");
    return outcome;
}

}  // namespace kaskom
