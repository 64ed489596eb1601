#include <gtest/gtest.h>

#include "base/Cp437.h"
#include "base/Cp437Glyphs.h"

namespace norvella {
namespace {

TEST(Cp437, EveryCodeHasAGlyph) {
  struct Case {
    uint8_t code;
    char32_t glyph;
  };
  const Case cases[] = {
      {0, U' '},   {1, U'☺'},   {31, U'▼'},  {32, U' '},  {65, U'A'},  {127, U'⌂'}, {130, U'é'},
      {171, U'½'}, {176, U'░'}, {196, U'─'}, {201, U'╔'}, {240, U'≡'}, {254, U'■'}, {255, U'\u00a0'},
  };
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
