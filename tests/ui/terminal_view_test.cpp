// The status screen in the window: what it holds, what is repainted, the caret.
#include <QTest>

#include "ui/progress_tray.h"
#include "ui/terminal_view.h"
#include "window_fixture.h"

namespace kaskom::test {
namespace {

// Copies one row of cells and drops trailing spaces, so expectations skip the blank padding; an
// all-blank row gives an empty string.
std::string Row(const ScreenSnapshot& screen, int row) {
    std::string text(screen.cells[row].begin(), screen.cells[row].end());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

class TerminalTest : public WindowTest {
  protected:
    TerminalView* view() { return window->Terminal(); }
    /// Prints from a worker thread, as a transfer does, and waits until the view shows it.
    void PrintFromWorker(const std::string& text, bool addCr) {
        // The join before returning keeps the by-reference captures valid; the wait then passes
        // only once the view's copy equals the output's snapshot, so the update has reached the
        // GUI thread.
        std::thread worker([&] { output.PrintStatus(text, addCr); });
        worker.join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view()->Shown() == output.Snapshot(); }));
    }
};

TEST_F(TerminalTest, LinesScrollAndWrapAsOnTheScreen) {
    std::string lines;
    for (int i = 0; i < 25; ++i) lines += "line " + std::to_string(i) + "\r";
    PrintFromWorker(lines + "line 25", false);
    EXPECT_EQ(Row(view()->Shown(), 0), "line 1");
    EXPECT_EQ(Row(view()->Shown(), 24), "line 25");
    PrintFromWorker(std::string(85 - 7, 'x'), false);  // 85 characters on the last row
    // Rows are 80 cells wide: 7 + 73 fill row 23, the last 5 wrap to row 24, and the screen
    // scrolls one more line.
    EXPECT_EQ(Row(view()->Shown(), 23), "line 25" + std::string(73, 'x'));
    EXPECT_EQ(Row(view()->Shown(), 24), std::string(5, 'x'));
}

TEST_F(TerminalTest, CzechTextIsKeptAsCp1250AndOnlyChangedCellsRepaint) {
    PrintFromWorker("Spojení je navázáno.", true);
    EXPECT_EQ(Row(view()->Shown(), 0), "Spojen\xED je nav\xE1z\xE1no.");
    // The first print ended with a carriage return, leaving the cursor at row 1, column 0, where
    // "!" lands.
    PrintFromWorker("!", false);
    const QRect changed = view()->LastChange().boundingRect();
    const QSize cell = view()->CellSize();
    EXPECT_EQ(changed.top(), cell.height());  // row 1 only: the new character and the cursor
    EXPECT_EQ(changed.height(), cell.height());
    EXPECT_LE(changed.width(), 2 * cell.width());
}

TEST_F(TerminalTest, NarrowViewShowsTheLeftPartOfEachRow) {
    const QSize cell(8, 16);
    const CellRange narrow = VisibleCells(QRect(0, 0, 40 * 8, 30 * 16), cell);
    EXPECT_EQ(narrow.firstColumn, 0);
    EXPECT_EQ(narrow.lastColumn, 39);
    EXPECT_EQ(narrow.lastRow, 24);  // clipped to the grid
    // Pixels 20..119 across and 40..49 down with 8 x 16 cells: columns 20/8 = 2 to 119/8 = 14,
    // rows 40/16 = 2 to 49/16 = 3.
    const CellRange part = VisibleCells(QRect(20, 40, 100, 10), cell);
    EXPECT_EQ(part.firstColumn, 2);
    EXPECT_EQ(part.lastColumn, 14);
    EXPECT_EQ(part.firstRow, 2);
    EXPECT_EQ(part.lastRow, 3);
    // 2000 pixels would be 250 columns; the range stops at the 80-column grid.
    const CellRange wide = VisibleCells(QRect(0, 0, 2000, 2000), cell);
    EXPECT_EQ(wide.lastColumn, 79);
}

TEST_F(TerminalTest, CaretOnlyWhileThePortIsOpen) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    PrintFromWorker("status", true);
    EXPECT_FALSE(view()->CaretShown());
    std::thread([&] { output.PortOpenChanged(true); }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view()->CaretShown(); }));
    std::thread([&] { output.PortOpenChanged(false); }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view()->CaretShown(); }));
}

TEST_F(TerminalTest, ProgressIconFlipsWithEveryBlock) {
    ProgressTray* tray = output.Tray();
    std::vector<int> phases;
    std::thread([&] {
        // Period 1 flips the phase on each tick of the running kind, so two Transfer ticks go 0,
        // 1, 0.
        output.StartProgressIcon(ProgressKind::Transfer, 1);
        output.ProgressTick(ProgressKind::Transfer);
        output.ProgressTick(ProgressKind::Search);  // not the running icon: ignored
        output.ProgressTick(ProgressKind::Transfer);
    }).join();
    // Lets the calls made on the worker reach the tray on the GUI thread before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(tray->Running(ProgressKind::Transfer));
    EXPECT_EQ(tray->Phase(), 0);  // red at the start, yellow, red again
    std::thread([&] { output.StopProgressIcon(ProgressKind::Transfer); }).join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tray->Running(ProgressKind::Transfer));

    // With period 2 the phase is read before each tick and changes after every second one, giving
    // 0, 0, 1, 1.
    tray->Start(ProgressKind::Search, 2);  // the search flips every second tick
    for (int i = 0; i < 4; ++i) {
        phases.push_back(tray->Phase());
        tray->Tick(ProgressKind::Search);
    }
    EXPECT_EQ(phases, (std::vector<int>{0, 0, 1, 1}));
}

}  // namespace
}  // namespace kaskom::test
