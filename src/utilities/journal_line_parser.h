// ParseJournalLine: reading the journal text of a journal download line by line, as the
// PLU sales regeneration needs it.
//
// Each line is classified by what the register prints there: a receipt header ("#" and the
// date and time), the end of a receipt (a row of dashes), a sale ("2x ... 25.00"), the PLU
// code line ("1234 #") or the name line that follow a sale, a percentage line (discount or
// surcharge) and anything else. The parser keeps the flags and the values of the receipt
// and the sale being read in JournalParser; the caller (plu_sales.h) decides what to count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kaskom {

class Output;
class ProgramFile;

enum class JournalLineKind { Header, End, Sale, Code, Name, Percent, Other, EndOfFile };

/// The state carried from one journal line to the next.
struct JournalParser {
    bool InReceipt = false;
    bool SaleSeen = false;
    bool ExpectName = false;
    bool HasCode = false;
    std::string ReceiptKey;  ///< YYYYMMDDhhmm of the open receipt
    std::string Name;        ///< 16 characters of the last name line
    std::string Code;        ///< digits of the last code line
    std::int32_t Quantity = 0;
    std::int32_t Amount = 0;  ///< in the smallest unit, decimal point removed
    bool LastByCode = false;  ///< the last recorded sale was keyed by code
};

/// Longest journal line read, line end included.
inline constexpr std::size_t kMaxJournalLine = 42;
inline constexpr std::string_view kJournalOddity = "Neco divneho v zurnalu.";

/// The value of the last number in `text` (digits, ".", "+", "-"; the first "." removed, so
/// 12.50 is 1250 and 12.5 is 125), and where that number starts; nothing when `text` holds
/// no number character.
struct LastNumber {
    std::int32_t value = 0;
    std::size_t start = 0;
};
std::optional<LastNumber> FindLastNumber(std::string_view text);

/// Classifies one line (read up to and including its LF) and updates the parser. Shows
/// kJournalOddity for a header inside an open receipt and for a sale outside a receipt.
/// Raises 100/3568 for a percentage line without a number, 100/1254 for one whose number
/// starts at its first character.
JournalLineKind ClassifyJournalLine(JournalParser& parser, std::string_view line, Output& output);

/// Reads the next line of `journal` and classifies it; EndOfFile at the end. Raises 74/103
/// for a line longer than 42 bytes.
JournalLineKind ParseJournalLine(JournalParser& parser, ProgramFile& journal, Output& output);

}  // namespace kaskom
