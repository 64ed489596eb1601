/*
 * Checks the clock at the right end of row 1, first as text made from a time and a date, then as
 * drawn on the screen. ShowClock takes its time from the test's face, so SetTime must come before
 * the call.
 */
#include <gtest/gtest.h>

#include "screens/Clock.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::TestProgram;

// Hour 0 stays 0 with am, 13 becomes 1 pm and 24 becomes 12 pm. The date loses its century, so 8
// characters and the 12 listed here fill columns 61 to 80.
TEST(Clock, TwelveHourText) {
  struct Case {
    const char* time;
    const char* shown;  // columns 69-80
  };
  const Case cases[] = {
      {"00:15:00", "  0:15:00 am"}, {"00:59:59", "  0:59:59 am"}, {"09:05:07", "  9:05:07 am"},
      {"10:00:00", " 10:00:00 am"}, {"11:59:59", " 11:59:59 am"}, {"12:00:00", " 12:00:00 pm"},
      {"12:30:45", " 12:30:45 pm"}, {"13:05:07", "  1:05:07 pm"}, {"23:59:59", " 11:59:59 pm"},
      {"24:00:00", " 12:00:00 pm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClockText(c.time, "06-14-1991"), std::string("06-14-91") + c.shown) << c.time;
  }
  EXPECT_EQ(ClockText("10:00:00", "01-02-2005").substr(0, 8), "01-02-05");
}

TEST(Clock, PutsBackTheCursorAndTheProgramsColours) {
  TestProgram p;
  p.face.SetTime({1991, 6, 14, 23, 59, 59, 0});
  p.program.foreColor = Colour::Red;
  p.program.backColor = Colour::LightGrey;
  p.console.SetColours(Colour::Blue, Colour::Black);  // colours in force that differ from the program's pair
  p.console.PositionCursor({.row = 9, .column = 17, .visible = false});
  ShowClock(p.program);
  EXPECT_EQ(p.Row(1, 61), "06-14-91 11:59:59 pm");
  for (int column = 61; column <= 80; ++column) {
    EXPECT_EQ(p.CellAt(1, column),
              (Cell{static_cast<uint8_t>(p.Row(1, column, 1)[0]), Colour::Black, Colour::LightGrey}));
  }
  EXPECT_EQ(p.Row(1, 1, 60), std::string(60, ' '));  // never touches columns 1-60
  EXPECT_EQ(p.cursor().row, 9);
  EXPECT_EQ(p.cursor().column, 17);
  // The cursor was hidden before the call and is visible after it, so a wait that wants it hidden
  // must hide it again.
  EXPECT_TRUE(p.cursor().visible);
  EXPECT_EQ(p.console.screen().fore(), Colour::Red);
  EXPECT_EQ(p.console.screen().back(), Colour::LightGrey);
}

TEST(Clock, LastHalfSecondOfTheDayShowsTwelvePm) {
  TestProgram p;
  // 600 milliseconds round 23:59:59 up to 24:00:00, which reads as 12 pm under the same date.
  p.face.SetTime({1991, 6, 14, 23, 59, 59, 600});
  ShowClock(p.program);
  EXPECT_EQ(p.Row(1, 61), "06-14-91 12:00:00 pm");
}

}  // namespace
}  // namespace norvella
