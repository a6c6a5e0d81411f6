// The table editor: a PLU file edited as a table, saved, and sent to the simulated register.
//
// Expected files are the golden PLU file (tests/fixtures/register/11.dat, written by hand
// from the record layout) with the changed fields written in by hand, never the program's
// own output.
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/program_parts.h"
#include "core/builtin_command_files.h"
#include "sim/simulator_thread.h"
#include "support/scoped_env.h"
#include "ui/job_bar.h"
#include "ui/table_model.h"
#include "ui/table_view.h"
#include "ui/table_window.h"
#include "ui/table_windows.h"
#include "window_fixture.h"

namespace kaskom::test {
namespace {

// Reads a golden file whole and as bytes, so CR LF line ends stay; a missing file gives an empty
// string, which then fails the comparisons.
std::string Fixture(const char* name) {
    std::ifstream in(std::string(KASKOM_FIXTURE_DIR) + "/register/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// `text` with `from` replaced by `to` exactly once (the test fails otherwise).
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at == std::string::npos) return text;
    // Searching again from one past the match also catches a second occurrence that overlaps the
    // first.
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// The golden PLU records as data lines, fields separated as the template writes them:
// number, 15 flag fields, price 1, price 2, name, four signed totals.
const std::string kRohlik =
    "0000000000000001,01,1,1,1,1,1,0,0,1,0,1,00,3,00,00,00001990,00002990,\"ROHLIK          \","
    "+00000012345,-0000001,+00000000000,+0000000\r\n";
const std::string kChleb =
    "0000000000000002,00,0,0,0,0,0,0,0,0,0,0,00,0,00,00,00003990,00003990,\"CHLEB KMINOVY   \","
    "+00000000000,+0000000,+00000000000,+0000000\r\n";
const std::string kMleko =
    "0000000000000003,00,0,0,0,0,0,0,0,0,0,0,00,0,00,00,00002490,00002490,\"MLEKO 1L        \","
    "-00000000250,+0000000,+00000000000,+0000000\r\n";

// Each test starts from the golden PLU data file and its .fds companion, copied into the scratch
// directory.
class TableTest : public WindowTest {
  protected:
    TableTest() {
        dir.Write("P_PLU.dat", Fixture("11.dat"));
        dir.Write("P_PLU.fds", Fixture("11.fds"));
    }
    ~TableTest() override {
        // Open tables are marked clean before closing, so no save question appears while the
        // fixture is torn down.
        for (TableWindow* table : window->Tables().Windows()) {
            table->Undo().setClean();  // nothing to ask about
            table->close();
        }
    }

    TableWindow& Open(const char* name = "P_PLU.dat") {
        TableWindow* table = window->OpenTable(Path(name));
        EXPECT_NE(table, nullptr) << boxes.Texts().join("|").toStdString();
        // A reference cannot be returned for a missing window, so the test stops here; the failure
        // above carries the texts of any boxes shown.
        if (table == nullptr) std::abort();
        return *table;
    }
    static int Column(TableWindow& table, const char* name) {
        const TableModel& model = table.Model();
        for (int column = 0; column < model.columnCount(); ++column) {
            if (model.headerData(column, Qt::Horizontal).toString() == name) return column;
        }
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    // Reads the source model, not the sorting and filtering proxy, so row numbers follow the
    // file's record order.
    static QString Cell(TableWindow& table, int row, int column) {
        return table.Model().index(row, column).data().toString();
    }
};

TEST_F(TableTest, ChangedPriceIsSavedIntoItsFieldAndTheRestStaysByteForByte) {
    TableWindow& table = Open();
    EXPECT_EQ(table.Model().rowCount(), 3);
    const int price = Column(table, "price_1");
    EXPECT_EQ(Cell(table, 0, price), "1990");
    EXPECT_EQ(Cell(table, 1, Column(table, "name")), "CHLEB KMINOVY");

    // Nothing changed: the file goes out exactly as it came in.
    ASSERT_TRUE(table.Save());
    // A save without changes must reproduce the file byte for byte, padded quoted names and signed
    // totals included.
    EXPECT_EQ(dir.Read("P_PLU.dat"), Fixture("11.dat"));

    // The four digits entered come back padded with zeros to the eight digits of the field, as
    // 00002190.
    ASSERT_TRUE(table.Model().setData(table.Model().index(0, price), "2190"));
    EXPECT_TRUE(table.isWindowModified());
    ASSERT_TRUE(table.Save());
    EXPECT_FALSE(table.isWindowModified());
    EXPECT_EQ(dir.Read("P_PLU.dat"),
              Replaced(kRohlik, ",00001990,", ",00002190,") + kChleb + kMleko);
    EXPECT_EQ(dir.Read("P_PLU.fds"), Fixture("11.fds"));
}

TEST_F(TableTest, RefusedCellSaysWhyAndLeavesTheFileAsItWas) {
    TableWindow& table = Open();
    const int price = Column(table, "price_1");
    const int name = Column(table, "name");
    struct Refusal {
        int column;
        const char* text;
    };
    // Not a number, a number one digit wider than the 4-byte field, a sign it cannot hold, a
    // name longer than its 16 characters, a character the register cannot show.
    for (const Refusal& r :
         {Refusal{price, "abc"}, Refusal{price, "123456789"}, Refusal{price, "-5"},
          Refusal{name, "ROHLIK SE SEZAMEM"}, Refusal{name, "ROHLIK 面包"}}) {
        // Each refusal is tried with its cell current in the view, and the status text must name
        // that record and column and add a reason.
        table.View().setCurrentIndex(table.Proxy().index(0, r.column));
        EXPECT_FALSE(table.Model().setData(table.Model().index(0, r.column), r.text)) << r.text;
        const QString status = table.StatusText();
        EXPECT_TRUE(status.startsWith("Záznam 1, sloupec ")) << status.toStdString();
        // Longer than the bare prefix means some reason text follows the column name.
        EXPECT_GT(status.size(), QString("Záznam 1, sloupec price_1: ").size()) << r.text;
    }
    EXPECT_EQ(Cell(table, 0, price), "1990");
    EXPECT_FALSE(table.isWindowModified());
    // A refused edit leaves no undo step behind, so there is nothing to take back either.
    EXPECT_FALSE(table.Undo().canUndo());
    ASSERT_TRUE(table.Save());
    EXPECT_EQ(dir.Read("P_PLU.dat"), Fixture("11.dat"));
}

TEST_F(TableTest, PastedBlockOfThreeRowsAndTwoColumnsIsOneStep) {
    TableWindow& table = Open();
    const int price = Column(table, "price_1");
    table.View().setCurrentIndex(table.Proxy().index(0, price));
    // As Excel copies it: CR LF after every row.
    ASSERT_TRUE(table.PasteText("1000\t1100\r\n2000\t2200\r\n3000\t3300\r\n"));
    EXPECT_EQ(Cell(table, 0, price), "1000");
    EXPECT_EQ(Cell(table, 0, price + 1), "1100");
    EXPECT_EQ(Cell(table, 2, price), "3000");
    EXPECT_EQ(Cell(table, 2, price + 1), "3300");
    ASSERT_TRUE(table.Save());
    EXPECT_EQ(dir.Read("P_PLU.dat"),
              Replaced(kRohlik, ",00001990,00002990,", ",00001000,00001100,") +
                  Replaced(kChleb, ",00003990,00003990,", ",00002000,00002200,") +
                  Replaced(kMleko, ",00002490,00002490,", ",00003000,00003300,"));

    // One undo takes the whole block back; the file is then the golden one again.
    table.Undo().undo();
    // The middle record's second price is back at 3990, showing that one undo reverted all six
    // cells.
    EXPECT_EQ(Cell(table, 1, price + 1), "3990");
    ASSERT_TRUE(table.Save());
    EXPECT_EQ(dir.Read("P_PLU.dat"), Fixture("11.dat"));

    // A block with one bad cell changes nothing; one that runs past the last row neither.
    EXPECT_FALSE(table.PasteText("1\t2\n3\tx\n"));
    EXPECT_TRUE(table.StatusText().startsWith("Záznam 2, sloupec price_2"))
        << table.StatusText().toStdString();
    table.View().setCurrentIndex(table.Proxy().index(2, price));
    // From the last record a two-row block would need a fourth record, so nothing is pasted.
    EXPECT_FALSE(table.PasteText("1\n2\n"));
    EXPECT_EQ(Cell(table, 0, price), "1990");
    EXPECT_EQ(Cell(table, 2, price), "2490");
}

TEST_F(TableTest, TenPercentRaiseOfOneDepartmentsPricesRoundedToTens) {
    // Four items: two in department 01, one in 02, one in 00.
    dir.Write("P_PLU.dat", kRohlik +
                               Replaced(Replaced(kChleb, ",00,0,0,0,", ",01,0,0,0,"),
                                        ",00003990,00003990,", ",00001995,00003990,") +
                               Replaced(kMleko, ",00,0,0,0,", ",02,0,0,0,") +
                               Replaced(Replaced(kMleko, "0000000000000003,", "0000000000000004,"),
                                        ",00002490,00002490,", ",00000990,00000990,"));
    TableWindow& table = Open();
    const int department = 1;  // the first field after the number
    const int price = Column(table, "price_1");
    // Only the two records whose department reads 01 stay visible for the filter value 1.
    table.SetFilter(department, "1", true);
    EXPECT_EQ(table.Proxy().rowCount(), 2);
    // Percent(1000, 10) is a 10 % change, given in hundredths of a percent, with results rounded
    // to tens, applied to the visible rows only.
    RangeRequest raise{true, price, RangeChange::Percent(1000, 10)};
    ASSERT_TRUE(table.ApplyRange(raise));
    // 1990 → 2189 → 2190; 1995 → 2194.5 → 2190; the other departments keep their prices.
    EXPECT_EQ(Cell(table, 0, price), "2190");
    EXPECT_EQ(Cell(table, 1, price), "2190");
    EXPECT_EQ(Cell(table, 2, price), "2490");
    // The fourth record, a copy of MLEKO numbered 4 at 990 in department 00, is filtered out and
    // keeps its price.
    EXPECT_EQ(Cell(table, 3, price), "990");
    ASSERT_TRUE(table.Save());
    const std::string saved = dir.Read("P_PLU.dat");
    EXPECT_NE(saved.find("0000000000000001,01,1,1,1,1,1,0,0,1,0,1,00,3,00,00,00002190,00002990,"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("0000000000000002,01,0,0,0,0,0,0,0,0,0,0,00,0,00,00,00002190,00003990,"),
              std::string::npos)
        << saved;
    // The third record is saved unchanged apart from the department written in above.
    EXPECT_NE(saved.find(Replaced(kMleko, ",00,0,0,0,", ",02,0,0,0,")), std::string::npos);

    // A raise the field cannot hold is refused as a whole, and is no undo step.
    table.Undo().clear();
    // 2190 plus 99999999 is 100002189, nine digits, more than the eight-digit field holds; no row
    // changes, not even the ones that would fit.
    EXPECT_FALSE(table.ApplyRange({true, price, RangeChange::Amount(99999999)}));
    EXPECT_EQ(Cell(table, 0, price), "2190");
    // The undo stack was cleared above, so this shows the refused change pushed no step.
    EXPECT_FALSE(table.Undo().canUndo());
}

TEST_F(TableTest, RowsAddedDuplicatedAndRemovedWithUndo) {
    TableWindow& table = Open();
    const int code = Column(table, "code");
    table.View().selectRow(0);
    table.Action("duplicateRows")->trigger();
    EXPECT_EQ(table.Model().rowCount(), 4);
    // The copy sits right below the selected record and keeps its code 1.
    EXPECT_EQ(Cell(table, 1, code), "1");
    table.View().selectRow(2);
    table.Action("removeRows")->trigger();
    EXPECT_EQ(table.Model().rowCount(), 3);
    // Row 2 was CHLEB, the original second record; after its removal the third row is MLEKO, code
    // 3.
    EXPECT_EQ(Cell(table, 2, code), "3");
    table.Action("addRow")->trigger();
    EXPECT_EQ(table.Model().rowCount(), 4);
    ASSERT_TRUE(table.Save());
    // The saved file starts with the record and its copy; the added row's bytes are not checked.
    EXPECT_EQ(dir.Read("P_PLU.dat").substr(0, 2 * kRohlik.size()), kRohlik + kRohlik);
    // Three undos take back the add, the removal and the duplication in turn.
    for (int i = 0; i < 3; ++i) table.Undo().undo();
    ASSERT_TRUE(table.Save());
    EXPECT_EQ(dir.Read("P_PLU.dat"), Fixture("11.dat"));
}

TEST_F(TableTest, SortingIsForLookingOnly) {
    TableWindow& table = Open();
    const int price = Column(table, "price_1");
    // Sorting acts on the proxy only; the source rows, and so the saved file, keep their order.
    table.Proxy().sort(price, Qt::DescendingOrder);
    EXPECT_EQ(table.Proxy().index(0, price).data().toString(), "3990");
    EXPECT_EQ(table.Proxy().index(2, price).data().toString(), "1990");
    ASSERT_TRUE(table.Save());
    EXPECT_EQ(dir.Read("P_PLU.dat"), Fixture("11.dat"));
    EXPECT_TRUE(table.FindNext("MLEKO"));
    // The match is reported in source rows: MLEKO is the third record whatever the sort order.
    EXPECT_EQ(table.Proxy().mapToSource(table.View().currentIndex()).row(), 2);
    // A second search from the found cell finds no further MLEKO and says so in the status text.
    EXPECT_FALSE(table.FindNext("MLEKO"));
    EXPECT_EQ(table.StatusText(), "Text nenalezen!");
}

TEST_F(TableTest, ClosingWithUnsavedChangesAsksAsTheEditorDoes) {
    TableWindow& table = Open();
    ASSERT_TRUE(table.Model().setData(table.Model().index(0, Column(table, "price_1")), "2190"));
    boxes.Answer(QMessageBox::Cancel);
    // Cancel at the save question keeps the window open and the change unsaved.
    EXPECT_FALSE(table.close());
    boxes.Answer(QMessageBox::Yes);
    // Yes saves and then closes, which the file contents below confirm.
    EXPECT_TRUE(table.close());
    EXPECT_EQ(boxes.Texts(), (QStringList{"Mám uložit změny provedené v souboru P_PLU.dat?",
                                          "Mám uložit změny provedené v souboru P_PLU.dat?"}));
    EXPECT_EQ(dir.Read("P_PLU.dat"),
              Replaced(kRohlik, ",00001990,", ",00002190,") + kChleb + kMleko);
}

TEST_F(TableTest, CsvExportAndImportIntoTheOpenTable) {
    TableWindow& table = Open();
    const int price = Column(table, "price_1");
    // The changed price is exported and then undone, so the import must bring it back from the CSV
    // alone.
    ASSERT_TRUE(table.Model().setData(table.Model().index(2, price), "2590"));
    ASSERT_TRUE(table.ExportCsv(Path("plu.csv")));
    const std::string csv = dir.Read("plu.csv");
    EXPECT_NE(csv.find("MLEKO 1L"), std::string::npos) << csv;
    EXPECT_NE(csv.find("2590"), std::string::npos) << csv;
    table.Undo().undo();
    EXPECT_EQ(Cell(table, 2, price), "2490");

    ASSERT_TRUE(table.ImportCsv(Path("plu.csv")));
    EXPECT_EQ(Cell(table, 2, price), "2590");
    ASSERT_TRUE(table.Save());
    EXPECT_EQ(dir.Read("P_PLU.dat"),
              kRohlik + kChleb + Replaced(kMleko, ",00002490,00002490,", ",00002590,00002490,"));

    // A table with a bad cell is refused whole: the open table keeps its rows.
    dir.Write("bad.csv", Replaced(csv, "2590", "25x0"));
    // One unparsable price refuses the whole import, and the single message names the column.
    EXPECT_FALSE(table.ImportCsv(Path("bad.csv")));
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].contains("price_1")) << boxes.Texts()[0].toStdString();
    EXPECT_EQ(Cell(table, 2, price), "2590");
}

class TableJobsTest : public TableTest {
  protected:
    // Settings for the jobs that send and read a table: the window counts as shown and open,
    // command files end in cmd, and the built-in command files are written before any job runs.
    TableJobsTest() {
        PlugInLinks(session);
        session.settings.WindowShown = true;
        session.windowOpen = true;
        session.settings.CommandExtension = "cmd";
        session.settings.CommandDelay = 100;
        WriteBuiltInCommandFiles(session);
    }
};

TEST_F(TableJobsTest, SentPricesAreWhatTheRegisterHoldsAndReadsBack) {
    sim::SimOptions options;
    options.memoryDir = dir / "register";
    sim::SimulatorThread sim(options);
    // While com1 lives, KASKOM_COM1 holds the simulator's device path for the send and read jobs.
    const ScopedEnv com1("KASKOM_COM1", sim.DevicePath());
    TableWindow& table = Open();
    const int price = Column(table, "price_1");
    ASSERT_TRUE(table.Model().setData(table.Model().index(0, price), "2190"));
    ASSERT_TRUE(table.Model().setData(table.Model().index(2, price + 1), "2790"));
    // The table has unsaved changes, so sending first asks whether to save; Yes lets the file go
    // out with both new prices.
    boxes.Answer(QMessageBox::Yes);  // save before sending
    QSignalSpy ended(&table, &TableWindow::JobEnded);
    ASSERT_TRUE(table.SendToRegister());
    EXPECT_TRUE(table.Jobs().isVisible());
    ASSERT_TRUE(ended.wait(30000));
    // An err file holding 0 and a log line for the /10-00/ command are checked as the run's
    // outcome.
    EXPECT_EQ(dir.Read("err"), "0");
    EXPECT_NE(dir.Read("era.log").find("/10-00/"), std::string::npos) << dir.Read("era.log");
    // The register's PLU records hold the new prices (N4 fields: 4 packed bytes each), once
    // it has stored what it received.
    ASSERT_TRUE(sim.Register().WaitUntilServed(std::chrono::seconds(10)));
    const std::vector<sim::DataSet> sets = sim.Memory().Sets("11");
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_EQ(sets[0].Records.size(), 3u);
    EXPECT_NE(sets[0].Records[0].find("0000219000002990524F484C494B"), std::string::npos)
        << sets[0].Records[0];
    EXPECT_NE(sets[0].Records[2].find("00002490000027904D4C454B4F"), std::string::npos)
        << sets[0].Records[2];

    // Read back into a table that has lost the change: the register's prices come back.
    ASSERT_TRUE(table.Model().setData(table.Model().index(0, price), "100"));
    ASSERT_TRUE(table.Save());
    QSignalSpy reloaded(&table, &TableWindow::Reloaded);
    ASSERT_TRUE(table.ReadFromRegister());
    ASSERT_TRUE(reloaded.wait(30000));
    EXPECT_EQ(Cell(table, 0, price), "2190");
    EXPECT_EQ(Cell(table, 2, price + 1), "2790");
    // Values loaded from the register leave the window unmodified.
    EXPECT_FALSE(table.isWindowModified());
    EXPECT_FALSE(session.exit.Code().has_value());
}

TEST_F(TableJobsTest, StatusScreenOffersADownloadedFileAsATable) {
    sim::SimOptions options;
    options.memoryDir = dir / "register";
    sim::SimulatorThread sim(options);
    const ScopedEnv com1("KASKOM_COM1", sim.DevicePath());
    // The command file's line names data set 11 and PLU, and the file offered afterwards is
    // PLU.dat.
    dir.Write("t.cmd", "000001,1,7,1,era\r\n/20-00/11/;PLU\r\n");
    session.settings.CommandFileName = "t.cmd";
    // Runs the current command file, t.cmd, through the window; the offer appears once the
    // download ends.
    window->CommunicateCurrent();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->OfferedTable().isEmpty(); }, 30000));
    EXPECT_EQ(QFileInfo(window->OfferedTable()).fileName(), "PLU.dat");
    auto* button = window->findChild<QPushButton*>("tableOfferButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    // A click on the offer opens exactly one table window on the downloaded file, holding the
    // register's three records.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(window->Tables().Windows().size(), 1u);
    TableWindow& table = *window->Tables().Windows()[0];
    EXPECT_EQ(table.Model().rowCount(), 3);
    EXPECT_EQ(Cell(table, 0, Column(table, "name")), "ROHLIK");
}

}  // namespace
}  // namespace kaskom::test
