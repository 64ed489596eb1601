// Turns the screen model into the ECMA-48 bytes that bring a terminal from what it shows
// to the model. It remembers the cells it last sent, the pen (colours) and the terminal's
// real cursor (position, visibility, shape), so a frame carries only the changed cells and
// no move, colour or cursor sequence the terminal does not need. Terminal coordinates are
// 1-based; the 80 x 25 screen sits centred in a larger terminal, and a terminal of 24
// rows shows it without its lower rule (ScreenPlacement).
#pragma once

#include <string>

#include "console/Screen.h"
#include "console/terminal/ScreenPlacement.h"

namespace norvella {

// How the terminal is told the cursor's shape.
enum class CursorStyle {
  kNone,       // not at all
  kDecscusr,   // ESC [ n SP q
  kLinuxCons,  // ESC [ ? n c, the Linux console's own
};

// What the terminal's description says it can do.
struct TerminalCapabilities {
  int colours = 16;  // below 16, bright foregrounds are bold with 30-37
  CursorStyle cursorStyle = CursorStyle::kNone;
  std::string cursorStyleReset = "";  // gives the user's cursor shape back; empty when none is sent
  // No colours at all (NO_COLOR): the terminal's own colours, reverse video where the
  // screen has a light background, bold for red letters.
  bool noColour = false;
};

class ScreenPainter {
 public:
  explicit ScreenPainter(TerminalCapabilities capabilities);

  // Entering: the alternate screen and no autowrap, so column 80 of the last row never
  // scrolls. The next Paint repaints everything.
  std::string EnterBytes();

  // Leaving: the user's colours, cursor shape and visibility, autowrap and normal screen.
  std::string LeaveBytes() const;

  // The bytes that make a terminal of `rows` x `columns` show `screen`: the changed
  // cells; everything after a change of size or after Invalidate; on a terminal smaller
  // than 80 x 24, a message that asks for a larger one.
  std::string Paint(const Screen& screen, int rows, int columns);

  // The terminal's content is no longer known (it was resized, or drawn on by others).
  void Invalidate() { known_ = false; }

  // The text shown on a terminal too small for the screen.
  static std::string TooSmallMessage(int rows, int columns);

 private:
  void PaintMessage(int rows, int columns, std::string& out);
  void PaintCells(const Screen& screen, bool all, std::string& out);
  void PlaceCursor(const Screen& screen, std::string& out);
  void MoveTo(int row, int column, const Screen& screen, std::string& out);
  void SetPen(int fore, int back, std::string& out);
  void SetPenWithoutColour(int fore, int back, std::string& out);
  void SetVisible(bool visible, std::string& out);

  TerminalCapabilities capabilities_;
  bool known_ = false;  // the terminal shows `shown_` at the current size and offsets
  bool messageShown_ = false;
  Screen shown_;
  int rows_ = 0;
  int columns_ = 0;
  ScreenPlacement placement_{kScreenRows, kScreenColumns};
  // The terminal's real state; 0 or -1 where unknown.
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  int penFore_ = -1;
  int penBack_ = -1;
  int visible_ = -1;
  int shape_ = -1;  // 0 block, 1 underline
};

}  // namespace norvella
