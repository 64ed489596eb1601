// The code page 437 table checked against glibc's iconv ("IBM437"), a table kept apart
// from ours, for every code it maps to a character; the pictures of the control codes,
// which iconv leaves as controls, by their glyphs; the reverse map and the glyph names.
#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/Cp437.h"
#include "base/Cp437Glyphs.h"

namespace norvella {
namespace {

// `bytes` converted by iconv; nothing when iconv cannot convert them whole.
std::optional<std::string> Iconv(const char* to, const char* from, std::string_view bytes) {
  const iconv_t converter = ::iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no conversion from " << from << " to " << to;
    return std::nullopt;
  }
  std::string in(bytes);
  std::string out(4 * in.size() + 4, '\0');
  char* inAt = in.data();
  char* outAt = out.data();
  size_t inLeft = in.size();
  size_t outLeft = out.size();
  const size_t done = ::iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  ::iconv_close(converter);
  if (done == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

// The one code point iconv makes of a code page 437 code.
std::optional<char32_t> IconvPoint(uint8_t code) {
  const std::optional<std::string> utf32 =
      Iconv("UTF-32LE", "IBM437", std::string(1, static_cast<char>(code)));
  if (!utf32 || utf32->size() != 4) return std::nullopt;
  char32_t point = 0;
  for (int k = 3; k >= 0; --k) point = point << 8 | static_cast<unsigned char>((*utf32)[k]);
  return point;
}

// iconv maps 0x20-0x7E and 0x80-0xFF to characters, and our table agrees with it on
// every one of them, both ways: there are no exceptions to list. It maps 0x00-0x1F and
// 0x7F to the control codes themselves, where a card shows their pictures; those are
// checked by their glyphs below.
TEST(Cp437, EveryPrintableCodeIsTheGlyphIconvKnows) {
  std::string codes;
  for (int code = 0x20; code <= 0xFF; ++code) {
    if (code != 0x7F) codes += static_cast<char>(code);
  }
  for (const char byte : codes) {
    const auto code = static_cast<uint8_t>(byte);
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << int(code));
    const std::optional<char32_t> point = IconvPoint(code);
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(Cp437ToUnicode(code), *point);
    EXPECT_EQ(Iconv("UTF-8", "IBM437", std::string(1, byte)), std::string(Cp437ToUtf8(code)));
    // Back: typed or imported, the glyph is this code, for us and for iconv.
    EXPECT_EQ(UnicodeToCp437(*point), code);
    EXPECT_EQ(Iconv("IBM437", "UTF-8", Cp437ToUtf8(code)), std::string(1, byte));
  }
  // A whole text goes through the flat table in runs: the same as code by code.
  EXPECT_EQ(Iconv("UTF-8", "IBM437", codes), Cp437TextToUtf8(codes));
}

TEST(Cp437, ControlCodesShowPictures) {
  struct Case {
    uint8_t code;
    char32_t glyph;
  };
  const Case cases[] = {{0, U' '}, {1, U'☺'}, {13, U'♪'}, {27, U'←'}, {31, U'▼'}, {127, U'⌂'}};
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.code), c.glyph) << int(c.code);
  for (int code = 1; code < 256; ++code) {
    EXPECT_GE(Cp437ToUnicode(static_cast<uint8_t>(code)), U' ') << "code " << code << " is a control";
  }
}

TEST(Cp437, TypedCharactersMapBackToTheirCodes) {
  for (int code = 32; code < 256; ++code) {
    if (code == 127) continue;
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(UnicodeToCp437(U'β'), 225);  // look-alikes of ß, µ, Ω, ε
  EXPECT_EQ(UnicodeToCp437(U'μ'), 230);
  EXPECT_EQ(UnicodeToCp437(U'\u2126'), 234);
  EXPECT_EQ(UnicodeToCp437(U'∈'), 238);
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'☺'), std::nullopt);  // a glyph of a control code is never typed as one
  EXPECT_EQ(UnicodeToCp437(U'\r'), std::nullopt);
}

TEST(Cp437, TextToUtf8) {
  EXPECT_EQ(Cp437TextToUtf8("3\xAB x 1\xC4"), "3½ x 1─");
}

TEST(Cp437, GlyphNamesAreTheirGlyphs) {
  struct Case {
    char code;
    char32_t glyph;
  };
  const Case cases[] = {
      {kLightShade, U'░'},       {kSingleVertical, U'│'},   {kSingleHorizontal, U'─'},
      {kDoubleVertical, U'║'},   {kDoubleHorizontal, U'═'}, {kDoubleTopLeft, U'╔'},
      {kDoubleTopRight, U'╗'},   {kDoubleBottomLeft, U'╚'}, {kDoubleBottomRight, U'╝'},
      {kDoubleDownSingle, U'╤'}, {kDoubleUpSingle, U'╧'},   {kTripleBar, U'≡'},
      {kOneHalf, U'½'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(c.code)), c.glyph) << int(static_cast<uint8_t>(c.code));
  }
}

}  // namespace
}  // namespace norvella
