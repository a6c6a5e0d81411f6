#include "serial/speed_table.h"

#include <gtest/gtest.h>

namespace kaskom {
namespace {

TEST(SpeedTable, CodesGiveTheirBaudRates) {
    const std::uint32_t expected[] = {300,   600,   1200,  2400,   4800,   9600,
                                      19200, 38400, 57600, 115200, 128000, 256000};
    for (std::size_t code = 0; code < 12; ++code) {
        EXPECT_EQ(BaudRateOfSpeedCode(code), expected[code]) << code;
    }
    EXPECT_FALSE(BaudRateOfSpeedCode(12).has_value());
}

TEST(SpeedTable, BaudRatesGoBackToTheirDigits) {
    const std::pair<std::uint32_t, char> cases[] = {{600, '1'},   {1200, '2'},  {2400, '3'},
                                                    {4800, '4'},  {9600, '5'},  {19200, '6'},
                                                    {38400, '7'}, {57600, '8'}, {115200, '9'}};
    for (const auto& [baud, digit] : cases) EXPECT_EQ(SpeedCodeOfBaudRate(baud), digit) << baud;
    for (const std::uint32_t baud : {300u, 128000u, 256000u, 14400u, 0u}) {
        EXPECT_FALSE(SpeedCodeOfBaudRate(baud).has_value()) << baud;
    }
}

}  // namespace
}  // namespace kaskom
