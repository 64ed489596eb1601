/*
 * Checks how a Screen keeps its cursor, colour pair and cells, with rows and columns counted from
 * 1. Each test drives a fresh Screen and reads the state back; a colour pair once set applies to
 * the writes and clears after it.
 */
#include <gtest/gtest.h>

#include "console/Screen.h"

namespace norvella {
namespace {

TEST(Screen, WritesFillCellsInTheCurrentPairAndNeverScroll) {
  Screen s;
  s.SetColours(Colour::Black, Colour::LightGrey);
  s.MoveCursor({.row = 25, .column = 1});
  s.Write(std::string(80, 'x'), false);
  EXPECT_EQ(s.cursor().row, 25);
  // 1 + 80 = 81: the cursor rests one past the last column instead of wrapping.
  EXPECT_EQ(s.cursor().column, 81);
  EXPECT_EQ(s.RowText(25), std::string(80, 'x'));
  EXPECT_EQ(s.RowText(24), std::string(80, ' '));  // nothing moved up
  EXPECT_EQ(s.At(25, 80), (Cell{'x', Colour::Black, Colour::LightGrey}));

  s.Write("more", true);  // past column 80: clipped; a line end on row 25 stays on row 25
  EXPECT_EQ(s.RowText(25), std::string(80, 'x'));
  EXPECT_EQ(s.cursor().row, 25);
  EXPECT_EQ(s.cursor().column, 1);
}

TEST(Screen, LineEndMovesToTheNextRowsFirstColumn) {
  Screen s;
  s.MoveCursor({.row = 8, .column = 35});
  s.Write("abc", true);
  EXPECT_EQ(s.cursor().row, 9);
  EXPECT_EQ(s.cursor().column, 1);
  // String offsets count from 0, so column 35 is offset 34.
  EXPECT_EQ(s.RowText(8).substr(34, 3), "abc");
}

TEST(Screen, ClearUsesTheCurrentPairAndHomesTheCursor) {
  Screen s;
  s.MoveCursor({.row = 10, .column = 10});
  s.SetColours(Colour::Blue, Colour::LightGrey);
  s.Clear();
  EXPECT_EQ(s.cursor().row, 1);
  EXPECT_EQ(s.cursor().column, 1);
  // Nothing was written to this far corner, so its colours must come from the clear.
  EXPECT_EQ(s.At(25, 80), (Cell{' ', Colour::Blue, Colour::LightGrey}));
}

TEST(Screen, CursorMoveChangesOnlyWhatItGives) {
  Screen s;
  s.MoveCursor({.row = 5, .column = 6, .visible = false, .firstScan = 1, .lastScan = 7});
  // The fields left out must keep 5, false, 1 and 7 from the call before.
  s.MoveCursor({.column = 20});
  EXPECT_EQ(s.cursor(), (Cursor{5, 20, false, 1, 7}));
  s.MoveCursor({.visible = true});
  EXPECT_EQ(s.cursor(), (Cursor{5, 20, true, 1, 7}));
}

}  // namespace
}  // namespace norvella
