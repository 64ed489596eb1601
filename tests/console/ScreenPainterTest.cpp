// The painter's bytes fed into a terminal emulator: after any mix of writes, cursor
// changes, clears and resizes, the emulator must show exactly the model (glyphs, colours,
// cursor), centred on a larger terminal and replaced by a request to enlarge on a smaller
// one. Exact byte strings pin the cheap paths: a typed character, moves, colour changes.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>

#include "VirtualTerminal.h"
#include "base/Cp437.h"
#include "console/terminal/ScreenPainter.h"

namespace norvella {
namespace {

// The third field is the sequence that puts the cursor's shape back. The leaving test looks for it
// in the painter's LeaveBytes.
const TerminalCapabilities kModern{256, CursorStyle::kDecscusr, "\x1b[2 q"};
const TerminalCapabilities kEightColours{8, CursorStyle::kNone, ""};
const TerminalCapabilities kLinuxConsole{8, CursorStyle::kLinuxCons, "\x1b[?0c"};

// Exchanges bits 0 and 2, because DOS numbers blue 1 and red 4 while ANSI numbers red 1 and blue
// 4. DOS brown, 6, becomes 2 + 0 + 1 = 3. Only the low three bits survive, so a caller that wants
// a bright colour adds 8 itself.
int AnsiColour(int dos) {
  return (dos & 2) | ((dos & 1) << 2) | ((dos & 4) >> 2);
}

// One model, one painter and one emulator wired together. The emulator gets the painter's
// EnterBytes on construction, so each test starts with the terminal already set up and the first
// Paint is still to come.
struct Rig {
  explicit Rig(const TerminalCapabilities& caps, int rows = 25, int columns = 80)
      : capabilities(caps), painter(caps), terminal(rows, columns) {
    terminal.Feed(painter.EnterBytes());
  }
  // Brings the emulator up to date with the model and hands back the same bytes, so a test can
  // check both the picture and its cost. Every byte the painter produces must reach the emulator,
  // since the painter sends only differences from what it believes is shown.
  std::string Paint() {
    std::string bytes = painter.Paint(screen, terminal.rows(), terminal.columns());
    terminal.Feed(bytes);
    return bytes;
  }
  // Changes the emulator alone. The painter learns of the new size from the arguments of the next
  // Paint.
  void Resize(int rows, int columns) { terminal.Resize(rows, columns); }

  TerminalCapabilities capabilities;
  ScreenPainter painter;
  VirtualTerminal terminal;
  Screen screen;
};

// Puts the model and the emulator side by side as text for a failure report. The model's rows are
// CP437 and are converted first.
std::string Frame(const Rig& rig) {
  std::ostringstream out;
  out << "model:\n";
  for (int row = 1; row <= kScreenRows; ++row)
    out << "|" << Cp437TextToUtf8(rig.screen.RowText(row)) << "|\n";
  out << "terminal " << rig.terminal.columns() << " x " << rig.terminal.rows() << ":\n";
  for (int row = 1; row <= rig.terminal.rows(); ++row) out << "|" << rig.terminal.RowText(row) << "|\n";
  return out.str();
}

// Words of the emulator's rows, joined by single spaces.
std::string ShownWords(const VirtualTerminal& terminal) {
  // The space added after each row keeps the last word of one row apart from the first of the
  // next. A message wrapped between words therefore reads the same at any width.
  std::istringstream in([&] {
    std::string all;
    for (int row = 1; row <= terminal.rows(); ++row) all += terminal.RowText(row) + " ";
    return all;
  }());
  std::string word, words;
  while (in >> word) words += (words.empty() ? "" : " ") + word;
  return words;
}

// Whether the emulator shows the rig's model as the painter must have drawn it.
::testing::AssertionResult ShowsModel(const Rig& rig) {
  // Compares every terminal cell, then the cursor, and collects the differences instead of
  // stopping at the first.
  const VirtualTerminal& t = rig.terminal;
  std::ostringstream faults;
  int count = 0;
  auto fault = [&](const std::string& text) {
    // All faults are counted but only the first six are written out, so a screen that is wrong
    // everywhere still gives a readable report.
    if (++count <= 6) faults << text << "\n";
  };
  // A terminal of 24 rows shows rows 1-23 in place and row 25 on its last row.
  const bool shortTerminal = t.rows() == kScreenRows - 1;
  // Either dimension alone is enough for the message: 25 x 79 is too narrow although it has all
  // the rows.
  if (t.rows() < kScreenRows - 1 || t.columns() < kScreenColumns) {
    const std::string message = ScreenPainter::TooSmallMessage(t.rows(), t.columns());
    const std::string shown = ShownWords(t);
    // A very small terminal shows as much of the message as fits.
    const bool roomy = t.rows() >= 10 && t.columns() >= 40;
    // With room, the words must equal the message exactly. Otherwise they must be a beginning of
    // it and not empty: find has to return 0, so text from the middle of the message is a fault.
    if (roomy ? shown != message : shown.empty() || message.find(shown) != 0)
      fault("message: \"" + shown + "\"");
    if (t.cursorVisible()) fault("the cursor is visible over the message");
  } else {
    // An odd spare row or column goes below or to the right: 26 rows give (26 - 25) / 2 = 0, and
    // 101 columns give 21 / 2 = 10. The row offset is not used on a terminal of 24 rows.
    const int rowOffset = (t.rows() - kScreenRows) / 2;
    const int columnOffset = (t.columns() - kScreenColumns) / 2;
    const bool sixteen = rig.capabilities.colours >= 16;
    for (int row = 1; row <= t.rows(); ++row) {
      for (int column = 1; column <= t.columns(); ++column) {
        const TerminalCell shown = t.At(row, column);
        // Goes from the terminal back to the model, so that the margins are visited too. On 24
        // rows, terminal row 24 stands for model row 25 and model row 24 is never compared.
        const int r = shortTerminal ? (row < 24 ? row : 25) : row - rowOffset;
        const int c = column - columnOffset;
        std::ostringstream where;
        where << "terminal " << row << "," << column << ": ";
        // In the margin only the character is checked, not its colours.
        if (r < 1 || r > kScreenRows || c < 1 || c > kScreenColumns) {
          if (shown.character != U' ') fault(where.str() + "outside the screen, not blank");
          continue;
        }
        const Cell& cell = rig.screen.At(r, c);
        // A cell holding code 0 is shown as a space.
        const char32_t glyph = cell.code == 0 ? U' ' : Cp437ToUnicode(cell.code);
        const int foreNumber = PaletteNumber(cell.fore);
        const int backNumber = PaletteNumber(cell.back);
        // From 16 colours up the bright bit adds 8: white, 15, is expected as 7 + 8 = 15. With
        // eight colours it is expected as 7 with bold, and a bright background loses its
        // brightness.
        const int fore = AnsiColour(foreNumber & 7) + (sixteen && (foreNumber & 8) ? 8 : 0);
        const int back = AnsiColour(backNumber & 7) + (sixteen && (backNumber & 8) ? 8 : 0);
        const bool bold = !sixteen && (foreNumber & 8);
        if (shown.character != glyph) {
          fault(where.str() + "U+" + std::to_string(shown.character) + " for code " +
                std::to_string(cell.code));
        }
        if (shown.fore != fore || shown.back != back || shown.bold != bold) {
          fault(where.str() + "colours " + std::to_string(shown.fore) + "/" + std::to_string(shown.back) +
                (shown.bold ? " bold" : "") + " for " + std::string(ColourName(cell.fore)) + " on " +
                std::string(ColourName(cell.back)));
        }
      }
    }
    const Cursor& cursor = rig.screen.cursor();
    if (t.cursorVisible() != cursor.visible) fault("cursor visibility");
    if (cursor.visible) {
      // On 24 rows the cursor on model row 24 or 25 stands on the last row, so it has a place even
      // on the row that is left out. A column beyond 80 is held at 80.
      const int row = shortTerminal ? std::min(cursor.row, 24) : cursor.row + rowOffset;
      const int column = std::min(cursor.column, kScreenColumns) + columnOffset;
      if (t.CursorRow() != row || t.CursorColumn() != column) {
        fault("cursor at " + std::to_string(t.CursorRow()) + "," + std::to_string(t.CursorColumn()) +
              ", not " + std::to_string(row) + "," + std::to_string(column));
      }
    }
    // The shape is compared even while the cursor is hidden. A first scan line of 5 or less means
    // a block, 6 or more an underline, and a DECSCUSR cursor must also be steady.
    const bool block = cursor.firstScan <= 5;
    if (rig.capabilities.cursorStyle == CursorStyle::kDecscusr &&
        (t.cursorBlock() != block || t.cursorUnderline() == block || t.cursorBlinking())) {
      fault("cursor shape");
    }
    // The emulator keeps the number from the console's own cursor sequence: 8 for the block, 2 for
    // the underline.
    if (rig.capabilities.cursorStyle == CursorStyle::kLinuxCons && t.linuxCursor() != (block ? 8 : 2)) {
      fault("Linux console cursor " + std::to_string(t.linuxCursor()));
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " faults:\n" << faults.str() << Frame(rig);
}

// A plausible card screen: bars, a frame, a field with text, the cursor in the field.
void DrawCardScreen(Screen& screen) {
  // Later tests rely on the state this leaves behind: black on light grey as the current colours,
  // and a visible underline cursor at 9,30 inside the field.
  screen.SetColours(Colour::LightGrey, Colour::Black);
  screen.Clear();
  screen.SetColours(Colour::Black, Colour::LightGrey);
  screen.MoveCursor({.row = 1, .column = 1});
  screen.Write(std::string(80, ' '), false);
  screen.MoveCursor({.row = 1, .column = 35});
  screen.Write("NORVELLA", false);
  screen.SetColours(Colour::White, Colour::Black);
  screen.MoveCursor({.row = 7, .column = 13});
  // A corner at column 13, 54 bars and a corner at column 68, which is where the right-hand side
  // is drawn below.
  screen.Write("\xc9" + std::string(54, '\xcd') + "\xbb", false);
  for (int row = 8; row <= 16; ++row) {
    screen.MoveCursor({.row = row, .column = 13});
    screen.Write("\xba", false);
    screen.MoveCursor({.row = row, .column = 68});
    screen.Write("\xba", false);
  }
  screen.SetColours(Colour::Black, Colour::LightGrey);
  screen.MoveCursor({.row = 9, .column = 17});
  // The text is 37 characters and the padding 11, so the field covers columns 17 to 64. The insert
  // test counts on 64 as its last column.
  screen.Write("Jerome Vantongerloo, 14 rue des Lilas" + std::string(11, ' '), false);
  screen.SetColours(Colour::Red, Colour::LightGrey);
  screen.MoveCursor({.row = 25, .column = 1});
  screen.Write("F1-Save   ESC-Abort", false);
  screen.SetColours(Colour::Black, Colour::LightGrey);
  screen.MoveCursor({.row = 9, .column = 30, .visible = true, .firstScan = 6, .lastScan = 7});
}

TEST(ScreenPainter, RandomChangesAlwaysShowTheModel) {
  struct Size {
    int rows, columns;
  };
  // 25 x 80 stands here twice and so is drawn twice as often. 25 x 79 and 3 x 20 are the sizes
  // that bring up the message.
  const Size sizes[] = {{25, 80}, {24, 80}, {31, 100}, {25, 79}, {26, 81}, {25, 80}, {50, 132}, {3, 20}};
  for (const TerminalCapabilities& caps : {kModern, kEightColours, kLinuxConsole}) {
    // The seed is set anew for each kind of terminal, so all of them go through the same changes,
    // and a failing step number can be reached again by a second run.
    std::mt19937 random(1991);
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Rig rig(caps);
    int checks = 0;
    int smallChecks = 0;
    for (int step = 0; step < 1500; ++step) {
      const int op = below(100);
      // Of 100 draws, 45 write, 25 move the cursor, 4 clear and 5 resize. The remaining 21 change
      // nothing and only paint.
      if (op < 45) {
        // Three backgrounds in four are black or light grey, 0 or 7. Neighbouring writes then
        // often share a background, which gives the painter colour changes to leave out.
        rig.screen.SetColours(ColourOf(below(16)), ColourOf(below(4) == 0 ? below(16) : below(2) * 7));
        rig.screen.MoveCursor({.row = 1 + below(25), .column = 1 + below(80)});
        std::string text;
        // A run of 1 to 30 codes may start as far right as column 80 or on row 25, so the edges
        // are reached. The extra spaces make cells that differ only in their colours.
        for (int n = 1 + below(30); n > 0; --n) text += static_cast<char>(below(4) == 0 ? 32 : below(256));
        rig.screen.Write(text, below(4) == 0);
      } else if (op < 70) {
        // Fields that are not set leave that part of the cursor as it was, so moves, visibility
        // and shape change in every combination.
        CursorMove move;
        if (below(2)) move.row = 1 + below(25);
        if (below(2)) move.column = 1 + below(80);
        if (below(2)) move.visible = below(3) != 0;
        // Values from 1 to 6 fall on both sides of the limit between block and underline.
        if (below(3) == 0) move.firstScan = below(2) ? 6 : 1 + below(6);
        rig.screen.MoveCursor(move);
      } else if (op < 74) {
        rig.screen.SetColours(ColourOf(below(16)), ColourOf(below(2) * 7));
        rig.screen.Clear();
      } else if (op < 79) {
        const Size size = sizes[below(std::size(sizes))];
        rig.Resize(size.rows, size.columns);
        rig.painter.Invalidate();
      }
      // A resize is always painted at once. Other changes are painted one time in three, so
      // several of them pile up and the painter has to deal with their sum.
      if (op >= 74 || below(3) == 0) {
        rig.Paint();
        ASSERT_TRUE(ShowsModel(rig)) << "step " << step;
        ++checks;
        // Counts every terminal below 25 x 80, the one of 24 rows included.
        if (rig.terminal.rows() < kScreenRows || rig.terminal.columns() < kScreenColumns) ++smallChecks;
      }
    }
    // These two limits make sure that the random draws really visited both groups of sizes;
    // without them the loop could pass having checked little.
    EXPECT_GT(smallChecks, 10);
    EXPECT_GT(checks - smallChecks, 300);
  }
}

TEST(ScreenPainter, EveryCodeShowsItsGlyph) {
  Rig rig(kModern);
  for (int code = 0; code < 256; ++code) {
    // Sixty-four codes to a row, so 256 codes fill rows 1 to 4. Code 176 lands on row 1 + 2 = 3,
    // column 1 + 48 = 49.
    rig.screen.MoveCursor({.row = 1 + code / 64, .column = 1 + code % 64});
    rig.screen.Write(std::string(1, static_cast<char>(code)), false);
  }
  rig.Paint();
  EXPECT_TRUE(ShowsModel(rig));
  EXPECT_EQ(rig.terminal.At(1, 1).character, U' ');
  EXPECT_EQ(rig.terminal.At(1, 2).character, U'☺');
  EXPECT_EQ(rig.terminal.At(3, 1 + 176 % 64).character, U'░');
}

TEST(ScreenPainter, TheLastCellOfTheLastRowScrollsNothing) {
  Rig rig(kModern);
  for (int row = 1; row <= kScreenRows; ++row) {
    rig.screen.MoveCursor({.row = row, .column = 1});
    // Rows hold the letters A to Y. Had the terminal scrolled by one line, row 1 would show B,
    // which the last check would catch.
    rig.screen.Write(std::string(80, static_cast<char>('A' + row - 1)), false);
  }
  rig.Paint();
  // The second paint rewrites only the bottom row, so a scroll it caused would not be covered up
  // by repainting the rows above.
  rig.screen.MoveCursor({.row = 25, .column = 1});
  rig.screen.Write(std::string(80, '#'), false);
  rig.Paint();
  EXPECT_TRUE(ShowsModel(rig));
  EXPECT_EQ(rig.terminal.RowText(1), std::string(80, 'A'));
}

TEST(ScreenPainter, TypingACharacterInAFieldCostsAByteOrTwo) {
  Rig rig(kModern);
  DrawCardScreen(rig.screen);
  rig.Paint();
  const std::string typed = "Sunflower Street 12";
  size_t total = 0;
  size_t most = 0;
  for (char c : typed) {
    rig.screen.Write(std::string(1, c), false);  // overwrite: one cell, the cursor one right
    const std::string bytes = rig.Paint();
    total += bytes.size();
    most = std::max(most, bytes.size());
    // A single character may cost more than the average allows, because the first one can need a
    // move and a change of colours before it.
    EXPECT_LE(bytes.size(), 16u) << c;
  }
  EXPECT_TRUE(ShowsModel(rig));
  const double perCharacter = static_cast<double>(total) / static_cast<double>(typed.size());
  RecordProperty("bytesPerTypedCharacter", std::to_string(perCharacter));
  std::cout << "bytes per typed character (overwrite): " << perCharacter << ", at most " << most << "\n";
  // For 19 characters this allows 38 bytes in all, so moves and colours together may take no more
  // than 19.
  EXPECT_LE(perCharacter, 2.0);

  // Insert: the rest of the field moves one right, the cursor stays after the new character.
  total = 0;
  for (int n = 0; n < 10; ++n) {
    // Typing began at column 30 and wrote 19 characters, so the first insert is at column 49 and
    // the tenth at 58.
    const int column = rig.screen.cursor().column;
    // Takes the columns from the cursor to 63, leaving out the last one. At column 49 that is 15
    // characters, and with the new one in front they fill 49 to 64 exactly. The copy is made
    // before the write changes the row.
    std::string tail(
        rig.screen.RowText(9).substr(static_cast<size_t>(column - 1), static_cast<size_t>(64 - column)));
    rig.screen.Write("x" + tail, false);
    // The write leaves the cursor behind the tail, so it is set back to just after the new
    // character.
    rig.screen.MoveCursor({.column = column + 1});
    const std::string bytes = rig.Paint();
    total += bytes.size();
    // The allowance is one byte for each shifted cell plus 16 for the moves: at column 49, 15 + 16
    // = 31.
    EXPECT_LE(bytes.size(), static_cast<size_t>(64 - column) + 16) << "insert at column " << column;
  }
  EXPECT_TRUE(ShowsModel(rig));
  std::cout << "bytes per inserted character (rest of the field shifted): " << total / 10.0 << "\n";
}

TEST(ScreenPainter, MovesTakeTheShortestSequence) {
  // Every move starts at 10,41. Three blanks cost 3 bytes against 4 for a forward move; at four
  // blanks both cost 4 and the move is expected. Row 3, column 7 takes 6 bytes as an absolute
  // position, fewer than going up 7 and back 34.
  const struct {
    int row, column;
    const char* bytes;
  } cases[] = {
      {10, 41, "Z"},         // where the cursor stands
      {10, 42, " Z"},        // a gap of one plain cell is written again
      {10, 44, "   Z"},      // and of three
      {10, 45, "\x1b[4CZ"},  // four is a forward move
      {10, 60, "\x1b[19CZ"}, {10, 40, "\bZ"},      {10, 30, "\x1b[11DZ"},
      {10, 1, "\rZ"},        {13, 41, "\x1b[3BZ"}, {8, 41, "\x1b[2AZ"},
      {3, 7, "\x1b[3;7HZ"},  {1, 1, "\x1b[HZ"},    {20, 1, "\x1b[20HZ"},
  };
  for (const auto& c : cases) {
    // A new rig for each case, so that the move before it cannot change where the cursor stands.
    Rig rig(kModern);
    // With the cursor hidden, the expected bytes hold only the move and the character.
    rig.screen.MoveCursor({.visible = false});
    rig.Paint();
    rig.screen.MoveCursor({.row = 10, .column = 40});
    rig.screen.Write("Y", false);
    rig.Paint();  // the terminal's cursor now stands at 10,41
    rig.screen.MoveCursor({.row = c.row, .column = c.column});
    rig.screen.Write("Z", false);
    EXPECT_EQ(rig.Paint(), c.bytes) << c.row << "," << c.column;
    EXPECT_TRUE(ShowsModel(rig));
  }
}

TEST(ScreenPainter, ColoursGoOutOnlyWhenTheyChange) {
  // Only the part that differs from light grey on black is expected. White on blue is 97;44 with
  // bright colours. With eight colours it is 1;44, because white and light grey share number 7 and
  // only bold has to be added.
  const struct {
    const TerminalCapabilities* caps;
    Colour fore, back;
    const char* pen;  // the SGR before the first character
  } cases[] = {
      {&kModern, Colour::White, Colour::Blue, "\x1b[97;44m"},
      {&kModern, Colour::Red, Colour::LightGrey, "\x1b[31;47m"},
      {&kModern, Colour::Blue, Colour::Black, "\x1b[34m"},
      {&kModern, Colour::LightGrey, Colour::Black, ""},
      {&kModern, Colour::Yellow, Colour::DarkGrey, "\x1b[93;100m"},
      {&kEightColours, Colour::White, Colour::Blue, "\x1b[1;44m"},
      {&kEightColours, Colour::LightBlue, Colour::Black, "\x1b[1;34m"},
      {&kEightColours, Colour::Brown, Colour::Black, "\x1b[33m"},
  };
  for (const auto& c : cases) {
    Rig rig(*c.caps);
    rig.screen.MoveCursor({.visible = false});
    rig.Paint();  // all grey on black
    rig.screen.SetColours(c.fore, c.back);
    rig.screen.MoveCursor({.row = 1, .column = 1});
    rig.screen.Write("ab", false);
    // The move comes first, then the colours once for both characters.
    EXPECT_EQ(rig.Paint(), std::string("\x1b[H") + c.pen + "ab") << c.fore << " on " << c.back;
    rig.screen.MoveCursor({.row = 1, .column = 3});
    rig.screen.Write("c", false);
    // The cursor already stands at column 3 and the colours are still set, so the character goes
    // out alone.
    EXPECT_EQ(rig.Paint(), "c");
    EXPECT_TRUE(ShowsModel(rig));
  }
  // Back from bright to plain on an eight-colour terminal takes the bold away.
  Rig rig(kEightColours);
  rig.screen.MoveCursor({.visible = false});
  rig.screen.SetColours(Colour::White, Colour::Black);
  rig.screen.Write("A", false);
  rig.screen.SetColours(Colour::LightGrey, Colour::Black);
  rig.screen.Write("B", false);
  rig.Paint();
  EXPECT_TRUE(ShowsModel(rig));
  // Both letters have foreground number 7 here and differ only in bold. A painter that compared
  // the numbers alone would leave the B bold.
  EXPECT_FALSE(rig.terminal.At(1, 2).bold);
}

TEST(ScreenPainter, CursorShapeFollowsTheScanLines) {
  // Null marks a terminal whose cursor shape cannot be set. There a change of shape must send
  // nothing at all.
  const struct {
    const TerminalCapabilities* caps;
    const char* underline;
    const char* block;
  } cases[] = {
      {&kModern, "\x1b[4 q", "\x1b[2 q"},
      {&kLinuxConsole, "\x1b[?2c", "\x1b[?8c"},
      {&kEightColours, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    Rig rig(*c.caps);
    rig.screen.MoveCursor({.row = 5, .column = 5, .visible = true, .firstScan = 6, .lastScan = 7});
    std::string first = rig.Paint();
    EXPECT_TRUE(ShowsModel(rig));
    rig.screen.MoveCursor({.firstScan = 1});
    const std::string block = rig.Paint();
    EXPECT_TRUE(ShowsModel(rig));
    rig.screen.MoveCursor({.row = 6});
    const std::string moved = rig.Paint();
    if (c.underline) {
      // The first paint also carries the whole screen, so the shape is searched for in it. The
      // second paint changes nothing but the shape and is compared whole.
      EXPECT_NE(first.find(c.underline), std::string::npos);
      EXPECT_EQ(block, c.block);
    } else {
      EXPECT_EQ(block, "");
      EXPECT_EQ(first.find(" q"), std::string::npos);
    }
    // One row down in the same column is a move without a count, since 1 is the default.
    EXPECT_EQ(moved, "\x1b[B");  // the shape is not sent again
  }
}

TEST(ScreenPainter, CursorVisibilityIsSentWhenItChanges) {
  Rig rig(kModern);
  rig.screen.MoveCursor({.row = 3, .column = 3, .visible = true});
  rig.Paint();
  rig.screen.MoveCursor({.visible = false});
  EXPECT_EQ(rig.Paint(), "\x1b[?25l");
  // Painting an unchanged model sends nothing.
  EXPECT_EQ(rig.Paint(), "");
  rig.screen.MoveCursor({.visible = true});
  // No position is sent with it, because the terminal's cursor stayed at 3,3 while it was hidden.
  EXPECT_EQ(rig.Paint(), "\x1b[?25h");
  EXPECT_TRUE(ShowsModel(rig));
}

TEST(ScreenPainter, LargerTerminalShowsTheScreenCentred) {
  Rig rig(kModern);
  DrawCardScreen(rig.screen);
  rig.Paint();
  rig.Resize(31, 101);
  // Fed to the emulator directly, so the painter does not know of it. Row 1 lies in the margin
  // above the centred screen and must come out blank, which takes a full repaint after the change
  // of size.
  rig.terminal.Feed("\x1b[H" + std::string(101, '#'));  // the terminal's own debris
  rig.Paint();
  EXPECT_TRUE(ShowsModel(rig));
  // The offsets are (31 - 25) / 2 = 3 rows and (101 - 80) / 2 = 10 columns, so model cell 1,1 is
  // shown at 4,11, the frame's corner from 7,13 at 10,23 and the cursor from 9,30 at 12,40.
  EXPECT_EQ(rig.terminal.At(4, 11).character, U' ');
  EXPECT_EQ(rig.terminal.At(4 + 6, 11 + 12).character, U'╔');
  EXPECT_EQ(rig.terminal.CursorRow(), 3 + 9);
  EXPECT_EQ(rig.terminal.CursorColumn(), 10 + 30);
}

TEST(ScreenPainter, SmallerTerminalShowsWhatItNeedsUntilItIsLargeEnough) {
  Rig rig(kModern);
  DrawCardScreen(rig.screen);
  rig.Paint();
  rig.Resize(23, 80);
  rig.Paint();
  EXPECT_EQ(
      ShownWords(rig.terminal),
      "NORVELLA needs a terminal of at least 80 x 24 (this one is 80 x 23). Please enlarge the window.");
  EXPECT_FALSE(rig.terminal.cursorVisible());
  rig.screen.MoveCursor({.row = 9, .column = 17});
  rig.screen.Write("Changed while small", false);
  // The model goes on changing behind the message. The change must appear once the terminal has
  // grown, which the next check proves.
  EXPECT_EQ(rig.Paint(), "");  // nothing to see until it grows
  rig.Resize(25, 80);
  rig.Paint();
  EXPECT_TRUE(ShowsModel(rig));
  rig.Resize(25, 60);
  rig.Paint();
  EXPECT_TRUE(ShowsModel(rig));
  // The message gives columns before rows, the reverse of the order Resize takes them in.
  EXPECT_NE(ShownWords(rig.terminal).find("(this one is 60 x 25)"), std::string::npos);
}

// Without colours (NO_COLOR): the terminal's own colours everywhere, reverse video on
// the light backgrounds, bold for the red letters, and not one SGR colour parameter.
TEST(ScreenPainter, WithoutColourOnlyReverseAndBold) {
  // noColour has to win over the 256 colours given beside it. ShowsModel expects palette numbers
  // in the cells, so this test makes its own comparison at the end.
  Rig rig(TerminalCapabilities{.colours = 256, .noColour = true});
  DrawCardScreen(rig.screen);
  rig.screen.SetColours(Colour::Red, Colour::LightGrey);
  rig.screen.MoveCursor({.row = 25, .column = 1});
  rig.screen.Write("E", false);
  std::string bytes = rig.Paint();
  // Then every pair the program uses, one after another.
  for (const auto& [fore, back] : {std::pair{Colour::Black, Colour::LightGrey},
                                   {Colour::Blue, Colour::LightGrey},
                                   {Colour::Red, Colour::LightGrey},
                                   {Colour::White, Colour::Black},
                                   {Colour::LightGrey, Colour::Black},
                                   {Colour::Black, Colour::LightGrey},
                                   {Colour::Red, Colour::LightGrey},
                                   {Colour::Blue, Colour::LightGrey},
                                   // the text a search found, in normal video inside the card's reverse
                                   {Colour::Black, Colour::Cyan}}) {
    rig.screen.SetColours(fore, back);
    // Pairs with the same sum share a cell. Black on light grey and light grey on black both give
    // 7 and land on column 8, so that cell goes from reverse to normal and back again.
    rig.screen.MoveCursor({.row = 20, .column = 1 + PaletteNumber(fore) + PaletteNumber(back)});
    rig.screen.Write("x", false);
    bytes += rig.Paint();
  }
  // Goes through every escape sequence sent. One whose digits and semicolons do not end in m is no
  // SGR and is passed over, as with the cursor sequences that have a question mark or a space.
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    const size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    std::istringstream parameters(bytes.substr(at + 2, end - at - 2));
    for (std::string p; std::getline(parameters, p, ';');) {
      // Allowed are reset, bold on and off, and reverse on and off.
      EXPECT_TRUE(p == "" || p == "0" || p == "1" || p == "22" || p == "7" || p == "27") << "SGR " << p;
    }
  }
  const VirtualTerminal& t = rig.terminal;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = rig.screen.At(row, column);
      const TerminalCell shown = t.At(row, column);
      const std::string where = std::to_string(row) + "," + std::to_string(column);
      // In the emulator -1 stands for the terminal's own colour, one that no SGR has set.
      EXPECT_EQ(shown.fore, -1) << where;
      EXPECT_EQ(shown.back, -1) << where;
      // Light grey is the only background shown in reverse, so the cyan of found text stays
      // normal. Likewise only red is bold, and white is not.
      EXPECT_EQ(shown.reverse, cell.back == Colour::LightGrey) << where;
      EXPECT_EQ(shown.bold, cell.fore == Colour::Red) << where;
      EXPECT_EQ(shown.character, cell.code == 0 ? U' ' : Cp437ToUnicode(cell.code)) << where;
    }
  }
  EXPECT_TRUE(t.At(1, 35).reverse);                      // the title bar
  EXPECT_TRUE(t.At(25, 1).bold && t.At(25, 1).reverse);  // a hot letter on the bar
}

// A terminal of 24 rows: the screen without its lower rule, the bar on the last row, and
// the move between 24 and 25 or more rows in both directions repainted whole.
TEST(ScreenPainter, TwentyFourRowsLeaveOutTheRuleUnderTheCounter) {
  // At this size model row 24 has no place on the terminal, and model row 25 takes the last row.
  Rig rig(kModern, 24, 80);
  DrawCardScreen(rig.screen);
  rig.screen.SetColours(Colour::White, Colour::Black);
  rig.screen.MoveCursor({.row = 24, .column = 1});
  rig.screen.Write(std::string(80, '\xc4'), false);
  rig.screen.SetColours(Colour::Blue, Colour::LightGrey);
  rig.screen.MoveCursor({.row = 23, .column = 77});
  rig.screen.Write("***7", false);
  // The cursor goes back to the field, so the check further down can expect no bytes at all when
  // only the hidden row changes.
  rig.screen.MoveCursor({.row = 9, .column = 30});
  rig.Paint();
  ASSERT_TRUE(ShowsModel(rig));
  EXPECT_EQ(rig.terminal.RowText(23).substr(76), "***7");
  EXPECT_EQ(rig.terminal.RowText(24).substr(0, 19), "F1-Save   ESC-Abort");
  // Red is 4 in the DOS order and 1 in the ANSI order.
  EXPECT_EQ(rig.terminal.At(24, 1).fore, AnsiColour(4));
  EXPECT_EQ(rig.terminal.CursorRow(), 9);

  // Writing on the left-out row sends nothing; the bar changes on the last row.
  rig.screen.SetColours(Colour::White, Colour::Black);
  rig.screen.MoveCursor({.row = 24, .column = 1});
  rig.screen.Write("changed", false);
  rig.screen.MoveCursor({.row = 9, .column = 30});
  EXPECT_EQ(rig.Paint(), "");
  rig.screen.SetColours(Colour::Black, Colour::LightGrey);
  rig.screen.MoveCursor({.row = 25, .column = 1});
  rig.screen.Write("K)eep", false);
  rig.screen.MoveCursor({.row = 25, .column = 3, .visible = true});
  rig.Paint();
  EXPECT_TRUE(ShowsModel(rig));
  EXPECT_EQ(rig.terminal.CursorRow(), 24);

  // Passes between 24 rows and more in both directions, and also into the message at 23 rows and
  // out of it again.
  for (const int rows : {25, 24, 30, 24, 23, 24}) {
    rig.Resize(rows, 80);
    rig.Paint();
    EXPECT_TRUE(ShowsModel(rig)) << rows << " rows";
  }
  EXPECT_EQ(rig.terminal.RowText(24).substr(0, 5), "K)eep");
}

TEST(ScreenPlacement, ModelRowsOnTheTerminal) {
  // A terminalRow of 0 means that the model's row is not shown. The cursor still gets a row in
  // that case: on 24 rows, model row 24 gives terminal row 0 but cursor row 24.
  struct Case {
    int rows, columns;
    bool fits;
    int row, terminalRow, cursorRow, column, terminalColumn;
  };
  const Case cases[] = {
      {25, 80, true, 1, 1, 1, 1, 1},      {25, 80, true, 24, 24, 24, 80, 80},
      {25, 80, true, 25, 25, 25, 1, 1},   {24, 80, true, 1, 1, 1, 1, 1},
      {24, 80, true, 23, 23, 23, 80, 80}, {24, 80, true, 24, 0, 24, 1, 1},  // the rule is left out
      {24, 80, true, 25, 24, 24, 1, 1},   {24, 100, true, 25, 24, 24, 1, 11},
      {31, 100, true, 1, 4, 4, 1, 11},    {31, 100, true, 24, 27, 27, 80, 90},
      {26, 81, true, 25, 25, 25, 80, 80}, {23, 80, false, 0, 0, 0, 0, 0},
      {24, 79, false, 0, 0, 0, 0, 0},     {25, 79, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ScreenPlacement placement(c.rows, c.columns);
    const std::string where =
        std::to_string(c.columns) + " x " + std::to_string(c.rows) + ", row " + std::to_string(c.row);
    EXPECT_EQ(placement.Fits(), c.fits) << where;
    // Where the screen does not fit, only Fits is asked, and the zeros in the table are not
    // compared.
    if (!c.fits) continue;
    EXPECT_EQ(placement.TerminalRow(c.row), c.terminalRow) << where;
    EXPECT_EQ(placement.CursorRow(c.row), c.cursorRow) << where;
    // Going back from the terminal to the model is possible only for a row that is shown.
    if (c.terminalRow != 0) {
      EXPECT_EQ(placement.ModelRow(c.terminalRow), c.row) << where;
    }
    EXPECT_EQ(placement.TerminalColumn(c.column), c.terminalColumn) << where;
    EXPECT_EQ(placement.ModelColumn(c.terminalColumn), c.column) << where;
  }
  EXPECT_EQ(ScreenPlacement(31, 100).ModelRow(3), 0);  // above the centred screen
  // A terminal of 24 rows has no row 25, so no model row belongs to it.
  EXPECT_EQ(ScreenPlacement(24, 80).ModelRow(25), 0);
}

TEST(ScreenPainter, LeavingGivesTheUserTheirScreenBack) {
  Rig rig(kModern);
  VirtualTerminal& t = rig.terminal;
  // Start over on a terminal with a shell prompt on its normal screen.
  t.Feed("\x1b[?1049l\x1b[0m\x1b[H\x1b[2J$ norvella");
  // The rig has already entered once. Entering again after the prompt was written puts that prompt
  // on the normal screen, from where leaving must bring it back.
  t.Feed(rig.painter.EnterBytes());
  DrawCardScreen(rig.screen);
  // Hidden on purpose, so that the cursor seen after leaving is the work of LeaveBytes.
  rig.screen.MoveCursor({.visible = false});
  rig.Paint();
  ASSERT_TRUE(t.altScreen());
  const std::string leave = rig.painter.LeaveBytes();
  t.Feed(leave);
  EXPECT_FALSE(t.altScreen());
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_EQ(t.RowText(1).substr(0, 10), "$ norvella");
  EXPECT_NE(leave.find("\x1b[2 q"), std::string::npos);  // the description's own reset
  // From column 1 of row 5, 80 of the 90 characters fill the row and the other 10 go on to row 6.
  // Without autowrap, row 6 would stay empty.
  t.Feed("\x1b[5H" + std::string(90, 'x'));              // autowrap is back, colours are the user's
  EXPECT_EQ(t.RowText(6).substr(0, 11), std::string(10, 'x') + " ");
  EXPECT_EQ(t.At(5, 1).fore, -1);
  EXPECT_EQ(t.At(5, 1).back, -1);
  EXPECT_NE(ScreenPainter(kLinuxConsole).LeaveBytes().find("\x1b[?0c"), std::string::npos);
}

}  // namespace
}  // namespace norvella
