// Every frame goes out in row order. The pen and the cursor are tracked as the bytes are
// built, so each sequence is chosen against what the terminal will be showing at that
// point; a state the painter cannot be sure of (after a write into the terminal's last
// column, where terminals differ) is marked unknown and set again in full.
#include "console/terminal/ScreenPainter.h"

#include <algorithm>
#include <vector>

#include "base/Cp437.h"

namespace norvella {

namespace {

// The DOS palette numbers red 4 and blue 1; ECMA-48 numbers them 1 and 4.
int AnsiColour(int dos) {
  return (dos & 2) | ((dos & 1) << 2) | ((dos & 4) >> 2);
}

std::string_view Glyph(uint8_t code) {
  return code == 0 ? std::string_view(" ") : Cp437ToUtf8(code);
}

std::string Csi(int n, char final) {
  return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + final;
}

std::string CursorPosition(int row, int column) {
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Greedy word wrap into lines of at most `width` characters; longer words are cut.
std::vector<std::string> WrapWords(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > static_cast<size_t>(width)) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  for (std::string& l : lines) l.resize(std::min(l.size(), static_cast<size_t>(std::max(width, 1))));
  return lines;
}

}  // namespace

ScreenPainter::ScreenPainter(TerminalCapabilities capabilities) : capabilities_(std::move(capabilities)) {}

std::string ScreenPainter::EnterBytes() {
  known_ = false;
  messageShown_ = false;
  cursorRow_ = cursorColumn_ = 0;
  penFore_ = penBack_ = -1;
  visible_ = shape_ = -1;
  return "\x1b[?1049h\x1b[?7l";
}

std::string ScreenPainter::LeaveBytes() const {
  return "\x1b[0m" + capabilities_.cursorStyleReset + "\x1b[?25h\x1b[?7h\x1b[?1049l";
}

std::string ScreenPainter::TooSmallMessage(int rows, int columns) {
  return "NORVELLA needs a terminal of at least 80 x 24 (this one is " + std::to_string(columns) + " x " +
         std::to_string(rows) + "). Please enlarge the window.";
}

std::string ScreenPainter::Paint(const Screen& screen, int rows, int columns) {
  std::string out;
  if (rows != rows_ || columns != columns_) {
    rows_ = rows;
    columns_ = columns;
    known_ = false;
    messageShown_ = false;
  }
  placement_ = ScreenPlacement(rows, columns);
  if (!placement_.Fits()) {
    if (!messageShown_) PaintMessage(rows, columns, out);
    return out;
  }
  messageShown_ = false;
  const bool all = !known_;
  if (all) {
    penFore_ = -1;  // a full SGR, so that no attribute of others survives
    SetPen(PaletteNumber(Colour::LightGrey), PaletteNumber(Colour::Black), out);
    out += "\x1b[2J";
  }
  // Hiding first keeps a cursor that is about to go from flickering across the drawing.
  if (!screen.cursor().visible) SetVisible(false, out);
  PaintCells(screen, all, out);
  PlaceCursor(screen, out);
  shown_ = screen;
  known_ = true;
  return out;
}

void ScreenPainter::PaintMessage(int rows, int columns, std::string& out) {
  penFore_ = -1;
  SetPen(PaletteNumber(Colour::LightGrey), PaletteNumber(Colour::Black), out);
  out += "\x1b[2J";
  SetVisible(false, out);
  const std::vector<std::string> lines = WrapWords(TooSmallMessage(rows, columns), columns);
  const int top = std::max(1, (rows - static_cast<int>(lines.size())) / 2 + 1);
  for (size_t i = 0; i < lines.size() && top + static_cast<int>(i) <= rows; ++i) {
    const int column = std::max(1, (columns - static_cast<int>(lines[i].size())) / 2 + 1);
    out += CursorPosition(top + static_cast<int>(i), column);
    out += lines[i];
  }
  cursorRow_ = cursorColumn_ = 0;
  known_ = false;
  messageShown_ = true;
}

void ScreenPainter::PaintCells(const Screen& screen, bool all, std::string& out) {
  for (int row = 1; row <= kScreenRows; ++row) {
    const int terminalRow = placement_.TerminalRow(row);
    if (terminalRow == 0) continue;
    // Most frames change a row or two (a tick, a typed character): the others are
    // passed over whole.
    if (!all && screen.SameRow(shown_, row)) continue;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      if (!all && cell == shown_.At(row, column)) continue;
      const int terminalColumn = placement_.TerminalColumn(column);
      MoveTo(terminalRow, terminalColumn, screen, out);
      SetPen(PaletteNumber(cell.fore), PaletteNumber(cell.back), out);
      out += Glyph(cell.code);
      if (terminalColumn >= columns_) {
        cursorRow_ = cursorColumn_ = 0;  // at the last column the cursor stays or waits to wrap
      } else {
        ++cursorColumn_;
      }
    }
  }
}

void ScreenPainter::PlaceCursor(const Screen& screen, std::string& out) {
  const Cursor& cursor = screen.cursor();
  const int shape = cursor.firstScan <= 5 ? 0 : 1;
  if (capabilities_.cursorStyle != CursorStyle::kNone && shape != shape_) {
    if (capabilities_.cursorStyle == CursorStyle::kDecscusr) {
      out += shape == 0 ? "\x1b[2 q" : "\x1b[4 q";  // steady: a blinking one would be the terminal's blink
    } else {
      out += shape == 0 ? "\x1b[?8c" : "\x1b[?2c";
    }
    shape_ = shape;
  }
  if (cursor.visible) {
    MoveTo(placement_.CursorRow(cursor.row),
           placement_.TerminalColumn(std::min(cursor.column, kScreenColumns)), screen, out);
    SetVisible(true, out);
  } else {
    SetVisible(false, out);
  }
}

// The shortest of: absolute position; forward, back, up or down by n; carriage return; BS;
// or writing again the cells up to the target, which the terminal already shows as in
// `screen`, when they are few, plain and in the pen's colours.
void ScreenPainter::MoveTo(int row, int column, const Screen& screen, std::string& out) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  const int gap = column - cursorColumn_;
  const int first = placement_.ModelColumn(cursorColumn_);  // model column of the first cell of the gap
  const int modelRow = placement_.ModelRow(row);
  if (cursorRow_ == row && gap >= 1 && gap <= 3 && first >= 1 && modelRow >= 1) {
    bool cheap = true;
    for (int k = first; k < first + gap && cheap; ++k) {
      const Cell& cell = screen.At(modelRow, k);
      cheap = PaletteNumber(cell.fore) == penFore_ && PaletteNumber(cell.back) == penBack_ &&
              cell.code >= 32 && cell.code < 127;
    }
    if (cheap) {
      for (int k = first; k < first + gap; ++k) out += static_cast<char>(screen.At(modelRow, k).code);
      cursorColumn_ = column;
      return;
    }
  }
  std::string best = CursorPosition(row, column);
  std::string relative;
  if (cursorRow_ == row && cursorColumn_ > 0) {
    if (column > cursorColumn_) {
      relative = Csi(column - cursorColumn_, 'C');
    } else if (column == 1) {
      relative = "\r";
    } else if (cursorColumn_ - column == 1) {
      relative = "\b";
    } else {
      relative = Csi(cursorColumn_ - column, 'D');
    }
  } else if (cursorColumn_ == column && cursorRow_ > 0) {
    relative = row < cursorRow_ ? Csi(cursorRow_ - row, 'A') : Csi(row - cursorRow_, 'B');
  }
  if (!relative.empty() && relative.size() < best.size()) best = relative;
  out += best;
  cursorRow_ = row;
  cursorColumn_ = column;
}

// Sends only the parts of the pen that change. `penFore_`/`penBack_` hold palette numbers.
void ScreenPainter::SetPen(int fore, int back, std::string& out) {
  if (capabilities_.noColour) return SetPenWithoutColour(fore, back, out);
  const bool sixteen = capabilities_.colours >= 16;
  const bool bold = !sixteen && (fore & 8) != 0;
  const int foreCode = AnsiColour(fore & 7) + ((fore & 8) && sixteen ? 90 : 30);
  const int backCode = AnsiColour(back & 7) + ((back & 8) && sixteen ? 100 : 40);
  std::string parts;
  auto add = [&parts](const std::string& part) { parts += (parts.empty() ? "" : ";") + part; };
  if (penFore_ < 0) {
    add("0");
    if (bold) add("1");
    add(std::to_string(foreCode));
    add(std::to_string(backCode));
  } else {
    const bool wasBold = !sixteen && (penFore_ & 8) != 0;
    const int wasFore = AnsiColour(penFore_ & 7) + ((penFore_ & 8) && sixteen ? 90 : 30);
    const int wasBack = AnsiColour(penBack_ & 7) + ((penBack_ & 8) && sixteen ? 100 : 40);
    if (bold != wasBold) add(bold ? "1" : "22");
    if (foreCode != wasFore) add(std::to_string(foreCode));
    if (backCode != wasBack) add(std::to_string(backCode));
  }
  penFore_ = fore;
  penBack_ = back;
  if (!parts.empty()) out += "\x1b[" + parts + "m";
}

// The light grey of the bars and the card, and the bright half but dark grey, are light
// backgrounds; the hot letters are red (4) on them.
void ScreenPainter::SetPenWithoutColour(int fore, int back, std::string& out) {
  auto reverse = [](int b) { return b == 7 || b > 8; };
  auto bold = [](int f) { return (f & 7) == 4; };
  std::string parts;
  auto add = [&parts](const char* part) {
    if (!parts.empty()) parts += ';';
    parts += part;
  };
  if (penFore_ < 0) {
    add("0");
    if (bold(fore)) add("1");
    if (reverse(back)) add("7");
  } else {
    if (bold(fore) != bold(penFore_)) add(bold(fore) ? "1" : "22");
    if (reverse(back) != reverse(penBack_)) add(reverse(back) ? "7" : "27");
  }
  penFore_ = fore;
  penBack_ = back;
  if (!parts.empty()) out += "\x1b[" + parts + "m";
}

void ScreenPainter::SetVisible(bool visible, std::string& out) {
  if (visible_ == static_cast<int>(visible)) return;
  out += visible ? "\x1b[?25h" : "\x1b[?25l";
  visible_ = visible;
}

}  // namespace norvella
