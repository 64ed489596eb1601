/*
 * Checks the text, colours and final cursor that WriteStatusBar leaves on row 25, one fresh
 * TestProgram per case. Each case pairs a bar with the full 80-column row expected after it is
 * drawn over a row of x.
 */
#include <gtest/gtest.h>

#include <set>

#include "screens/StatusBar.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::ExpectColours;
using testing::TestProgram;

// Cuts text longer than width as well as filling shorter text, so the result is exactly width
// characters.
std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// Each bar over a row of x in white on black: the bar's cells in black on grey, its key
// letters red, and whatever lies past a narrow bar left as it was.
TEST(StatusBar, WritesTheKeysTheVersionAndTheRedLetters) {
  struct Case {
    StatusBar bar;
    std::string row;  // row 25 after
  };
  // Padding to 68 puts the version at column 69 when no versionColumn is given; the last bar asks
  // for 68, hence 67. Its D, at column 9, is not among the letters and must stay black.
  const Case cases[] = {
      {{.keys = "E)nter   S)earch   P)rint   Q)uit", .letters = {{1, "E"}, {10, "S"}, {20, "P"}, {29, "Q"}}},
       Padded(Padded("E)nter   S)earch   P)rint   Q)uit", 68) + "v1.0", 80)},
      {{.keys = "F1-Save   ESC-Abort", .letters = {{1, "F1"}, {11, "ESC"}}},
       Padded(Padded("F1-Save   ESC-Abort", 68) + "v1.0", 80)},
      {{.keys = "E)dit   D)elete   A)bort",
        .versionColumn = 68,
        .width = 79,
        .letters = {{1, "E"}, {19, "A"}}},
       Padded(Padded("E)dit   D)elete   A)bort", 67) + "v1.0", 79) + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bar.keys));
    TestProgram p;
    SetColours(p.program, Colour::White, Colour::Black);
    p.console.PositionCursor({.row = 25, .column = 1});
    p.console.WriteText(std::string(80, 'x'), false);
    SetColours(p.program, Colour::Black, Colour::LightGrey);
    // Starts visible in mid-row, so the last check can pass only if the call moves and hides it.
    p.console.PositionCursor({.row = 25, .column = 40, .visible = true});

    WriteStatusBar(p.program, c.bar);

    EXPECT_EQ(p.Row(25), c.row);
    std::set<int> red;
    for (const KeyLetter& key : c.bar.letters) {
      // A key may span several cells: ESC at 11 reddens columns 11 to 13.
      for (size_t k = 0; k < key.letter.size(); ++k) red.insert(key.column + static_cast<int>(k));
    }
    for (int column = 1; column <= c.bar.width; ++column) {
      ExpectColours(p, 25, column, column, red.count(column) ? Colour::Red : Colour::Black,
                    Colour::LightGrey);
    }
    if (c.bar.width < 80) ExpectColours(p, 25, c.bar.width + 1, 80, Colour::White, Colour::Black);
    EXPECT_EQ(p.program.foreColor, Colour::Red);
    EXPECT_EQ(p.program.backColor, Colour::LightGrey);
    EXPECT_EQ(p.console.screen().fore(), Colour::Red);
    EXPECT_EQ(p.cursor(), (Cursor{1, 1, false, 6, 7}));
  }
}

}  // namespace
}  // namespace norvella
