/*
 * Checks that speed codes 1 to 9 give baud rates that map back to the same digit, that code 12
 * gives no rate, and that rates with no code are never given a digit.
 */
#include "link/speed_table.h"

#include <gtest/gtest.h>

namespace kaskom {
namespace {

TEST(SpeedTable, EveryWrittenDigitReadsBackAsItsOwnRate) {
    for (char digit = '1'; digit <= '9'; ++digit) {
        // Subtracting '0' turns the characters '1'..'9' into the numbers 1..9, while `digit` stays
        // a character so it can be compared with what SpeedCodeOfBaudRate returns.
        const auto rate = BaudRateOfSpeedCode(static_cast<std::size_t>(digit - '0'));
        ASSERT_TRUE(rate.has_value()) << digit;
        EXPECT_EQ(SpeedCodeOfBaudRate(*rate), digit) << *rate;
    }
    EXPECT_FALSE(BaudRateOfSpeedCode(12).has_value());
}

TEST(SpeedTable, RatesWithoutADigitAreNeverWrittenBack) {
    for (const std::uint32_t baud : {300u, 128000u, 256000u, 14400u, 0u}) {
        EXPECT_FALSE(SpeedCodeOfBaudRate(baud).has_value()) << baud;
    }
}

}  // namespace
}  // namespace kaskom
