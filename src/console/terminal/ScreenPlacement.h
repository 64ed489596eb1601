// Where the 80 x 25 screen lands on a terminal of a given size. A larger terminal shows
// it centred. A terminal of exactly 24 rows shows it without row 24, the rule under the
// record counter: rows 1-23 in place and row 25 on the terminal's last row. Smaller
// terminals cannot show it. Model and terminal rows and columns are 1-based.
#pragma once

namespace norvella {

class ScreenPlacement {
 public:
  ScreenPlacement(int rows, int columns);

  bool Fits() const { return fits_; }
  // The terminal row that shows model row `row`; 0 for the row left out.
  int TerminalRow(int row) const;
  // Where the cursor goes for a cursor on model row `row`: the row left out puts it
  // where the row below it is shown.
  int CursorRow(int row) const;
  // The model row a terminal row shows; 0 when it shows none.
  int ModelRow(int terminalRow) const;
  int TerminalColumn(int column) const { return column + columnOffset_; }
  int ModelColumn(int terminalColumn) const;

 private:
  bool fits_ = false;
  bool leavesOutRule_ = false;
  int rowOffset_ = 0;
  int columnOffset_ = 0;
};

// The model row that a 24-row terminal leaves out.
constexpr int kLeftOutRow = 24;

}  // namespace norvella
