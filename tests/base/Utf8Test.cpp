// Strict UTF-8 read one code point at a time, as the key decoder, the code page table and
// import read it: whole points, points that more bytes may complete, and bytes to drop.
#include <gtest/gtest.h>

#include "base/Utf8.h"

namespace norvella {
namespace {

TEST(Utf8, TheFirstCodePointOfAText) {
  struct Case {
    const char* bytes;
    Utf8Prefix::Kind kind;
    char32_t point;
    size_t length;
  };
  const Case cases[] = {
      {"a", Utf8Prefix::kPoint, U'a', 1},
      {"\xC3\xA9x", Utf8Prefix::kPoint, U'é', 2},
      {"\xE2\x94\x80", Utf8Prefix::kPoint, U'─', 3},
      {"\xF0\x9F\x98\x80", Utf8Prefix::kPoint, 0x1F600, 4},
      {"\xC3", Utf8Prefix::kIncomplete, 0, 0},  // the rest may come in the next read
      {"\xF0\x9F\x98", Utf8Prefix::kIncomplete, 0, 0},
      {"\x80", Utf8Prefix::kInvalid, 0, 1},              // a stray continuation byte
      {"\xC0\xAF", Utf8Prefix::kInvalid, 0, 1},          // an overlong lead
      {"\xE0\x80\x80", Utf8Prefix::kInvalid, 0, 1},      // overlong: the second byte is out of range
      {"\xED\xA0\x80", Utf8Prefix::kInvalid, 0, 1},      // a surrogate
      {"\xF4\x90\x80\x80", Utf8Prefix::kInvalid, 0, 1},  // above U+10FFFF
      {"\xE2\x94x", Utf8Prefix::kInvalid, 0, 2},         // broken at the third byte: "x" is read anew
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Utf8Prefix read = ReadUtf8Prefix(c.bytes);
    EXPECT_EQ(read.kind, c.kind);
    if (c.kind != Utf8Prefix::kIncomplete) {
      EXPECT_EQ(read.length, c.length);
    }
    if (c.kind == Utf8Prefix::kPoint) {
      EXPECT_EQ(read.point, c.point);
    }
  }
}

TEST(Utf8, NextCodePointTakesOnlyWholePointsAndEncodingGivesTheBytesBack) {
  const std::string text = "a\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80";
  std::string again;
  size_t at = 0;
  while (at < text.size()) {
    const std::optional<char32_t> point = NextCodePoint(text, at);
    ASSERT_TRUE(point.has_value()) << at;
    AppendUtf8(again, *point);
  }
  EXPECT_EQ(again, text);
  size_t cut = 0;
  EXPECT_FALSE(NextCodePoint("\xC3", cut).has_value());  // a cut sequence is no point
  EXPECT_EQ(cut, 0u);
  EXPECT_FALSE(IsUtf8("ok\xFF"));
  EXPECT_TRUE(IsUtf8("ok"));
}

}  // namespace
}  // namespace norvella
