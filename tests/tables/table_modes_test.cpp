// The command line's table modes, run in-process: a price changed by column name, bad cells
// that leave FILE.dat as it was (exit 1), unreadable files (exit 2), and --plu-sales over a
// period of hand-written journals against the menu's regeneration.

#include <gtest/gtest.h>

#include <cstdio>

#include "app/table_modes.h"
#include "support/scripted_dialogs.h"
#include "table_test_support.h"
#include "utilities/plu_sales.h"
#include "utilities/utility_context.h"

namespace kaskom {
namespace {

using test::Fixture;

// The code stays -1 when RunTableMode returns no value, meaning the command line was not a table
// mode.
struct ModeRun {
    int code = -1;
    std::string out;
    std::string err;
};

// Each test starts with the golden PLU file and its description in `dir`.
class TableModesTest : public test::TableDirTest {
  protected:
    TableModesTest() {
        dir.Write("P_PLU.dat", Fixture("register/11.dat"));
        dir.Write("P_PLU.fds", Fixture("register/11.fds"));
    }

    /// kaskom -C DIR ARGS...
    ModeRun Run(std::vector<std::string> args) {
        // "-C dir" is put first, so a -C given later in `args` overrides it, just as on the real
        // command line.
        args.insert(args.begin(), {"kaskom", "-C", dir.Path().string()});
        const std::string outPath = (dir / "stdout.txt").string();
        const std::string errPath = (dir / "stderr.txt").string();
        ModeRun run;
        {
            // Standard output goes to a descriptor and standard error to a stdio stream. Both are
            // closed at the end of the block, before the files are read back.
            FileDescriptor out = OpenFile(outPath, O_WRONLY | O_CREAT | O_TRUNC);
            std::FILE* err = std::fopen(errPath.c_str(), "w");
            const std::optional<int> code = RunTableMode(args, out.Get(), err);
            std::fclose(err);
            run.code = code.value_or(-1);
        }
        run.out = dir.Read("stdout.txt");
        run.err = dir.Read("stderr.txt");
        return run;
    }
};

/// The CSV with the cell of `column` in the row whose first cell is `key` set to `value`.
std::string SetCsvCell(const std::string& csv, const std::string& column, const std::string& key,
                       const std::string& value) {
    // This helper splits on CR LF and commas with no quote handling. It expects CSV that ends
    // every line with CR LF and has no quoted fields, as the PLU export here does.
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    while (start < csv.size()) {
        const std::size_t end = csv.find("\r\n", start);
        std::vector<std::string> row;
        std::size_t f = start;
        while (true) {
            const std::size_t comma = csv.find(',', f);
            // A comma past this row's CR LF belongs to a later row, so the rest of the line is the
            // row's last field.
            if (comma == std::string::npos || comma > end) {
                row.push_back(csv.substr(f, end - f));
                break;
            }
            row.push_back(csv.substr(f, comma - f));
            f = comma + 1;
        }
        rows.push_back(row);
        start = end + 2;
    }
    // The column is found by its name in the header row, so a renamed or reordered export still
    // hits the right cell.
    const auto at = std::find(rows[0].begin(), rows[0].end(), column) - rows[0].begin();
    std::string out;
    for (auto& row : rows) {
        // Every row whose first cell equals `key` is changed. The rows are then written back
        // comma-joined with CR LF endings.
        if (row[0] == key) row[at] = value;
        for (std::size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + row[i];
        out += "\r\n";
    }
    return out;
}

TEST_F(TableModesTest, AnyOtherCommandLineIsNoTableMode) {
    const std::vector<std::string> args = {"kaskom", "timd", "/d", "--", "--export"};
    // Even with "--export" present, this command line is not a table mode, so nothing runs and no
    // exit code comes back.
    EXPECT_EQ(RunTableMode(args, 1, stderr), std::nullopt);
}

TEST_F(TableModesTest, FirstItemsPriceChangedByColumnName) {
    const ModeRun exported = Run({"--export", "P_PLU.dat"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    dir.Write("prices.csv", SetCsvCell(exported.out, "price_1", "1", "2490"));
    const ModeRun imported = Run({"--import", "prices.csv", "P_PLU.dat"});
    EXPECT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(imported.err, "");
    std::string expected = Fixture("register/11.dat");
    // The register keeps price_1 as eight digits between commas. Setting 2490 turns ",00001990,"
    // into ",00002490,", a 10-byte swap at the same place.
    expected.replace(expected.find(",00001990,"), 10, ",00002490,");
    EXPECT_EQ(dir.Read("P_PLU.dat"), expected);

    // The same through JSON and Excel's CSV: the file comes back as it is.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--json"}, std::vector<std::string>{"--excel"}}) {
        ModeRun table = Run({options[0], "--export", "P_PLU.dat"});
        ASSERT_EQ(table.code, 0);
        const std::string name = options[0] == "--json" ? "t.json" : "t.csv";
        dir.Write(name, table.out);
        // P_PLU.dat is spoiled after the export, so back.dat can only get its bytes from the
        // exported text and back.fds. It is restored for the next format's export.
        dir.Write("P_PLU.dat", "overwritten");
        dir.Write("back.fds", Fixture("register/11.fds"));
        EXPECT_EQ(Run({"--import", name, "back.dat"}).code, 0);
        EXPECT_EQ(dir.Read("back.dat"), expected);
        dir.Write("P_PLU.dat", expected);
    }
}

struct BadTable {
    const char* column;
    const char* value;
    const char* fault;
};

// Each bad cell must end with exit code 1 and print its fault and the "left as it was" line.
// P_PLU.dat keeps the fixture bytes, and no .part file remains.
TEST_F(TableModesTest, BadCellsEndWithOneAndLeaveTheFile) {
    const std::string csv = Run({"--export", "P_PLU.dat"}).out;
    const BadTable cases[] = {
        {"price_1", "123456789", "bad.csv:2: column price_1: number wider than 8 digits"},
        {"price_2", "-1", "bad.csv:2: column price_2: the field holds no sign"},
        {"code", "12a", "bad.csv:2: column code: not a number"},
        {"g8_1", "123456789012", "bad.csv:2: column g8_1: number wider than 11 digits"},
        {"name", "ROHLIK CELOZRNNY 1", "bad.csv:2: column name: text longer than 16 characters"},
        {"name", "Rohlík ☺", "bad.csv:2: column name: a character the register cannot show"},
        {"g1_2_b10", "4", "bad.csv:2: column g1_2_b10: not a value from 0 to 3"},
    };
    for (const BadTable& bad : cases) {
        SCOPED_TRACE(bad.fault);
        dir.Write("bad.csv", SetCsvCell(csv, bad.column, "1", bad.value));
        const ModeRun run = Run({"--import", "bad.csv", "P_PLU.dat"});
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, std::string(bad.fault) + "\nkaskom: P_PLU.dat left as it was\n");
        EXPECT_EQ(dir.Read("P_PLU.dat"), Fixture("register/11.dat"));
        EXPECT_FALSE(dir.Exists("P_PLU.dat.part"));
    }
    // Every fault of the table is listed, not just the first.
    std::string many = SetCsvCell(SetCsvCell(csv, "price_1", "1", "x"), "price_2", "3", "y");
    dir.Write("bad.csv", many);
    const ModeRun run = Run({"--import", "bad.csv", "P_PLU.dat"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("bad.csv:2: column price_1: not a number\nbad.csv:4: column price_2: "
                           "not a number\n"),
              std::string::npos)
        << run.err;
}

// Files that cannot be read and command lines that cannot be used end with exit code 2, and
// P_PLU.dat stays unchanged through all of them.
TEST_F(TableModesTest, UnreadableFilesEndWithTwo) {
    dir.Write("t.csv", Run({"--export", "P_PLU.dat"}).out);
    EXPECT_EQ(Run({"--export", "NONE.dat"}).code, 2);               // no .fds
    EXPECT_EQ(Run({"--import", "none.csv", "P_PLU.dat"}).code, 2);  // no table
    EXPECT_EQ(Run({"--import", "t.csv", "NONE.dat"}).code, 2);      // no .fds
    // This data file does not match the PLU description. The export fails, and the message names
    // the data file and its line.
    dir.Write("B.dat", "1,2\r\n");
    dir.Write("B.fds", Fixture("register/11.fds"));
    const ModeRun run = Run({"--export", "B.dat"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("B.dat line 1"), std::string::npos) << run.err;
    EXPECT_EQ(Run({"--export", "--bogus", "P_PLU.dat"}).code, 2);
    EXPECT_EQ(Run({"--export", "--import", "t.csv", "P_PLU.dat"}).code, 2);
    EXPECT_EQ(dir.Read("P_PLU.dat"), Fixture("register/11.dat"));
}

TEST_F(TableModesTest, ADirectoryThatIsNoneIsAUsageError) {
    // The last -C holds, as on the normal command line.
    for (const char* mode : {"--export", "--plu-sales"}) {
        const ModeRun run = Run({mode, "-C", "/no/such/dir", "P_PLU.dat"});
        EXPECT_EQ(run.code, 2) << mode;
        // rfind at position 0 checks that standard error starts with the -C message.
        EXPECT_EQ(run.err.rfind("kaskom: -C /no/such/dir: not a directory\n", 0), 0u) << run.err;
    }
    dir.Write("t.csv", Run({"--export", "P_PLU.dat"}).out);
    EXPECT_EQ(Run({"--import", (dir / "t.csv").string(), "-C", "/no/such/dir", "P_PLU.dat"}).code,
              2);
    EXPECT_EQ(dir.Read("P_PLU.dat"), Fixture("register/11.dat"));
}

TEST_F(TableModesTest, NamesFileRenamesColumns) {
    // The names file has "#" comment lines and lines of file code, column and new name. A line
    // with only two of these fields makes the export fail with exit code 2.
    dir.Write("kaskom-columns.txt", "# our names\n11 g1_1 department\n");
    EXPECT_EQ(Run({"--export", "P_PLU.dat"}).out.substr(0, 21), "code,department,g1_2_");
    dir.Write("kaskom-columns.txt", "11 g1_1\n");
    const ModeRun run = Run({"--export", "P_PLU.dat"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(
        run.err,
        "kaskom: kaskom-columns.txt:1: expected a file code, a column name and its new name\n");
}

/// One journal line as the journal download writes it: "|", 30 characters, "|", CR LF.
std::string J(std::string text) {
    // resize both pads and cuts, so any text becomes exactly 30 characters between the bars.
    text.resize(30, ' ');
    return "|" + text + "|\r\n";
}
std::string Header(const char* date, const char* time) {
    // The five characters of the receipt number, five spaces, a 10-character date, three spaces
    // and a 5-character time make 28 characters, which J pads to 30.
    return J(std::string("#0001     ") + date + "   " + time);
}
const std::string kEnd = J(std::string(30, '-'));
// This is the text each journal file starts with before its first receipt header.
const std::string kJournalStart = "\r\n\x02P\xF8id\xE1no 05.12.2026, 10:00\r\n\r\n";

// Two journals around 5 December 2026: receipts at its first and last minute count, those a
// minute before and after do not.
const std::string kJournal1 =
    kJournalStart + Header("04.12.2026", "23:59") + J("1x                       19.90") +
    J("         1 #") + J("ROHLIK          ") + kEnd + Header("05.12.2026", " 0:00") +
    J("2x                       39.80") + J("         1 #") + J("ROHLIK          ") +
    J("1x                       39.90") + J("CHLEB KMINOVY   ") + kEnd;
// Journal 2 has a receipt at the last minute of 5 December, with MLEKO, three ROHLIK and one
// NEZNAME, and another receipt at 00:00 on 6 December.
const std::string kJournal2 =
    kJournalStart + Header("05.12.2026", "23:59") + J("1x                       24.90") +
    J("MLEKO 1L        ") + J("3x                       59.70") + J("         1 #") +
    J("ROHLIK          ") + J("1x                        1.00") + J("NEZNAME         ") + kEnd +
    Header("06.12.2026", " 0:00") + J("5x                       99.50") + J("         1 #") +
    J("ROHLIK          ") + kEnd;

// For 5 December, ROHLIK counts 2 from journal 1 and 3 from journal 2, which makes 5 and 39.80 +
// 59.70 = 99.50, written as 9950. NEZNAME has no PLU, so it is reported without a code.
TEST_F(TableModesTest, PluSalesOfADayOverSeveralJournals) {
    dir.Write("P_PLU.DAT", Fixture("register/11.dat"));
    dir.Write("P_PLU.FDS", Fixture("register/11.fds"));
    dir.Write("J1.txt", kJournal1);
    dir.Write("J2.txt", kJournal2);
    const ModeRun run =
        Run({"--plu-sales", "--from", "2026-12-05", "--to=2026-12-05", "J1.txt", "J2.txt"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "code,name,quantity,amount\r\n"
              "1,ROHLIK,5,9950\r\n"
              "2,CHLEB KMINOVY,1,3990\r\n"
              "3,MLEKO 1L,1,2490\r\n"
              ",NEZNAME,1,100\r\n");
    // There is one warning line, because one sold name is not found in P_PLU.DAT. The run still
    // ends with code 0.
    EXPECT_EQ(run.err, "kaskom: Alespon jedno PLU nenalezeno v souboru P_PLU.DAT.\n");
    // In S_PLU.DAT a sale has a 16-digit code, a signed 11-digit amount and a signed 9-digit
    // quantity. Names without a PLU go to X_PLU.DAT instead.
    const std::string sales =
        "0000000000000001,+00000009950,+000000005\r\n"
        "0000000000000002,+00000003990,+000000001\r\n"
        "0000000000000003,+00000002490,+000000001\r\n";
    EXPECT_EQ(dir.Read("S_PLU.DAT"), sales);
    EXPECT_EQ(dir.Read("X_PLU.DAT"), "NEZNAME         ,+000000100,+0000001\r\n");

    // The menu over the two journals as one file, for the same day, writes the same files.
    test::TempDir menuDir;
    menuDir.Write("P_PLU.DAT", Fixture("register/11.dat"));
    menuDir.Write("JOURNAL.txt", kJournal1 + kJournal2);
    RecordingOutput menuOutput;
    Session menuSession(menuOutput);
    menuSession.settings.ProgramDir = menuDir.Prefix();
    test::ScriptedDialogs dialogs;
    dialogs.files.push_back((menuDir / "JOURNAL.txt").string());
    dialogs.periods.push_back({PeriodButton::Ok, {"5.12.2026", "0:00", "5.12.2026", "23:59"}});
    UtilityContext context(menuSession, dialogs);
    RegeneratePluSales(context);
    EXPECT_EQ(menuDir.Read("S_PLU.DAT"), sales);
    EXPECT_EQ(menuDir.Read("X_PLU.DAT"), dir.Read("X_PLU.DAT"));

    // Date-times bound to the minute, JSON; the whole journal without bounds.
    const ModeRun minute = Run({"--plu-sales", "--json", "--from", "2026-12-05T23:59", "--to",
                                "2026-12-06 00:00:30", "J2.txt"});
    EXPECT_EQ(minute.out,
              "{\"columns\":[{\"name\":\"code\",\"type\":\"digits\"},{\"name\":\"name\",\"type\":"
              "\"text\"},{\"name\":\"quantity\",\"type\":\"signed\"},{\"name\":\"amount\",\"type\":"
              "\"signed\"}],\n\"records\":[\n"
              "{\"code\":\"3\",\"name\":\"MLEKO 1L\",\"quantity\":1,\"amount\":2490},\n"
              "{\"code\":\"1\",\"name\":\"ROHLIK\",\"quantity\":8,\"amount\":15920},\n"
              "{\"code\":\"\",\"name\":\"NEZNAME\",\"quantity\":1,\"amount\":100}\n]}\n");
    // Without bounds the whole of journal 1 counts, including the receipt of 4 December: ROHLIK 1
    // + 2 = 3, and 19.90 + 39.80 = 59.70.
    EXPECT_NE(Run({"--plu-sales", "J1.txt"}).out.find("1,ROHLIK,3,5970\r\n"), std::string::npos);
}

// A bad date, a date that is not ISO, no journal and a missing journal each end with exit code 2
// before S_PLU.DAT is written.
TEST_F(TableModesTest, PluSalesRefusesWhatItCannotRead) {
    EXPECT_EQ(Run({"--plu-sales", "--from", "2026-13-01", "J.txt"}).code, 2);
    EXPECT_EQ(Run({"--plu-sales", "--from", "5.12.2026", "J.txt"}).code, 2);
    EXPECT_EQ(Run({"--plu-sales"}).code, 2);
    EXPECT_EQ(Run({"--plu-sales", "none.txt"}).code, 2);
    EXPECT_FALSE(dir.Exists("S_PLU.DAT"));
}

// A key is year, month, day, hour and minute, 12 digits. A date alone means 00:00 for a start and
// 23:59 for an end, seconds are dropped, and loose or impossible dates or times give no key.
TEST(IsoPeriodKeyTest, DatesAndTimes) {
    EXPECT_EQ(IsoPeriodKey("2026-12-05", false), "202612050000");
    EXPECT_EQ(IsoPeriodKey("2026-12-05", true), "202612052359");
    EXPECT_EQ(IsoPeriodKey("2026-12-05T09:07", true), "202612050907");
    EXPECT_EQ(IsoPeriodKey("2026-12-05 09:07:59", false), "202612050907");
    for (const char* bad : {"2026-02-30", "2026-12-5", "2026-12-05T24:00", "2026-12-05T9:07",
                            "05.12.2026", "2026-12-05T09:07:60", ""}) {
        EXPECT_EQ(IsoPeriodKey(bad, false), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace kaskom
