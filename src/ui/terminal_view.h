// TerminalView: the status screen painted as an 80 x 25 character terminal.
//
// Paints a copy of the screen taken from QtOutput, in a fixed-pitch font, black on the
// window colour. When the screen changes, only the cells that differ from what was painted
// are repainted. While the serial port is open and the window is active a one-cell caret
// marks the writing position. A view too small for the whole grid in the system's fixed
// font takes a smaller size of that font (down to kSmallestCellHeight pixels a row), so that
// all 80 x 25 cells stay visible on a small screen; below that it shows the grid's upper
// left part. The grid is never scrolled by hand.
#pragma once

#include <QWidget>

#include "ui/qt_output.h"

namespace kaskom {

/// The rows and columns of the grid that an area of the view shows (clipped to the grid).
struct CellRange {
    int firstRow = 0;
    int lastRow = -1;
    int firstColumn = 0;
    int lastColumn = -1;
};
CellRange VisibleCells(const QRect& area, const QSize& cell);

/// The lowest row height the grid's font is shrunk to.
inline constexpr int kSmallestCellHeight = 9;

class TerminalView : public QWidget {
    Q_OBJECT

  public:
    explicit TerminalView(QtOutput& output, QWidget* parent = nullptr);

    /// The whole grid in the system's fixed font.
    QSize sizeHint() const override;
    bool CaretShown() const { return caretShown_; }
    const ScreenSnapshot& Shown() const { return shown_; }
    QSize CellSize() const { return cell_; }
    /// The area repainted by the last screen change (empty when nothing changed).
    QRegion LastChange() const { return lastChange_; }

  public slots:
    /// Takes a fresh copy of the screen and repaints what changed.
    void Refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    /// Takes the largest size of the base font, up to its own, whose grid fits `area`.
    void FitFont(const QSize& area);
    void UpdateCaret();
    QRect CellRect(int row, int column, int count = 1) const;

    QtOutput& output_;
    ScreenSnapshot shown_;
    QFont baseFont_;
    QSize baseCell_;
    QSize cell_;
    bool caretShown_ = false;
    QRegion lastChange_;
};

}  // namespace kaskom
