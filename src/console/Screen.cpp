/*
 * Applies clears, colour changes, cursor moves and writes to a grid of cells in memory. The
 * current colours are stored with each cell as it is written or cleared, so SetColours leaves the
 * cells already there unchanged.
 */
#include "console/Screen.h"

#include <algorithm>

namespace norvella {

Screen::Screen() = default;

void Screen::Clear() {
  for (auto& row : cells_) row.fill(Cell{' ', fore_, back_});
  cursor_.row = 1;
  cursor_.column = 1;
}

void Screen::SetColours(Colour fore, Colour back) {
  fore_ = fore;
  back_ = back;
}

void Screen::MoveCursor(const CursorMove& move) {
  if (move.row) cursor_.row = std::clamp(*move.row, 1, kScreenRows);
  if (move.column) cursor_.column = std::clamp(*move.column, 1, kScreenColumns);
  if (move.visible) cursor_.visible = *move.visible;
  if (move.firstScan) cursor_.firstScan = std::clamp(*move.firstScan, 0, 7);
  if (move.lastScan) cursor_.lastScan = std::clamp(*move.lastScan, 0, 7);
}

void Screen::Write(std::string_view text, bool lineEnd) {
  for (char c : text) {
    // Writing "abc" from column 79 fills 79 and 80, leaves the column at 81 and drops the "c".
    if (cursor_.column > kScreenColumns) break;
    const int r = cursor_.row - 1;
    const int col = cursor_.column - 1;
    cells_[r][col] = Cell{static_cast<uint8_t>(c), fore_, back_};
    ++cursor_.column;
  }
  if (lineEnd) {
    cursor_.column = 1;
    if (cursor_.row < kScreenRows) ++cursor_.row;
  }
}

// The row must be 1 to 25.
std::string Screen::RowText(int row) const {
  std::string text(kScreenColumns, ' ');
  for (int column = 0; column < kScreenColumns; ++column) {
    text[column] = static_cast<char>(cells_[row - 1][column].code);
  }
  return text;
}

}  // namespace norvella
