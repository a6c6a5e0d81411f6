/*
 * Paints the 80 x 25 status screen from a copy held in shown_. Refresh runs on each queued
 * ScreenChanged signal, compares a fresh Snapshot against shown_, and invalidates only the runs of
 * changed cells plus the old and new caret cells. paintEvent then draws just the cells inside the
 * invalidated rectangle, decoding each byte from CP1250. resizeEvent calls FitFont, which shrinks
 * the font until the grid fits. The caret shows only while the port is open and the window is
 * active.
 */
#include "ui/terminal_view.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "ui/cp1250.h"

namespace kaskom {
namespace {

constexpr int kColumns = StatusScreen::kColumns;
constexpr int kRows = StatusScreen::kRows;

QSize CellOf(const QFont& font) {
    const QFontMetrics metrics(font);
    // The width of 'M' serves as every column's width; paintEvent places each character by this
    // width, not by its own advance.
    return QSize(metrics.horizontalAdvance(QLatin1Char('M')), metrics.height());
}

bool GridFits(const QSize& cell, const QSize& area) {
    return cell.width() * kColumns <= area.width() && cell.height() * kRows <= area.height();
}

QChar CellChar(char byte) {
    // The unsigned cast makes bytes above 0x7F give values 128 to 255 rather than negative ones.
    return QChar(static_cast<char16_t>(Cp1250ToUnicode(static_cast<unsigned char>(byte))));
}

}  // namespace

CellRange VisibleCells(const QRect& area, const QSize& cell) {
    CellRange range;
    // An empty area or cell leaves lastRow and lastColumn below the first ones, so the paint loops
    // run zero times, and no division by zero happens.
    if (area.isEmpty() || cell.isEmpty()) return range;
    range.firstRow = std::max(0, area.top() / cell.height());
    // QRect::bottom is top + height - 1, so an area from 0 to 39 with 20-pixel rows gives rows 0
    // to 1. Rows past the grid are clipped to 24.
    range.lastRow = std::min(kRows - 1, area.bottom() / cell.height());
    range.firstColumn = std::max(0, area.left() / cell.width());
    range.lastColumn = std::min(kColumns - 1, area.right() / cell.width());
    return range;
}

TerminalView::TerminalView(QtOutput& output, QWidget* parent) : QWidget(parent), output_(output) {
    baseFont_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    baseFont_.setStyleHint(QFont::TypeWriter);
    setFont(baseFont_);
    baseCell_ = CellOf(baseFont_);
    cell_ = baseCell_;
    // paintEvent fills its whole area itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // The first paint shows the current screen, and the first Refresh compares against it.
    shown_ = output_.Snapshot();
    // Queued connections make Refresh and UpdateCaret run in the view's thread, whatever thread
    // emits the signal.
    connect(&output_, &QtOutput::ScreenChanged, this, &TerminalView::Refresh, Qt::QueuedConnection);
    connect(&output_, &QtOutput::PortStateChanged, this, &TerminalView::UpdateCaret,
            Qt::QueuedConnection);
}

QSize TerminalView::sizeHint() const {
    return QSize(baseCell_.width() * kColumns, baseCell_.height() * kRows);
}

void TerminalView::resizeEvent(QResizeEvent* event) {
    FitFont(event->size());
    QWidget::resizeEvent(event);
}

void TerminalView::FitFont(const QSize& area) {
    QFont fitted = baseFont_;
    QSize cell = baseCell_;
    if (!GridFits(cell, area)) {
        // Pixel sizes downwards until the grid fits, from just above the size that scaling
        // the base font's cells would give (cells grow about linearly with the size).
        const int basePixels = QFontInfo(baseFont_).pixelSize();
        const double scale =
            std::min(static_cast<double>(area.width()) / (baseCell_.width() * kColumns),
                     static_cast<double>(area.height()) / (baseCell_.height() * kRows));
        // For a 16-pixel base font and a scale of 0.5, the start is min(15, 9) = 9. The -1 keeps
        // every size tried below the base size.
        const int start = std::min(basePixels - 1, static_cast<int>(basePixels * scale) + 1);
        for (int pixels = start; pixels > 0; --pixels) {
            QFont smaller = baseFont_;
            smaller.setPixelSize(pixels);
            const QSize smallerCell = CellOf(smaller);
            // A size whose rows would be under kSmallestCellHeight is never taken. The last size
            // taken may still not fit, and then only the upper left part of the grid shows.
            if (smallerCell.height() < kSmallestCellHeight) break;
            fitted = smaller;
            cell = smallerCell;
            if (GridFits(cell, area)) break;
        }
    }
    // A resize that changes neither the cell nor the font causes no setFont and no repaint.
    if (cell == cell_ && fitted == font()) return;
    setFont(fitted);
    cell_ = cell;
    update();
}

QRect TerminalView::CellRect(int row, int column, int count) const {
    return QRect(column * cell_.width(), row * cell_.height(), count * cell_.width(),
                 cell_.height());
}

void TerminalView::Refresh() {
    const ScreenSnapshot next = output_.Snapshot();
    QRegion changed;
    for (int r = 0; r < kRows; ++r) {
        int c = 0;
        while (c < kColumns) {
            if (next.cells[r][c] == shown_.cells[r][c]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < kColumns && next.cells[r][c] != shown_.cells[r][c]) ++c;
            changed += CellRect(r, first, c - first);
        }
    }
    if (next.column != shown_.column || next.row != shown_.row) {
        // The old cell is repainted too, which clears its caret shading.
        changed += CellRect(shown_.row, shown_.column);
        changed += CellRect(next.row, next.column);
    }
    // Set before update, because paintEvent reads shown_.
    shown_ = next;
    lastChange_ = changed;
    if (!changed.isEmpty()) update(changed);
}

void TerminalView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, palette().color(QPalette::Base));
    painter.setPen(Qt::black);
    const CellRange range = VisibleCells(area, cell_);
    const int ascent = fontMetrics().ascent();
    // Cell by cell, so that every character sits in its column whatever the font's advance.
    for (int r = range.firstRow; r <= range.lastRow; ++r) {
        for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
            const char byte = shown_.cells[r][c];
            if (byte == ' ') continue;
            // The y coordinate is the baseline: the row's top plus the ascent.
            painter.drawText(c * cell_.width(), r * cell_.height() + ascent, CellChar(byte));
        }
    }
    if (caretShown_) {
        const QRect caret = CellRect(shown_.row, shown_.column);
        // A translucent fill keeps the character under the caret readable.
        if (area.intersects(caret)) painter.fillRect(caret, QColor(0, 0, 0, 110));
    }
}

void TerminalView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) UpdateCaret();
    QWidget::changeEvent(event);
}

void TerminalView::UpdateCaret() {
    const bool show = output_.PortOpen() && isActiveWindow();
    // Only a change of state repaints, and only the caret's cell.
    if (show == caretShown_) return;
    caretShown_ = show;
    update(CellRect(shown_.row, shown_.column));
}

}  // namespace kaskom
