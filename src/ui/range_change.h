// RangeChange: what a change by range does to one cell of a table, without the table.
//
// The table window changes many rows at once (the selected rows, or the rows a filter
// shows): it sets a column to one value, or raises or lowers a number column by an amount
// or by a percentage. A percentage gives a result between whole units; it is rounded to the
// nearest multiple of the stated step (1, 10, 50, 100 … of the column's units), halves away
// from zero, so 10 % on 1995 with the step 10 gives 2190 (2194.5 → 2190) and 10 % on 1990
// gives 2190 (2189 → 2190). An amount is added exactly. The result is a plain decimal
// number; whether the column can hold it is the table's check, as for a typed cell.
//
//   const RangeChange raise = RangeChange::Percent(1000, 10);   // +10,00 %, step 10
//   const ChangedCell cell = ApplyRangeChange("1990", raise);   // cell.text == "2190"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kaskom {

struct RangeChange {
    enum class Kind { Set, Amount, Percent };
    Kind kind = Kind::Set;
    std::string value;                   ///< Set: the new cell text
    std::int64_t amount = 0;             ///< Amount: added to the number (negative: lowered)
    std::int64_t percentHundredths = 0;  ///< Percent: 1000 is +10 %, -550 is −5.5 %
    std::int64_t roundingStep = 1;       ///< Percent: the result is a multiple of it

    static RangeChange Set(std::string text) { return {Kind::Set, std::move(text), 0, 0, 1}; }
    static RangeChange Amount(std::int64_t add) { return {Kind::Amount, {}, add, 0, 1}; }
    static RangeChange Percent(std::int64_t hundredths, std::int64_t step) {
        return {Kind::Percent, {}, 0, hundredths, step};
    }
};

/// The new text of a cell, or why there is none.
struct ChangedCell {
    std::string text;
    std::string reason;  ///< in Czech; empty when `text` holds the result
    bool Ok() const { return reason.empty(); }
};

/// Applies `change` to a cell whose text is `cell`. Amount and Percent need a whole decimal
/// number in the cell ("1990", "-12", "+0007"; blanks around it are allowed).
ChangedCell ApplyRangeChange(std::string_view cell, const RangeChange& change);

/// A whole decimal number with an optional sign, blanks around it allowed; nothing when the
/// text is not one or does not fit in 18 digits.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text);

/// A percentage as a person writes it ("10", "-5,5", "2.25", "+7 %"), in hundredths;
/// nothing when it is not one, has more than two decimals, or is below −100 %.
std::optional<std::int64_t> ParsePercent(std::string_view text);

}  // namespace kaskom
