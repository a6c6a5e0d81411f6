/*
 * Computes a cell's new text for a set, an amount or a percentage change, and reads whole numbers
 * and percentages from text. The arithmetic runs in __int128, so a product of 18-digit numbers
 * cannot overflow before Number checks the result against 18 digits.
 */
#include "ui/range_change.h"

#include <cstdlib>

namespace kaskom {
namespace {

constexpr std::int64_t kLargest = 999'999'999'999'999'999;  // 18 digits

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

/// n / d rounded to the nearest whole number, halves away from zero (d > 0).
__int128 RoundedQuotient(__int128 n, __int128 d) {
    // Doubling |n| and adding d before dividing by 2d rounds halves up in magnitude: n 15 with d
    // 10 gives 40 / 20 = 2, and n −15 gives −2.
    const __int128 magnitude = ((n < 0 ? -n : n) * 2 + d) / (2 * d);
    return n < 0 ? -magnitude : magnitude;
}

ChangedCell Number(__int128 value) {
    if (value > kLargest || value < -kLargest) return {{}, "výsledek je příliš velký"};
    return {std::to_string(static_cast<std::int64_t>(value)), {}};
}

}  // namespace

std::optional<std::int64_t> ParseWholeNumber(std::string_view text) {
    text = Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
    if (text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::optional<std::int64_t> ParsePercent(std::string_view text) {
    text = Trimmed(text);
    if (!text.empty() && text.back() == '%') text = Trimmed(text.substr(0, text.size() - 1));
    const std::size_t point = text.find_first_of(",.");
    std::string_view decimals;
    if (point != std::string_view::npos) {
        decimals = text.substr(point + 1);
        text = text.substr(0, point);
        if (decimals.empty() || decimals.size() > 2) return std::nullopt;
        for (const char c : decimals) {
            if (c < '0' || c > '9') return std::nullopt;
        }
    }
    // The sign is taken from the text because the whole part of "-0,5" reads 0; a lone sign reads
    // as 0, so "-,5" gives −50.
    const bool negative = !text.empty() && text.front() == '-';
    const std::optional<std::int64_t> whole =
        text == "-" || text == "+" ? std::optional<std::int64_t>(0) : ParseWholeNumber(text);
    if (!whole || *whole > 1'000'000 || *whole < -100) return std::nullopt;
    std::int64_t fraction = 0;
    if (!decimals.empty()) fraction = std::atoi(std::string(decimals).c_str());
    // One decimal is tenths: "-5,5" gives a fraction of 50, and −500 − 50 = −550.
    if (decimals.size() == 1) fraction *= 10;
    const std::int64_t hundredths = *whole * 100 + (negative ? -fraction : fraction);
    // The whole-part check alone lets −100,5 through; this check keeps the result at −100 % or
    // above.
    if (hundredths < -10000) return std::nullopt;
    return hundredths;
}

ChangedCell ApplyRangeChange(std::string_view cell, const RangeChange& change) {
    if (change.kind == RangeChange::Kind::Set) return {change.value, {}};
    const std::optional<std::int64_t> number = ParseWholeNumber(cell);
    if (!number) return {{}, "v buňce není celé číslo"};
    if (change.kind == RangeChange::Kind::Amount) {
        return Number(static_cast<__int128>(*number) + change.amount);
    }
    if (change.roundingStep < 1) return {{}, "krok zaokrouhlení musí být kladný"};
    // Scaling by 10000 + hundredths and dividing by 10000 × step gives the result in steps: 1990
    // at +10 % with step 10 is 21 890 000 / 100 000 = 219.4, which rounds to 219 steps, so 2190.
    const __int128 scaled = static_cast<__int128>(*number) * (10000 + change.percentHundredths);
    const __int128 steps =
        RoundedQuotient(scaled, static_cast<__int128>(10000) * change.roundingStep);
    return Number(steps * change.roundingStep);
}

}  // namespace kaskom
