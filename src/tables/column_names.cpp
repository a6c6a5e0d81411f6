/*
 * Supplies the column names for data files. MeaningName gives an English name and a raw-digits
 * flag for fields of known meaning by file code, group and position. ParseColumnNames reads a
 * user's renames line by line, keeping the valid ones in order and reporting each bad line with
 * its number. ReadColumnNames opens the names file and prefixes those reports with the file name,
 * and RenameOf then looks up a built-in name among the kept renames.
 */
#include "tables/column_names.h"

#include <cctype>

#include "blocks/hex.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/program_file.h"
#include "core/text_format.h"

namespace kaskom {
namespace {

constexpr std::size_t kMaxNameLength = 40;
/// Fields of one tax rate's line in the tax table; the rate is the third.
constexpr std::size_t kTaxLineFields = 7;

// Group 3 holds the prices: a single field is called "price", and several are called "price_1",
// "price_2" and so on by position. The first field of group 0 is the code and the first field of
// group 4 is the name.
std::optional<KnownField> PluField(std::size_t group, std::size_t position, std::size_t fields) {
    if (group == 0 && position == 1) return KnownField{"code", false};
    if (group == 3 && fields == 1) return KnownField{"price", false};
    if (group == 3) return KnownField{Sprintf("price_%zu", position), false};
    if (group == 4 && position == 1) return KnownField{"name", false};
    return std::nullopt;
}

// Splits on blanks and tabs only, collapsing runs of them; a carriage return stays part of a word,
// which is why ParseColumnNames strips it first.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos) break;
        std::size_t end = line.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(start, end - start));
        pos = end;
    }
    return words;
}

}  // namespace

std::optional<KnownField> MeaningName(std::string_view fileCode, std::size_t group,
                                      std::size_t position, std::size_t fieldsInGroup) {
    if (fileCode == "11") return PluField(group, position, fieldsInGroup);
    if (fileCode == "A2") {
        // The text's number: "2101", also with hex letters ("F317").
        if (group == 0 && position == 1) return KnownField{"number", true};
        if (group == 1 && position == 1) return KnownField{"text", false};
        return std::nullopt;
    }
    // Each tax line has seven fields and the rate is the third, so positions 3, 10, 17 and so on
    // hold rates; position 10 gives (10-1)/7+1 = rate_2.
    if (fileCode == "D6" && group == 0 && (position - 1) % kTaxLineFields == 2) {
        // The rate's digits stand as the register keeps them ("00210000": 21 %).
        return KnownField{Sprintf("rate_%zu", (position - 1) / kTaxLineFields + 1), true};
    }
    if (fileCode == "D0" && group == 0) {
        // The clock file: "YYMMDD", "hhmm", seconds.
        static constexpr const char* kClock[] = {"date", "time", "seconds"};
        if (position >= 1 && position <= 3) return KnownField{kClock[position - 1], true};
    }
    return std::nullopt;
}

bool IsColumnName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    if (name[0] < 'a' || name[0] > 'z') return false;
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

std::optional<std::string_view> ColumnNames::RenameOf(std::string_view fileCode,
                                                      std::string_view builtIn) const {
    // The first matching rename wins; later lines that rename the same column are kept but never
    // used.
    for (const ColumnRename& rename : Renames) {
        if (rename.FileCode == fileCode && rename.From == builtIn) return rename.To;
    }
    return std::nullopt;
}

ColumnNames ParseColumnNames(std::string_view text, std::vector<std::string>& faults) {
    ColumnNames names;
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Every line is counted, blank and comment lines too, so a fault points at its line in the
        // file; a final line without a newline is still read.
        pos = end + 1;
        ++lineNumber;
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        // The carriage return of a CRLF line is dropped so it does not stick to the last word.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> words = Words(line);
        if (words.empty()) continue;
        auto fault = [&](std::string_view reason) {
            faults.push_back(
                Sprintf("%zu: %.*s", lineNumber, static_cast<int>(reason.size()), reason.data()));
        };
        if (words.size() != 3) {
            fault("expected a file code, a column name and its new name");
            continue;
        }
        ColumnRename rename{std::string(words[0]), std::string(words[1]), std::string(words[2])};
        // The file code is upper-cased before the check, so "a2" is accepted and stored as "A2".
        for (char& c : rename.FileCode)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (rename.FileCode.size() != 2 || !IsHexDigit(rename.FileCode[0]) ||
            !IsHexDigit(rename.FileCode[1])) {
            fault("the file code must be two hex digits");
        } else if (!IsColumnName(rename.From) || !IsColumnName(rename.To)) {
            fault("a name must be 1 to 40 characters a-z, 0-9 and _, starting with a letter");
        } else {
            names.Renames.push_back(std::move(rename));
        }
    }
    return names;
}

ColumnNames ReadColumnNames(Session& session, std::vector<std::string>& faults) {
    ProgramFile file = OpenProgramFile(session, kColumnNamesFile, 'R');
    // When the file is absent the returned file object tests false, which gives no renames rather
    // than an error.
    if (!file) return {};
    std::vector<std::string> lineFaults;
    ColumnNames names = ParseColumnNames(file.ReadRest(), lineFaults);
    // Each fault gets the file name in front, giving "kaskom-columns.txt:3: reason".
    for (const std::string& f : lineFaults)
        faults.push_back(std::string(kColumnNamesFile) + ":" + f);
    return names;
}

}  // namespace kaskom
