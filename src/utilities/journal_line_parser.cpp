/*
 * Reads a journal one line at a time, sorts each line into a kind and updates JournalParser as it
 * goes. ParseJournalLine collects bytes up to the LF. ClassifyJournalLine then looks only at up to
 * 30 characters after the first byte and tests them in a fixed order: header, dashed end, the name
 * or code a sale expects, percentage, sale, other. FindLastNumber and LeadingInteger read amounts
 * as 32-bit integers with the decimal point removed. A header or sale out of place only shows a
 * message, and the state carries on.
 */
#include "utilities/journal_line_parser.h"

#include "core/error.h"
#include "core/error_messages.h"
#include "core/output.h"
#include "core/program_file.h"

namespace kaskom {
namespace {

/// Characters of the line that the parser looks at (after the leading "|").
constexpr std::size_t kTextWidth = 30;

bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

/// An integer read the way the register's numbers are: optional sign, then digits up to the
/// first other character. Wraps like the 32-bit fields it is stored in.
std::int32_t LeadingInteger(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    // At most one sign is taken, so "+-5" reads as 0: the "-" stops the digit loop.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::uint32_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    // Negation works on the unsigned value, so "4294967297" wraps to 1 rather than overflowing a
    // signed int.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

/// Characters `from` to `to` (counting from 1) of `text`, blanks where it is shorter.
std::string Columns(std::string_view text, std::size_t from, std::size_t to) {
    std::string out;
    // from must be at least 1. Columns("ab", 2, 4) gives "b" followed by two blanks.
    for (std::size_t i = from - 1; i < to; ++i) out.push_back(i < text.size() ? text[i] : ' ');
    return out;
}

std::string HeaderKey(std::string_view t) {
    std::string hour = Columns(t, 24, 25);
    if (hour[0] == ' ') hour[0] = '0';
    // Builds YYYYMMDDhhmm from fixed columns of t: year 17–20, month 14–15, day 11–12, hour 24–25
    // and minute 27–28. A blank hour tens digit has become 0, so the key keeps its length.
    return Columns(t, 17, 20) + Columns(t, 14, 15) + Columns(t, 11, 12) + hour + Columns(t, 27, 28);
}

/// A code line: digits and blanks before the first "#"; the digits, or nothing.
std::optional<std::string> CodeBeforeHash(std::string_view t) {
    const std::size_t hash = t.find('#');
    if (hash == std::string_view::npos) return std::nullopt;
    std::string code;
    for (const char c : t.substr(0, hash)) {
        if (IsDigit(c)) {
            // Blanks before "#" are skipped, so "12 34 #" gives "1234". Digits past sixteen are
            // dropped.
            if (code.size() < 16) code.push_back(c);
        } else if (c != ' ') {
            // Any other character means this is not a code line, so the caller treats it as a
            // name.
            return std::nullopt;
        }
    }
    return code;
}

JournalLineKind NameOrCode(JournalParser& p, std::string_view t) {
    if (std::optional<std::string> code = CodeBeforeHash(t)) {
        p.Code = std::move(*code);
        p.HasCode = true;
        return JournalLineKind::Code;
    }
    // Name is cut or blank-padded to exactly 16 characters. Only a name line clears ExpectName, so
    // after a code line a name is still awaited.
    p.Name = std::string(t.substr(0, 16));
    p.Name.resize(16, ' ');
    p.HasCode = false;
    p.ExpectName = false;
    return JournalLineKind::Name;
}

bool IsPercentLine(std::string_view t) {
    // The "%" must fall in characters 16 to 24 of t; a line of 15 characters or fewer never
    // qualifies.
    return t.size() > 15 && t.substr(15, 9).find('%') != std::string_view::npos;
}

JournalLineKind Percent(JournalParser& p, std::string_view t) {
    const std::optional<LastNumber> number = FindLastNumber(t);
    if (!number) RaiseError(kErrInternalFunction, 3568);
    if (number->start == 0) RaiseError(kErrInternalFunction, 1254);
    p.Amount = number->value;
    p.Quantity = 0;
    return JournalLineKind::Percent;
}

/// Length of the run of number characters that opens `t` when an "x" follows it directly.
std::optional<std::size_t> SalePrefix(std::string_view t) {
    std::size_t run = 0;
    while (run < t.size() && IsNumberChar(t[run])) ++run;
    // "2x" gives 1 and "12.5x" gives 4. A line opening with "x" gives 0, which LeadingInteger
    // reads as quantity 0.
    if (run < t.size() && t[run] == 'x') return run;
    return std::nullopt;
}

JournalLineKind Sale(JournalParser& p, std::string_view t, std::size_t run, Output& output) {
    if (!p.InReceipt) output.ShowMessage(kJournalOddity, MessageIcon::Exclamation);
    p.SaleSeen = true;
    p.ExpectName = true;
    // The amount is sought only after the "x", so the quantity is never taken for it. With no
    // number there, SaleSeen drops but ExpectName stays set.
    const std::optional<LastNumber> amount = FindLastNumber(t.substr(run + 1));
    if (!amount) {
        p.SaleSeen = false;
        return JournalLineKind::Sale;
    }
    p.Amount = amount->value;
    p.Quantity = LeadingInteger(t.substr(0, run));
    return JournalLineKind::Sale;
}

}  // namespace

std::optional<LastNumber> FindLastNumber(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && !IsNumberChar(text[end - 1])) --end;
    if (end == 0) return std::nullopt;
    std::size_t start = end;
    while (start > 0 && IsNumberChar(text[start - 1])) --start;
    std::string digits(text.substr(start, end - start));
    // Only the first dot is removed, and the digits stop at the next non-digit. So "1.2.3" becomes
    // "12.3", then "12", and gives 12.
    if (const std::size_t dot = digits.find('.'); dot != std::string::npos) {
        digits.erase(dot, 1);
        std::size_t stop = dot;
        while (stop < digits.size() && IsDigit(digits[stop])) ++stop;
        digits.resize(stop);
    }
    return LastNumber{LeadingInteger(digits), start};
}

JournalLineKind ClassifyJournalLine(JournalParser& p, std::string_view line, Output& output) {
    // The first byte is skipped and at most 30 characters follow. The LF of a short line is
    // therefore inside t.
    const std::string_view t = line.substr(line.empty() ? 0 : 1, kTextWidth);
    // Header and end are tested before ExpectName, so a missing name line cannot swallow a new
    // receipt or its end.
    if (!t.empty() && t[0] == '#') {
        if (p.InReceipt) output.ShowMessage(kJournalOddity, MessageIcon::Exclamation);
        p.InReceipt = true;
        p.ReceiptKey = HeaderKey(t);
        return JournalLineKind::Header;
    }
    if (t.find("------------------------") != std::string_view::npos) {
        p.InReceipt = false;
        return JournalLineKind::End;
    }
    // While a name is awaited, every line that is neither header nor end is read as code or name,
    // even one shaped like a sale.
    if (p.ExpectName) return NameOrCode(p, t);
    if (IsPercentLine(t)) return Percent(p, t);
    if (const std::optional<std::size_t> run = SalePrefix(t)) return Sale(p, t, *run, output);
    // Any line that ends up as Other drops SaleSeen.
    p.SaleSeen = false;
    return JournalLineKind::Other;
}

JournalLineKind ParseJournalLine(JournalParser& parser, ProgramFile& journal, Output& output) {
    std::string line;
    for (int c = journal.ReadByte(); c >= 0; c = journal.ReadByte()) {
        // The test counts bytes already taken. A 42-byte line ending in LF passes; a 43rd byte
        // raises.
        if (line.size() == kMaxJournalLine) RaiseError(74, 103);
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    // A last line without LF is still classified; only a read that yields no bytes at all is
    // EndOfFile.
    if (line.empty()) return JournalLineKind::EndOfFile;
    return ClassifyJournalLine(parser, line, output);
}

}  // namespace kaskom
