/*
 * Tests rebuilding PLU sales from a journal download. A journal text is written to JOURNAL.txt
 * after a short preamble, and the scripted dialogs supply the file and the period.
 * RegeneratePluSales then writes S_PLU.DAT (code, amount in hundredths, quantity) and X_PLU.DAT
 * for names not found in P_PLU.DAT. Sales inside a receipt become items, percent lines change the
 * last item's amount, and receipt headers give the time for the period check. RecordSale,
 * FindLastNumber and PeriodKey are also tested alone.
 */
#include <gtest/gtest.h>

#include "support/failure_of.h"
#include "utilities/journal_line_parser.h"
#include "utilities/plu_sales.h"
#include "utility_fixture.h"

namespace kaskom {
namespace {

/// One journal line as the journal download writes it: "|", 30 characters, "|", CR LF.
std::string J(std::string text) {
    // resize both pads and cuts to 30 characters, so every line is 34 bytes.
    text.resize(30, ' ');
    return "|" + text + "|\r\n";
}
/// A receipt header of day.month.year and hour:minute.
std::string Header(const char* date, const char* time) {
    // The header is 28 characters: "#0001", spaces, the ten-character date, three spaces and the
    // five-character time.
    return J(std::string("#0001     ") + date + "   " + time);
}
// A line of 30 dashes closes a receipt.
const std::string kEnd = J(std::string(30, '-'));

class PluSalesTest : public ::testing::Test, public test::UtilityFixture {
  protected:
    /// Runs the menu action on `journal` with the period `answer`.
    void Regenerate(const std::string& journal, PeriodAnswer answer) {
        // Each run rewrites the whole file, preamble first, then queues the file and the period
        // answer for the two dialogs the action opens.
        dir.Write("JOURNAL.txt", "\r\n\x02P\xF8id\xE1no 05.12.2026, 10:00\r\n\r\n" + journal);
        dialogs.files.push_back((dir / "JOURNAL.txt").string());
        dialogs.periods.push_back(answer);
        RegeneratePluSales(context);
    }
    static PeriodAnswer Period(const char* fromDate, const char* fromTime, const char* toDate,
                               const char* toTime) {
        return {PeriodButton::Ok, {fromDate, fromTime, toDate, toTime}};
    }
    static PeriodAnswer Whole() { return {PeriodButton::WholeJournal, {}}; }
};

TEST_F(PluSalesTest, ReceiptsOfThePeriodBecomeTheSalesFiles) {
    dir.Write("P_PLU.DAT",
              "0000000000001234,\"ROHLIK          \",+000000000250\r\n"
              "0000000000000077,\"CHLEB           \",+000000002500\r\n");
    const std::string journal =
        Header("05.12.2026", " 9:07") +
        J("2x                       25.00") +  // sale by code: the code line comes first
        J("      1234 #") + J("ROHLIK          ") +
        J("SLEVA         10%        -2.50") +  // discount on the last item
        J("1x") +                              // no amount: not counted ...
        J("NIC             ") +                // ... but this is still its name line
        J("3x                        7.50") + J("CHLEB           ") +
        J("1x                        1.00") + J("NEZNAME         ") +
        J("CELKEM                   57.00") + kEnd + Header("06.12.2026", "14:30") +
        J("1x                        2.50") + J("ROHLIK          ") + kEnd +
        Header("07.12.2026", "08:00") +  // after the period
        J("9x                       90.00") + J("CHLEB           ") + kEnd;
    Regenerate(journal, Period("5.12.2026", "9:00", "6.12.2026", "23:59"));

    // The code sale 2x 25.00 of 1234, less the 2.50 discount, gives 2250 for quantity 2. CHLEB is
    // found by name as code 77 with 750 for 3. The second receipt's ROHLIK is a sale by name and
    // stays its own line, though it also maps to 1234. The receipt of 7.12 lies after the period.
    EXPECT_EQ(dir.Read("S_PLU.DAT"),
              "0000000000001234,+00000002250,+000000002\r\n"
              "0000000000000077,+00000000750,+000000003\r\n"
              "0000000000001234,+00000000250,+000000001\r\n");
    // NEZNAME is not in P_PLU.DAT, so it goes here with 100 and quantity 1, and it brings the
    // first message.
    EXPECT_EQ(dir.Read("X_PLU.DAT"), "NEZNAME         ,+000000100,+0000001\r\n");
    // The sum 3250 = 2250 + 750 + 250 covers only S_PLU.DAT; the 100 of NEZNAME is left out.
    EXPECT_EQ(output.Messages(),
              (std::vector<std::string>{"Alespon jedno PLU nenalezeno v souboru P_PLU.DAT.",
                                        "Byl vytvořen soubor S_PLU.DAT.\nSoučet částek je 3250."}));
}

TEST_F(PluSalesTest, EveryPercentLineAddsToTheLastItem) {
    dir.Write("P_PLU.DAT", "0000000000000005,\"CHLEB           \"\r\n");
    struct Case {
        const char* what;
        std::string lines;  ///< after a sale of 39.90 by code 3
        const char* sales;
    };
    // The amount printed on each percent line is added as it stands: 3990 - 399 - 180 = 3411, and
    // 3990 - 399 + 798 = 4389. In the third case the next sale starts its own item, leaving 3591
    // for code 3 and 1000 for CHLEB as code 5.
    const Case cases[] = {
        {"two discounts", J("SLEVA          10%       -3.99") + J("SLEVA           5%       -1.80"),
         "0000000000000003,+00000003411,+000000001\r\n"},
        {"discount, then surcharge",
         J("SLEVA          10%       -3.99") + J("PRIRAZKA       20%        7.98"),
         "0000000000000003,+00000004389,+000000001\r\n"},
        {"discount, then the next sale",
         J("SLEVA          10%       -3.99") + J("2x                       10.00") +
             J("CHLEB           "),
         "0000000000000003,+00000003591,+000000001\r\n"
         "0000000000000005,+00000001000,+000000002\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sale of 39.90 is by code 3, which P_PLU.DAT lacks, yet it is written under that
        // code; the CELKEM line of 00.00 adds nothing.
        Regenerate(Header("05.12.2026", "09:07") + J("1x                       39.90") + J("3 #") +
                       J("CHLEB KMINOVY   ") + c.lines + J("CELKEM                   00.00") + kEnd,
                   Whole());
        EXPECT_EQ(dir.Read("S_PLU.DAT"), c.sales);
    }
}

TEST_F(PluSalesTest, WholeJournalAndTheKeptPeriod) {
    dir.Write("P_PLU.DAT", "0000000000000077,\"CHLEB           \"\r\n");
    const std::string journal = Header("01.01.2020", "00:00") + J("2x 25.00") +
                                J("CHLEB           ") + kEnd + Header("31.12.2030", "23:59") +
                                J("1x 1.00") + J("CHLEB           ") + kEnd;
    // Both receipts lie outside this period.
    Regenerate(journal, Period("5.12.2026", "9:07", "6.12.2026", "10:00"));
    EXPECT_FALSE(dir.Exists("S_PLU.DAT"));  // no sale in the period: nothing written or shown
    EXPECT_FALSE(dir.Exists("X_PLU.DAT"));
    EXPECT_TRUE(output.Messages().empty());

    // Over the whole journal, both sales of CHLEB merge into one line: 2500 + 100 = 2600 at
    // quantity 3. X_PLU.DAT is written empty.
    Regenerate(journal, Whole());
    EXPECT_EQ(dir.Read("S_PLU.DAT"), "0000000000000077,+00000002600,+000000003\r\n");
    EXPECT_EQ(dir.Read("X_PLU.DAT"), "");
    // The second dialog opened on the period of the first run.
    ASSERT_EQ(dialogs.periodPresets.size(), 2u);
    EXPECT_EQ(dialogs.periodPresets[1].fromDate, "5.12.2026");
    EXPECT_EQ(dialogs.periodPresets[1].fromTime, "9:07");
    EXPECT_EQ(dialogs.periodPresets[1].toDate, "6.12.2026");
    EXPECT_EQ(dialogs.periodPresets[1].toTime, "10:00");
}

TEST_F(PluSalesTest, CancelOrNoJournalWritesNothing) {
    // No file is queued, so the chooser comes back cancelled.
    RegeneratePluSales(context);  // file chooser cancelled
    // A default-constructed period answer also ends the run before anything is written.
    Regenerate(Header("05.12.2026", "09:07") + J("1x 1.00") + J("A"), {});
    EXPECT_FALSE(dir.Exists("S_PLU.DAT"));
    EXPECT_TRUE(output.Messages().empty());
}

TEST_F(PluSalesTest, OdditiesAreShownAndParsingGoesOn) {
    dir.Write("P_PLU.DAT", "0000000000000001,\"A               \"\r\n");
    // The sale before the first header is outside any receipt, and the second header opens while
    // the first receipt is still open. Both are reported, and the sale of 2.00 in the open receipt
    // is still recorded.
    Regenerate(J("1x 1.00") + J("A") + Header("05.12.2026", "09:07") +
                   Header("05.12.2026", "09:08") + J("1x 2.00") + J("A") + kEnd,
               Whole());
    // Three messages appear in all; the first two are the oddities.
    EXPECT_EQ(output.Messages().size(), 3u);
    EXPECT_EQ(output.Messages()[0], kJournalOddity);  // sale outside a receipt
    EXPECT_EQ(output.Messages()[1], kJournalOddity);  // header inside an open receipt
    EXPECT_EQ(dir.Read("S_PLU.DAT"), "0000000000000001,+00000000200,+000000001\r\n");
}

TEST_F(PluSalesTest, FailuresEndTheRun) {
    struct Case {
        const char* what;
        std::string journal;
        test::Raised raised;
    };
    // Each case raises (code, place) and ends the run: a line of 43 bytes instead of 34, a percent
    // line with no number, and one whose number comes first. This test never writes P_PLU.DAT, so
    // the case with a sale fails on it.
    const Case cases[] = {
        {"line of 43 bytes",
         Header("05.12.2026", "09:07") + "|" + std::string(40, 'A') + "\r\n",
         {74, 103}},
        {"percent without a number",
         Header("05.12.2026", "09:07") + J("SLEVA          %"),
         {100, 3568}},
        {"percent number first",
         Header("05.12.2026", "09:07") + J("-5             %"),
         {100, 1254}},
        {"no P_PLU.DAT", Header("05.12.2026", "09:07") + J("1x 1.00") + J("A"), {30, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(test::FailureOf([&] { Regenerate(c.journal, Whole()); }), c.raised);
    }
    // No case leaves S_PLU.DAT behind.
    EXPECT_FALSE(dir.Exists("S_PLU.DAT"));
}

TEST(SalesList, ItemLimitPerKey) {
    std::vector<SalesItem> items;
    // 6000 distinct codes fill the list.
    for (int i = 0; i < 6000; ++i) RecordSale(items, "", 1, 1, std::to_string(i), true);
    // A sale of a code already in the list is still added at the limit, raising item 17's quantity
    // to 2.
    RecordSale(items, "", 1, 1, "17", true);  // an existing item still counts
    EXPECT_EQ(items[17].Quantity, 2);
    // A new code beyond 6000 items raises 100 at 356, and a new name item raises 100 at 56.
    EXPECT_EQ(test::FailureOf([&] { RecordSale(items, "", 1, 1, "6000", true); }),
              (test::Raised{100, 356}));
    EXPECT_EQ(test::FailureOf([&] { RecordSale(items, "NEW             ", 1, 1, "", false); }),
              (test::Raised{100, 56}));
}

TEST(SalesList, LastNumberRule) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // The point is dropped, not scaled: "12.5" gives 125. A second point ends the number
    // ("1.234.5" gives 1234), a trailing minus is no sign ("A 5-" gives 5), and "--5" gives 0.
    const Case cases[] = {
        {"CELKEM 12.50", 1250}, {"x -3.00  ", -300}, {"12.5", 125},  {"1.234.5", 1234},
        {"+7 Kc", 7},           {"A 5-", 5},         {"2x 0.05", 5}, {"--5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto number = FindLastNumber(c.text);
        ASSERT_TRUE(number);
        EXPECT_EQ(number->value, c.value);
    }
    // A text with no digits has no number.
    EXPECT_FALSE(FindLastNumber("ROHLIK"));
}

TEST(SalesPeriod, KeysFromThePickers) {
    // The key is year, month, day, hour and minute with zero padding, so keys in this form compare
    // as text in time order. The separators must be dots and a colon, and the year must have four
    // digits.
    EXPECT_EQ(PeriodKey("5.12.2026", "9:07"), "202612050907");
    EXPECT_EQ(PeriodKey("15.1.2026", "23:59"), "202601152359");
    EXPECT_FALSE(PeriodKey("5-12-2026", "9:07"));
    EXPECT_FALSE(PeriodKey("5.12.26", "9:07"));
    EXPECT_FALSE(PeriodKey("5.12.2026", "907"));
}

}  // namespace
}  // namespace kaskom
