// The whole program on the headless face, in a fresh temporary folder: type keys, run,
// then read the screen, the colours, the cursor, the printer bytes and the files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/Console.h"
#include "screens/Program.h"
#include "support/HeadlessFace.h"

namespace norvella::testing {

// A temporary folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);

// A card record from up to sixteen lines (the rest blank).
std::string Record(std::initializer_list<std::string_view> lines);

class TestProgram {
 public:
  TestProgram();

  // Runs the program (start-up, the main loop) until the script of keys is used up.
  // Returns false when the program ended by itself (Q).
  bool Run();

  std::string File(std::string_view name) const { return folder.File(name); }

  // The codes of a row from a column on, `length` cells (to the row's end by default).
  std::string Row(int row, int column = 1, int length = -1) const;
  // The same, as UTF-8 (for readable expectations with box drawing).
  std::string RowUtf8(int row, int column = 1, int length = -1) const;
  const Cell& CellAt(int row, int column) const { return console.screen().At(row, column); }
  const Cursor& cursor() const { return console.screen().cursor(); }
  // The whole screen as 25 lines of UTF-8, for failure messages.
  std::string Dump() const;

  TempFolder folder;
  HeadlessFace face;
  CapturePort printer;
  Console console;
  Program program;
};

// Expects every cell of the row from column first to last in the colour pair `fore`
// on `back`; the message names the first cell that is not, and shows the screen.
void ExpectColours(const Screen& screen, int row, int first, int last, Colour fore, Colour back);
void ExpectColours(const TestProgram& p, int row, int first, int last, Colour fore, Colour back);

}  // namespace norvella::testing

// Expects the screen text at (row, column) to read `text` (UTF-8, code page 437 glyphs).
#define EXPECT_ROW(p, row, column, text) \
  EXPECT_EQ((p).RowUtf8((row), (column), ::norvella::testing::Utf8Length(text)), (text)) << (p).Dump()

namespace norvella::testing {
int Utf8Length(std::string_view text);
}
