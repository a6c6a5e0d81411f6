/*
 * Reads one flat JSON object standing alone on a line using simdjson's on-demand parser, and turns
 * its members into key and text pairs. Read trims the line, refuses any shape it cannot treat
 * exactly, then parses and walks the members in order. For each member it keeps the value's text
 * and notes where that value starts in the line. The parser object is held across calls, so the
 * cells and the tail offset describe only the latest successful Read.
 */
#include "tables/json_record_line.h"

#include <simdjson.h>

#include "tables/text_io.h"

namespace kaskom {

// iterate below declares record.size() + kInputPadding readable bytes, so the padding TextInput
// guarantees after a line must cover what simdjson may read past the end.
static_assert(simdjson::SIMDJSON_PADDING <= kInputPadding, "simdjson reads past a line's end");

namespace ondemand = simdjson::ondemand;

// Wrapping the parser keeps simdjson out of the header; it lives as long as the JsonRecordLine so
// its buffers serve every Read.
struct JsonRecordLine::Parser {
    ondemand::parser parser;
};

namespace {

// Strips spaces, tabs and CR from the end only, so a CRLF line still ends in '}'; the view keeps
// its start, which TailOffset relies on.
std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

/// "0", "-12", "345": a number the streaming parser hands over as a whole number whose
/// decimal form is the same text ("-0" it makes "0"; longer ones may not fit).
bool IsPlainWholeNumber(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    // Leading zeros are refused: "07" and "-0" give false, "0" and "-12" true; 18 digits or fewer
    // always fit a signed 64-bit integer, and "1e3" or "1.5" fail the digit test.
    return digits.front() != '0' || (digits.size() == 1 && !negative);
}

}  // namespace

JsonRecordLine::JsonRecordLine() : parser_(std::make_unique<Parser>()) {}
JsonRecordLine::~JsonRecordLine() = default;

bool JsonRecordLine::Read(std::string_view line) {
    // Cleared first, so a refused line leaves no cells behind.
    cells_.clear();
    std::string_view record = TrimRight(line);
    // One comma after the object is allowed, as between records of an array.
    if (!record.empty() && record.back() == ',')
        record = TrimRight(record.substr(0, record.size() - 1));
    // With no backslash anywhere, the text get_string yields is exactly the characters between the
    // quotes.
    if (record.size() < 2 || record.front() != '{' || record.back() != '}' ||
        record.find('\\') != std::string_view::npos) {
        return false;
    }
    ondemand::document doc;
    ondemand::object object;
    if (parser_->parser.iterate(record.data(), record.size(), record.size() + kInputPadding)
            .get(doc) ||
        doc.get_object().get(object)) {
        return false;
    }
    // A true, false, null, array or object value refuses the whole line.
    for (auto field : object) {
        ondemand::field member;
        std::string_view key;
        ondemand::json_type type;
        if (std::move(field).get(member) || member.unescaped_key().get(key)) return false;
        ondemand::value value = member.value();
        if (value.type().get(type)) return false;
        // The raw token may carry the blanks before the next comma or brace, hence the trim below.
        const std::string_view raw = value.raw_json_token();
        std::string_view text;
        if (type == ondemand::json_type::string) {
            if (value.get_string().get(text)) return false;
        } else if (type == ondemand::json_type::number) {
            text = TrimRight(raw);
            if (!IsPlainWholeNumber(text)) return false;
        } else {
            return false;
        }
        // Set on every member, so after the loop it is the start of the last value; record shares
        // line's start, so for a line {"a":"x"} it is 5, the quote.
        tail_ = static_cast<std::size_t>(raw.data() - line.data());
        cells_.push_back(JsonCell{key, text});
    }
    // Nothing may follow the object ("{...} {...}" is two values).
    const char* after = nullptr;
    // An empty object is refused; any location other than OUT_OF_BOUNDS means bytes remain after
    // the object.
    return !cells_.empty() && doc.current_location().get(after) == simdjson::OUT_OF_BOUNDS;
}

}  // namespace kaskom
