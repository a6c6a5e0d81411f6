// StatusScreen: the 80 x 25 character grid on which the system prints its status lines.
//
// Bytes written go to the cursor as on a simple terminal: BS moves left, BEL rings the bell
// callback, CR returns to column 0 (and feeds a line when New Line is on), LF moves down and
// scrolls at the bottom, any other byte is stored and advances the cursor, wrapping at the
// right edge when Autowrap is on. The window paints the grid; the headless output keeps one
// so that the same text produces the same screen everywhere. No lock: callers serialise.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace kaskom {

class StatusScreen {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;

    StatusScreen();

    /// Writes every byte of `text` through Put.
    void Write(std::string_view text);
    void Put(char byte);
    /// All cells to spaces, cursor home.
    void Clear();

    /// The row as 80 characters (trailing spaces included).
    std::string Row(int row) const;
    int CursorColumn() const { return column_; }
    int CursorRow() const { return row_; }

    bool NewLine = true;   ///< CR also feeds a line
    bool Autowrap = true;  ///< writing in column 79 moves to the next line
    /// Called for BEL (7); empty: the bell is silent.
    std::function<void()> bell;

  private:
    void CarriageReturn();
    void LineFeed();

    std::array<std::array<char, kColumns>, kRows> cells_;
    int column_ = 0;
    int row_ = 0;
};

}  // namespace kaskom
