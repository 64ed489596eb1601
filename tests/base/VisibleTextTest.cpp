// Outside text in messages: nothing in it can reach the terminal as a control code.
#include <gtest/gtest.h>

#include "base/VisibleText.h"

namespace norvella::testing {
namespace {

TEST(VisibleText, ControlCharactersAndBadBytesShown) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"Łukasz Müller", "Łukasz Müller"},
      {"a\x1B[2Jb", "a\\x1B[2Jb"},
      {"tab\tline\r\n", "tab\\tline\\r\\n"},
      {"\xC2\x9B"
       "31m",
       "\\x9B31m"},  // the one-character CSI of C1
      {"bad\xFFz", "bad\\xFFz"},
      {"back\\slash", "back\\\\slash"},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleText(c.text), c.shown);
}

// A file's text in a message stops after kLongestQuote characters, counted as the file
// holds them (a letter of two bytes, a bad byte and a control each one), whatever its size.
TEST(VisibleText, ExcerptsStopAfterAHundredCharacters) {
  const std::string ellipsis = "\xE2\x80\xA6";
  auto times = [](const std::string& piece, size_t count) {
    std::string out;
    for (size_t k = 0; k < count; ++k) out += piece;
    return out;
  };
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {times("x", 100), times("x", 100)},
      {times("x", 101), times("x", 100) + ellipsis},
      {times("\xC5\x81", 150), times("\xC5\x81", 100) + ellipsis},
      {times("\xFF", 101), times("\\xFF", 100) + ellipsis},
      {times("\x1B", 99) + "ab", times("\\x1B", 99) + "a" + ellipsis},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleExcerpt(c.text), c.shown) << c.text.size();
  const std::string huge(std::string(50u << 20, 'y'));
  EXPECT_EQ(VisibleExcerpt(huge), times("y", 100) + ellipsis);
  EXPECT_EQ(ShortenedText("abcdef", 3), "abc" + ellipsis);
}

}  // namespace
}  // namespace norvella::testing
