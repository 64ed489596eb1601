/*
 * Draws a sixteen-line card inside the main screen's frame and checks the text, colours and cursor
 * it leaves. The fixture first runs the program to its main screen, since the frame must stand
 * before ShowCard fills it. Each test then picks a side through the program's state and draws it.
 */
#include <gtest/gtest.h>

#include "screens/CardDisplay.h"
#include "screens/MainScreen.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::TestProgram;

struct CardDisplay : ::testing::Test {
  CardDisplay() {
    EXPECT_TRUE(p.Run());  // the main screen with its frame
    p.program.backColor = Colour::LightGrey;
    for (int n = 1; n <= 16; ++n) p.program.currentCard.SetLine(n, "line " + std::to_string(n));
  }
  void Show(Side side) {
    p.program.currentSide = side;
    ShowCard(p.program);
  }
  TestProgram p;
};

// FRONT's eleven characters fill columns 35 to 45. BACK is one letter shorter and ends at 44, so
// the rule in column 45 is still FRONT's.
TEST_F(CardDisplay, FrontThenBackLeavesTheFrontHeadersLastRule) {
  Show(Side::Front);
  EXPECT_ROW(p, 8, 35, "─═≡FRONT≡═─");
  EXPECT_ROW(p, 9, 15, "│ line 1" + std::string(42, ' ') + " │");
  EXPECT_ROW(p, 16, 17, "line 8");
  Show(Side::Back);
  EXPECT_ROW(p, 8, 33, "  ─═≡BACK≡═──  ");
  EXPECT_ROW(p, 9, 17, "line 9 ");
  EXPECT_ROW(p, 16, 17, "line 16");
  Show(Side::Front);
  EXPECT_ROW(p, 8, 33, "  ─═≡FRONT≡═─  ");
}

TEST_F(CardDisplay, ColoursCursorAndEndState) {
  p.program.currentCard.SetLine(3, "");
  Show(Side::Front);
  for (int column = 35; column <= 45; ++column) EXPECT_EQ(p.CellAt(8, column).fore, Colour::Blue);
  for (int column = 17; column <= 64; ++column) {
    EXPECT_EQ(p.CellAt(11, column),
              (Cell{' ', Colour::Black, Colour::LightGrey}));  // a blank line is drawn, in black on grey
  }
  EXPECT_EQ(p.program.foreColor, Colour::Black);
  EXPECT_FALSE(p.cursor().visible);
  EXPECT_EQ(p.cursor().row, 17);
  EXPECT_EQ(p.cursor().column, 1);
}

TEST_F(CardDisplay, AnotherSideDrawsNothingButSetsTheColour) {
  // A copy, so that drawing cannot change what the rows are compared with.
  const Screen before = p.console.screen();
  Show(static_cast<Side>(3));  // neither side
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(p.Row(row), std::string(before.RowText(row)));
  EXPECT_EQ(p.program.foreColor, Colour::Blue);
  EXPECT_EQ(p.console.screen().fore(), Colour::Blue);
}

}  // namespace
}  // namespace norvella
