/*
 * Derives the offsets once from the terminal's size, then maps rows and columns both ways with
 * them, closing the gap where a row is left out.
 */
#include "console/terminal/ScreenPlacement.h"

#include "console/Screen.h"

namespace norvella {

ScreenPlacement::ScreenPlacement(int rows, int columns) {
  fits_ = rows >= kScreenRows - 1 && columns >= kScreenColumns;
  // The offsets stay 0, so the mappings still return numbers; Fits() must be asked first.
  if (!fits_) return;
  leavesOutRule_ = rows == kScreenRows - 1;
  // An odd spare row goes below: 30 rows give offset 2, leaving 3 underneath.
  rowOffset_ = leavesOutRule_ ? 0 : (rows - kScreenRows) / 2;
  columnOffset_ = (columns - kScreenColumns) / 2;
}

int ScreenPlacement::TerminalRow(int row) const {
  if (!leavesOutRule_) return row + rowOffset_;
  if (row == kLeftOutRow) return 0;
  return row < kLeftOutRow ? row : row - 1;
}

int ScreenPlacement::CursorRow(int row) const {
  return leavesOutRule_ && row == kLeftOutRow ? TerminalRow(row + 1) : TerminalRow(row);
}

int ScreenPlacement::ModelRow(int terminalRow) const {
  int row = terminalRow - rowOffset_;
  // Undoes TerminalRow's shift: terminal row 24 gives model row 25.
  if (leavesOutRule_ && row >= kLeftOutRow) ++row;
  return row >= 1 && row <= kScreenRows ? row : 0;
}

int ScreenPlacement::ModelColumn(int terminalColumn) const {
  const int column = terminalColumn - columnOffset_;
  return column >= 1 && column <= kScreenColumns ? column : 0;
}

}  // namespace norvella
