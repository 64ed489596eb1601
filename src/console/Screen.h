// The model of the 80 x 25 text screen: cells of a code page 437 code and a colour
// pair, the current colour pair and the cursor. Rows and columns are 1-based, row first.
// Writes clip at column 80 and a line end on row 25 stays on row 25: nothing scrolls.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/Colour.h"

namespace norvella {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

struct Cell {
  uint8_t code = ' ';
  Colour fore = Colour::LightGrey;
  Colour back = Colour::Black;
  bool operator==(const Cell&) const = default;
};
// Rows are compared as bytes, so a cell has no padding.
static_assert(sizeof(Cell) == 3);

struct Cursor {
  int row = 1;
  int column = 1;  // 81 after a write that filled column 80
  bool visible = true;
  int firstScan = 6;
  int lastScan = 7;
  bool operator==(const Cursor&) const = default;
};

// What a cursor move changes; what is left empty stays as it was.
struct CursorMove {
  std::optional<int> row = std::nullopt;
  std::optional<int> column = std::nullopt;
  std::optional<bool> visible = std::nullopt;
  std::optional<int> firstScan = std::nullopt;
  std::optional<int> lastScan = std::nullopt;
};

class Screen {
 public:
  Screen();

  void Clear();
  void SetColours(Colour fore, Colour back);
  void MoveCursor(const CursorMove& move);
  void Write(std::string_view text, bool lineEnd);

  const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }
  // Whether row `row` holds the same cells in both screens.
  bool SameRow(const Screen& other, int row) const {
    return std::memcmp(cells_[row - 1].data(), other.cells_[row - 1].data(), sizeof cells_[row - 1]) == 0;
  }
  const Cursor& cursor() const { return cursor_; }
  Colour fore() const { return fore_; }
  Colour back() const { return back_; }

  // The codes of one row as a text of 80 characters (for tests and messages).
  std::string RowText(int row) const;

  bool operator==(const Screen&) const = default;

 private:
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_;
  Cursor cursor_;
  Colour fore_ = Colour::LightGrey;
  Colour back_ = Colour::Black;
};

}  // namespace norvella
