#include "utilities/vat_rates.h"

#include <gtest/gtest.h>

#include "support/failure_of.h"
#include "utility_fixture.h"

namespace kaskom {
namespace {

const std::string kTexts =
    "2101,14,\"SAZBA 14 %  \"\r\n"  // after the quote: 14 -> 15; before it: kept
    "2102,\"ABCDEFGHIJK14\"\r\n"    // 14 beyond the 12 positions from the quote
    "2007,\"SAZBA 14 %  \"\r\n"     // fourth character 7: copied unchanged
    "F317,\"20 %\"\r\n"             // likewise
    "F311,\"20 %\"\r\n"
    "2006,\"14 20\"\r\n"
    "2000,\"14\"\r\n";
const std::string kEditedTexts =
    "2101,14,\"SAZBA 15 %  \"\r\n"
    "2102,\"ABCDEFGHIJK14\"\r\n"
    "2007,\"SAZBA 14 %  \"\r\n"
    "F317,\"20 %\"\r\n"
    "F311,\"21 %\"\r\n"
    "2006,\"15 21\"\r\n"
    "2000,\"14\"\r\n";

std::string TaxLine(const char* rate) {
    return std::string("0001,00,") + rate + ",0000,14\r\n";
}

class VatRatesTest : public ::testing::Test, public test::UtilityFixture {
  protected:
    VatRatesTest() {
        WriteCommandFiles();
        context.findRegister = [this](Session&) { ++searches; };
        reg.memory["P_TRNTX"] = kTexts;
        for (const char* rate : {"00", "14", "20", "00", "00", "00", "14", "20"}) {
            reg.memory["P_TAX"] += TaxLine(rate);
        }
    }
    int searches = 0;
};

TEST_F(VatRatesTest, ReadsEditsAndSendsBoth) {
    EXPECT_EQ(ChangeVatRates(context, {}), 0);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(reg.commands, (std::vector<std::string>{"/20-00/A2/;P_TRNTX", "/20-00/D6/;P_TAX",
                                                      "/10-00/;P_TAX", "/10-00/;P_TRNTX"}));
    std::string tax;
    for (const char* rate : {"00", "15", "21", "00", "00", "00"}) tax += TaxLine(rate);
    EXPECT_EQ(reg.sent["P_TAX"], tax);  // eight lines read, six sent
    EXPECT_EQ(reg.sent["P_TRNTX"], kEditedTexts);
    EXPECT_EQ(dir.Read("P_TAX2.DAT"), tax);
    EXPECT_EQ(dir.Read("P_TRNTX2.DAT"), kEditedTexts);
    EXPECT_EQ(output.Messages(), std::vector<std::string>{"DPH v kase je upraveno na 15 a 21%."});
}

TEST_F(VatRatesTest, RatesAlreadyNewAreSentUnchanged) {
    EXPECT_EQ(ChangeVatRates(context, {15, 15, 21, 21}), 0);
    EXPECT_EQ(reg.sent["P_TRNTX"], kTexts);
    EXPECT_EQ(reg.sent["P_TAX"].size(), 6 * TaxLine("00").size());
}

TEST_F(VatRatesTest, MissingFileStopsBeforeSending) {
    reg.memory.erase("P_TAX");
    EXPECT_EQ(ChangeVatRates(context, {}), 1);
    EXPECT_EQ(output.Messages(), std::vector<std::string>{"Chyba při otevírání souboru"});
    EXPECT_TRUE(reg.sent.empty());
}

TEST_F(VatRatesTest, SendTimeOutKeepsTheEditedFiles) {
    reg.hold = true;
    reg.holdDigit = '1';
    // The read before the send is not held: it must end well within the time-out even on
    // a loaded machine; the held send then waits all of it.
    context.transferTimeout = std::chrono::milliseconds(3000);
    EXPECT_EQ(ChangeVatRates(context, {}), 0);
    EXPECT_EQ(output.Messages(),
              std::vector<std::string>{
                  "DPH se nepodařilo nahrát :-( \r\nSoubory jsou ale připravené k nahrání :-)"});
    EXPECT_EQ(dir.Read("P_TRNTX.dat"), kEditedTexts);
}

TEST_F(VatRatesTest, ReadTimeOutEndsWith109) {
    reg.hold = true;  // every command: the short time-out cannot cut a transfer short
    context.transferTimeout = std::chrono::milliseconds(300);
    EXPECT_EQ(test::FailureOf([&] { ChangeVatRates(context, {}); }), (test::Raised{109, 2}));
}

}  // namespace
}  // namespace kaskom
