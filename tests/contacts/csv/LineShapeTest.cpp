// A card line's shape as export sees it, sixteen bytes at a time, against the byte runs:
// blank and full lines, each kind of byte at the ends, and random lines.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "contacts/csv/LineShape.h"

namespace norvella {
namespace {

void ExpectShape(const std::string& line) {
  // Both functions get only a pointer, so a wrong size must return from here before either one
  // reads.
  ASSERT_EQ(line.size(), 48u);
  const LineShape fast = ShapeOfLine(line.data());
  const LineShape runs = ShapeOfLineByRuns(line.data());
  EXPECT_EQ(fast.length, runs.length) << "in \"" << line << "\"";
  EXPECT_EQ(fast.plain, runs.plain) << "in \"" << line << "\"";
  EXPECT_EQ(fast.quotes, runs.quotes) << "in \"" << line << "\"";
}

TEST(LineShape, Cases) {
  struct Case {
    std::string line;
    // One past the last byte that isn't a space: 47 spaces and a quote give 48.
    int length;
    // Bytes such as 0x1b, 0x7f, 0x82 and 0xff clear it; a comma or quote doesn't.
    bool plain;
    // A comma alone sets it, as in "Smith, John".
    bool quotes;
  };
  const Case cases[] = {
      {std::string(48, ' '), 0, true, false},
      {std::string(48, 'w'), 48, true, false},
      {"Smith, John" + std::string(37, ' '), 11, true, true},
      {"Caf\x82" + std::string(44, ' '), 4, false, false},
      {std::string(47, ' ') + "\"", 48, true, true},
      {std::string(47, ' ') + "\x7f", 48, false, false},
      {"\x1b" + std::string(47, ' '), 1, false, false},
      {"a" + std::string(46, ' ') + "\xff", 48, false, false},
  };
  for (const Case& c : cases) {
    const LineShape shape = ShapeOfLine(c.line.data());
    EXPECT_EQ(shape.length, c.length) << "in \"" << c.line << "\"";
    EXPECT_EQ(shape.plain, c.plain) << "in \"" << c.line << "\"";
    EXPECT_EQ(shape.quotes, c.quotes) << "in \"" << c.line << "\"";
    // Holds the byte runs to the table too, since the checks above cover only ShapeOfLine.
    ExpectShape(c.line);
  }
}

TEST(LineShape, RandomLinesAgreeWithTheByteRuns) {
  std::mt19937 random(48);
  // Four of the twelve entries are spaces, so the filled part often has gaps or ends in spaces,
  // making length less than filled.
  const char alphabet[] = {
      ' ', ' ', ' ', ' ', 'x', ',', '"', 0, 31, 127, static_cast<char>(0x82), static_cast<char>(0xdb)};
  for (int n = 0; n < 20000; ++n) {
    std::string line(48, ' ');
    // Runs from 0 to 48, so blank and full lines can both occur.
    const size_t filled = random() % 49;
    for (size_t k = 0; k < filled; ++k) line[k] = alphabet[random() % sizeof alphabet];
    ExpectShape(line);
  }
}

}  // namespace
}  // namespace norvella
