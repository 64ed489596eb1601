/*
 * Checks trimming, ASCII case change and joining on fixed samples: each table row goes through all
 * three trimming functions, and single calls cover the rest.
 */
#include <gtest/gtest.h>

#include "base/Text.h"

namespace norvella {
namespace {

TEST(Text, TrimmingAndCase) {
  struct Case {
    const char* text;
    const char* spaces;
    const char* right;
    const char* whiteSpace;
  };
  const Case cases[] = {
      {"  Ann Lee  ", "Ann Lee", "  Ann Lee", "Ann Lee"},
      {"\tAnn\r\n", "\tAnn\r\n", "\tAnn\r\n", "Ann"},  // only white space goes with TrimWhiteSpace
      {"    ", "", "", ""},
      {"", "", "", ""},
      {" \xC3\xA9 ", "\xC3\xA9", " \xC3\xA9", "\xC3\xA9"},  // bytes above 127 are never trimmed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TrimSpaces(c.text), c.spaces);
    EXPECT_EQ(TrimRightSpaces(c.text), c.right);
    EXPECT_EQ(TrimWhiteSpace(c.text), c.whiteSpace);
  }
  // Only ASCII letters change: the bytes \xC3\x9C after the M come through as they were.
  EXPECT_EQ(AsciiLower("M\xC3\x9CLLER GmbH 12"), "m\xC3\x9Cller gmbh 12");
  // The empty second piece brings no separator of its own, so a single space precedes IL.
  EXPECT_EQ(JoinedNonEmpty({"Springfield,", "", "IL", "62704"}, " "), "Springfield, IL 62704");
  EXPECT_EQ(JoinedNonEmpty({"", ""}, " "), "");
  EXPECT_EQ(AsciiUpper("begin:vCard \xC3\xA9"), "BEGIN:VCARD \xC3\xA9");
}

}  // namespace
}  // namespace norvella
