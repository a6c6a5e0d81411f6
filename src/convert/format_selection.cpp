/*
 * Chooses the format description that fits a set header and expands its template.
 * SelectFormatWithGroups walks the table text line by line through one TableReader. On an "F:"
 * line carrying the header's file code, TryDescription checks the "S:" line with SizesFit, which
 * also fills a GroupRule per group, and then an Expander reads the "T:" template and builds the
 * expansion under those rules. A rejected candidate only moves the scan on, so the first fitting
 * description in table order wins. HeaderFitting goes the other way and builds a header from a
 * table entry.
 */
#include "convert/format_selection.h"

#include <array>
#include <optional>
#include <vector>

#include "blocks/hex.h"
#include "blocks/work_file.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/text_format.h"

namespace kaskom {
namespace {

// A character-by-character reader of the table text.
class TableReader {
  public:
    // Holds a view only, so the text must outlive the reader.
    explicit TableReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    // Valid only while AtEnd is false; every caller checks that first.
    char Peek() const { return text_[pos_]; }
    /// The next character checked against a class (see CheckCharClass); raises code/place.
    char Read(std::uint32_t code, std::uint32_t place, char charClass) {
        // The position advances only over a real character; at the end, -1 is handed to
        // CheckCharClass instead.
        const int c = AtEnd() ? -1 : static_cast<unsigned char>(text_[pos_++]);
        return CheckCharClass(c, code, place, charClass);
    }
    /// Moves past the next LF; false when the text ends first.
    bool SkipLine() {
        const std::size_t lf = text_.find('\n', pos_);
        // Without a LF the position moves to the end, so the scan loop stops.
        pos_ = lf == std::string_view::npos ? text_.size() : lf + 1;
        return lf != std::string_view::npos;
    }
    void SkipLineOrFail(std::uint32_t place) {
        if (!SkipLine()) RaiseError(kErrFormatFileContent, place);
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// How the "S:" line lets a group into the expansion (record mode).
struct GroupRule {
    // The defaults (included, divisor 0) leave a group's items as the template writes them.
    bool included = true;
    std::uint32_t divisor = 0;  ///< 0: plain entry; otherwise the starred divisor that fits
    std::uint32_t copies = 0;   ///< starred: size / divisor
    bool withTrailer = false;   ///< starred without a fitting divisor, PLU trailer byte
};
using GroupRules = std::array<GroupRule, kFieldGroups>;

// One "S:" entry after the first: either two plain characters, or one or two starred divisors.
struct SizeEntry {
    std::string plain;         ///< two digits of a plain entry
    std::uint32_t first = 0;   ///< "*d": d
    std::uint32_t second = 0;  ///< "*d*e": e (0 when absent)
    bool starred = false;
};

// Takes the two class-H characters at place and place + 1 through HexPairToByte. The range check
// keeps a zero divisor away from the modulo in SizesFit.
std::uint32_t ReadDivisor(TableReader& reader, std::uint32_t place) {
    const char high = reader.Read(55, place, 'H');
    const char low = reader.Read(55, place + 1, 'H');
    const std::uint32_t value = HexPairToByte(high, low);
    // Starred items carry the divisor as two decimal digits: 1 to 99.
    if (value == 0 || value > 99) RaiseError(kErrFormatFileContent, 22);
    return value;
}

// The second "*" is only looked for, not required, so "*d" followed by its separator is a complete
// entry.
SizeEntry ReadSizeEntry(TableReader& reader) {
    SizeEntry entry;
    const char first = reader.Read(55, 14, 'C');
    if (first == '*') {
        entry.starred = true;
        entry.first = ReadDivisor(reader, 16);
        if (!reader.AtEnd() && reader.Peek() == '*') {
            reader.Read(55, 18, 'C');
            entry.second = ReadDivisor(reader, 18);
        }
        return entry;
    }
    if (!IsHexDigit(first)) RaiseError(kErrFormatFileContent, 14);
    entry.plain = {first, reader.Read(55, 15, 'H')};
    return entry;
}

// Tests the "S:" entries against the header sizes; false rejects the description.
bool SizesFit(TableReader& reader, const SetHeader& header, GroupRules& rules) {
    // Entry 0 is always plain and compared as text. A mismatch rejects before the other entries
    // are read, leaving the reader inside the line.
    const std::string entry0{reader.Read(55, 10, 'H'), reader.Read(55, 11, 'H')};
    const char separator0 = reader.Read(55, 12, 'C');
    if (separator0 != ',' && separator0 != '\r') RaiseError(kErrFormatFileContent, 13);
    if (entry0 != header.FieldSizes[0]) return false;

    for (std::size_t k = 1; k < kFieldGroups; ++k) {
        // Each entry is read and its separator checked before the size is looked at, so a
        // malformed entry raises even when its group is dropped.
        const SizeEntry entry = ReadSizeEntry(reader);
        const char separator = reader.Read(55, 20, 'C');
        if (separator != (k + 1 < kFieldGroups ? ',' : '\r')) RaiseError(kErrFormatFileContent, 21);

        const std::string& size = header.FieldSizes[k];
        GroupRule& rule = rules[k];
        // A size of "00" drops the group whatever its entry says.
        if (size == "00") {
            rule.included = false;
            continue;
        }
        if (!entry.starred) {
            if (entry.plain != size) return false;
            continue;
        }
        // Worked case: size value 12 with "*04*06" gives divisor 4 and 3 copies. With "*05*06", 12
        // % 5 fails and 12 % 6 holds, giving divisor 6 and 2 copies. With "*05*07" neither fits
        // and the description is rejected, unless the next branch applies.
        const std::uint32_t value = FieldSizeValue(size);
        if (value % entry.first == 0) {
            rule.divisor = entry.first;
        } else if (entry.second != 0 && value % entry.second == 0) {
            rule.divisor = entry.second;
        } else if (header.RecordFileCode == "11" && header.FieldSizes[4] == "51") {
            rule.divisor = entry.first;
            rule.withTrailer = true;
        } else {
            return false;
        }
        rule.copies = value / rule.divisor;
    }
    return true;
}

// "." and "C" are outside this set, so an item must reach its "+" or ";" before its group closes.
bool IsItemChar(char c) {
    constexpr std::string_view kItemChars = "()+,0123456789;BLNPSTX[]";
    return kItemChars.find(c) != std::string_view::npos;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Builds the ExpandedTemplate while the template text is read.
class Expander {
  public:
    // Holds references only: reader, header and rules must outlive the expander. Run moves the
    // result out, so one expander yields one expansion.
    Expander(TableReader& reader, const SetHeader& header, const GroupRules& rules)
        : reader_(reader), header_(header), rules_(rules) {}

    /// Where each group ends in the result, after Run.
    std::vector<std::size_t> TakeGroupEnds() { return std::move(groupEnds_); }

    // Each group is read up to its "."; the group counter selects the GroupRule for its items. A
    // "C" where a group would start ends the template, so "N1+.N2+.C" gives "N1+N2+C" with
    // GroupEnds {3, 6}.
    std::string Run() {
        std::size_t group = 0;
        char current = reader_.Read(55, 28, 'T');
        for (;;) {
            if (current == 'C') {
                Append("C", 225);
                return std::move(result_);
            }
            // The "C" test comes first, so a template of exactly 80 groups is accepted.
            if (group >= kFieldGroups) RaiseError(kErrFormatFileContent, 39);
            while (current != '.') current = Step(current, group);
            groupEnds_.push_back(result_.size());
            current = reader_.Read(55, 38, 'T');
            ++group;
        }
    }

  private:
    // Handles the element that starts with `current`; returns the character after it.
    char Step(char current, std::size_t group) {
        // "[" only marks where the repeated text starts in the result; nothing is copied until the
        // matching "]".
        if (current == '[') {
            repeatStart_ = result_.size();
            const char next = reader_.Read(55, 29, 'T');
            if (next == ']') RaiseError(kErrInternalFunction, 222);
            return next;
        }
        if (current == ']') return CloseRepetition();
        ReadItem(current, group);
        // After an item comes another item, "[", "]" or "."; a "C", CR or LF there means the group
        // was never closed.
        const char next = reader_.Read(55, 36, 'C');
        if (next == 'C' || next == '\r' || next == '\n') RaiseError(kErrFormatFileContent, 37);
        return next;
    }

    char CloseRepetition() {
        if (!repeatStart_) RaiseError(kErrInternalFunction, 222);
        std::uint32_t count = 0;
        std::size_t digits = 0;
        char next = reader_.Read(55, 30, 'T');
        // One to four decimal digits follow "]". The first non-digit ends the count and becomes
        // the next character.
        while (IsDigit(next)) {
            if (++digits > 4) RaiseError(kErrInternalFunction, 223);
            count = count * 10 + static_cast<std::uint32_t>(next - '0');
            next = reader_.Read(55, 30, 'T');
        }
        if (count == 0) RaiseError(kErrInternalFunction, 223);
        // The bracketed part is already in the result once, so count - 1 further copies make count
        // in all. For the table's "[N1+...N1;]7", the 24-character part gets six more copies, 168
        // characters in all.
        const std::string part = result_.substr(*repeatStart_);
        const std::uint64_t grown =
            result_.size() + static_cast<std::uint64_t>(count - 1) * part.size();
        // Checked before anything is appended, so the result never exceeds kMaxExpandedTemplate.
        if (grown > kMaxExpandedTemplate) RaiseError(kErrInternalFunction, 224);
        for (std::uint32_t i = 1; i < count; ++i) result_ += part;
        return next;
    }

    void ReadItem(char first, std::size_t group) {
        std::string item;
        // Characters are taken up to and including "+" or ";"; the terminator stays in the body
        // that gets appended.
        for (char c = first;; c = reader_.Read(55, 33, 'C')) {
            if (!IsItemChar(c)) RaiseError(kErrFormatFileContent, 33);
            item.push_back(c);
            if (c == '+' || c == ';') break;
            if (item.size() > 30) RaiseError(kErrFormatFileContent, 32);
        }
        std::uint32_t count = 0;
        std::size_t digits = 0;
        // Leading digits are the repeat count: "71N2+" is 71 copies of "N2+". No digits, or "0",
        // means one copy.
        while (digits < item.size() && IsDigit(item[digits])) {
            count = count * 10 + static_cast<std::uint32_t>(item[digits] - '0');
            // The value is checked before the number of digits, so 2731 is "too many" and
            // 1000 "too long".
            if (count > kMaxRepeatCount) RaiseError(kErrFormatFileContent, 35);
            if (++digits > 3) RaiseError(kErrFormatFileContent, 34);
        }
        if (count == 0) count = 1;
        AppendItem(std::string_view(item).substr(digits), count, group);
    }

    void AppendItem(std::string_view body, std::uint32_t count, std::size_t group) {
        // Stream mode and group 0 ignore the rules; group 0 was only compared as text.
        if (header_.StreamMode || group == 0) return AppendCopies(body, count);
        const GroupRule& rule = rules_[group];
        if (!rule.included) return;
        if (rule.divisor == 0) return AppendCopies(body, count);
        // A starred group replaces the template's repeat count with the copies from SizesFit and
        // rewrites each length to the divisor. Size value 20 with divisor 10 turns "S6+" into
        // "S10+S10+".
        AppendCopies(WithLength(body, rule.divisor), rule.copies);
        if (rule.withTrailer) Append("P1+", 225);
    }

    // The item with its length digits replaced by `length` as two decimal digits.
    static std::string WithLength(std::string_view body, std::uint32_t length) {
        // Only items led by N, S, T, X or P carry a length; others, such as "B(...)", are copied
        // unchanged. At most two digits after the letter are replaced.
        constexpr std::string_view kSized = "NSTXP";
        if (body.empty() || kSized.find(body[0]) == std::string_view::npos) {
            return std::string(body);
        }
        std::size_t digits = 1;
        while (digits < 3 && digits < body.size() && IsDigit(body[digits])) ++digits;
        std::string sized(body.substr(0, 1));
        sized += Sprintf("%02u", length);
        sized += body.substr(digits);
        return sized;
    }

    void AppendCopies(std::string_view body, std::uint32_t count) {
        // The whole size is checked before the first copy, so a failing item adds nothing to the
        // result.
        if (result_.size() + static_cast<std::uint64_t>(count) * body.size() >
            kMaxExpandedTemplate) {
            RaiseError(kErrInternalFunction, 225);
        }
        for (std::uint32_t i = 0; i < count; ++i) result_ += body;
    }

    // Both callers pass 225, the same place that item copies use.
    void Append(std::string_view text, std::uint32_t place) {
        if (result_.size() + text.size() > kMaxExpandedTemplate)
            RaiseError(kErrInternalFunction, place);
        result_ += text;
    }

    TableReader& reader_;
    const SetHeader& header_;
    const GroupRules& rules_;
    std::string result_;
    // Empty until the template's first "[".
    std::optional<std::size_t> repeatStart_;
    // One entry per group closed by "."; the final "C" adds none.
    std::vector<std::size_t> groupEnds_;
};

// At the "S:" line of a description whose code matches. Returns the expansion, or nothing
// when the sizes reject the description (the reader is then inside the "S:" line).
std::optional<ExpandedFormat> TryDescription(TableReader& reader, const SetHeader& header) {
    // The "S:" line must follow the "F:" line directly.
    if (reader.Read(55, 7, 'C') != 'S') RaiseError(kErrFormatFileContent, 7);
    if (reader.Read(55, 9, 'C') != ':') RaiseError(kErrFormatFileContent, 9);
    GroupRules rules{};
    // In stream mode no sizes are compared and the whole "S:" line is skipped, so the first "F:"
    // with the right code fits.
    if (!header.StreamMode && !SizesFit(reader, header, rules)) return std::nullopt;
    reader.SkipLineOrFail(24);
    if (reader.Read(55, 25, 'C') != 'T') RaiseError(kErrFormatFileContent, 25);
    if (reader.Read(55, 27, 'C') != ':') RaiseError(kErrFormatFileContent, 27);
    Expander expander(reader, header, rules);
    ExpandedFormat format;
    format.Items = expander.Run();
    format.GroupEnds = expander.TakeGroupEnds();
    return format;
}

}  // namespace

// The same search, with the group boundaries dropped.
std::string SelectFormat(const SetHeader& header, std::string_view table) {
    return SelectFormatWithGroups(header, table).Items;
}

ExpandedFormat SelectFormatWithGroups(const SetHeader& header, std::string_view table) {
    TableReader reader(table);
    // Each iteration starts at the beginning of a line, so Peek sees that line's first character.
    while (!reader.AtEnd()) {
        switch (reader.Peek()) {
            case 'F': {
                // This reads the "F" itself; the ":" must come right after it.
                reader.Read(55, 3, 'C');
                if (reader.Read(55, 3, 'C') != ':') RaiseError(kErrFormatFileContent, 3);
                const std::string code{reader.Read(55, 4, 'H'), reader.Read(55, 5, 'H')};
                reader.SkipLineOrFail(6);
                // A different code leaves the reader at this description's "S:" line; the "S" and
                // "T" cases then skip it and its template.
                if (code != header.FileCode) continue;
                if (auto expanded = TryDescription(reader, header)) return std::move(*expanded);
                // The reader is inside the rejected "S:" line. Skipping it leaves the "T:" line
                // for the "T" case, and a table ending there counts as no fitting description.
                if (!reader.SkipLine()) RaiseError(kErrNoFormat, 1);
                continue;
            }
            // Skipped: the "S:" and "T:" lines of descriptions passed over, and lines that start
            // with "/", a space or CR.
            case 'S':
            case 'T':
            case '/':
            case ' ':
            case '\r':
                if (!reader.SkipLine()) RaiseError(kErrNoFormat, 1);
                continue;
            // A "Z" line ends the table; reaching it gives the same failure as running off the
            // end.
            case 'Z':
                RaiseError(kErrNoFormat, 1);
            default:
                RaiseError(kErrFormatFileContent, 40);
        }
    }
    RaiseError(kErrNoFormat, 1);
}

// The table's sizes are all plain two-character entries, so SelectFormat finds this entry, or an
// earlier one with the same code and sizes.
SetHeader HeaderFitting(const FormatTableEntry& entry) {
    SetHeader header;
    // Any size other than "00" selects record mode. An empty list, or one of only "00", selects
    // stream mode with the code as stream file code.
    const bool recordMode = entry.Sizes.find_first_not_of("0,") != std::string_view::npos;
    header.RecordFileCode = recordMode ? std::string(entry.FileCode) : "00";
    header.StreamFileCode = recordMode ? "00" : std::string(entry.FileCode);
    header.RecordCapacity = "0000";
    header.Carried4 = "00";
    header.Carried5 = "0000";
    header.SetNumber = "01";
    header.Carried7 = "00";
    for (std::size_t k = 0; k < kFieldGroups; ++k) {
        // Sizes are two characters every three: group k starts at 3k, so "01,28" gives "01", "28",
        // then "00" for groups 2 to 79.
        const std::size_t at = k * 3;
        header.FieldSizes[k] =
            at < entry.Sizes.size() ? std::string(entry.Sizes.substr(at, 2)) : "00";
    }
    ApplyMode(header);
    ComputeRecordLength(header);
    return header;
}

}  // namespace kaskom
