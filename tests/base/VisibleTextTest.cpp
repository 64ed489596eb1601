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

}  // namespace
}  // namespace norvella::testing
