/*
 * Keeps an 80 x 25 character grid and a cursor; Write feeds each byte to Put, which treats BS,
 * BEL, CR and LF as controls and stores every other byte, with CarriageReturn and LineFeed moving
 * the cursor and scrolling the grid.
 */
#include "core/status_screen.h"

#include <algorithm>

namespace kaskom {

StatusScreen::StatusScreen() {
    Clear();
}

void StatusScreen::Clear() {
    for (auto& row : cells_) row.fill(' ');
    column_ = 0;
    row_ = 0;
}

void StatusScreen::Write(std::string_view text) {
    for (const char byte : text) Put(byte);
}

void StatusScreen::Put(char byte) {
    switch (byte) {
        case '\b':
            if (column_ > 0) --column_;
            return;
        case '\a':
            if (bell) bell();
            return;
        case '\r':
            CarriageReturn();
            return;
        case '\n':
            LineFeed();
            return;
        default:
            break;
    }
    // The byte is stored before the cursor moves, so with Autowrap off the cursor stays at column
    // 79 and each later byte overwrites that same cell.
    cells_[row_][column_] = byte;
    if (column_ < kColumns - 1) {
        ++column_;
    } else if (Autowrap) {
        column_ = 0;
        LineFeed();
    }
}

void StatusScreen::CarriageReturn() {
    column_ = 0;
    if (NewLine) LineFeed();
}

void StatusScreen::LineFeed() {
    if (++row_ < kRows) return;
    // Scrolls up one row: rows 1 to 24 move to 0 to 23 and the old top row, now last, is blanked.
    std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
    cells_.back().fill(' ');
    row_ = kRows - 1;
}

std::string StatusScreen::Row(int row) const {
    if (row < 0 || row >= kRows) return {};
    return std::string(cells_[row].begin(), cells_[row].end());
}

}  // namespace kaskom
