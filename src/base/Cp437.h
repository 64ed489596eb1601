// Code page 437, the character set of cards, screens and printer runs.
// Every one of the 256 codes has a glyph (0 shows as a space, 1-31 and 127 as their
// pictures), so no byte of a card ever reaches a terminal as a control code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvella {

// The Unicode code point shown for a code page 437 code.
char32_t Cp437ToUnicode(uint8_t code);

// The UTF-8 bytes of that code point.
std::string_view Cp437ToUtf8(uint8_t code);

// The code page 437 code of a typed or imported character, if it has one.
// Codes below 32 and 127 are never returned: they stand for control keys, not glyphs.
std::optional<uint8_t> UnicodeToCp437(char32_t point);

// The accented letter of code page 437 that a letter and a combining accent make, as
// text typed or saved in decomposed form writes it.
std::optional<char32_t> ComposedLetter(char32_t letter, char32_t accent);

// The code whose glyph `point` is, the pictures of codes 1-31 and 127 included ("←" is
// 27), as imported text brings back what export wrote; other characters as
// UnicodeToCp437 maps them.
std::optional<uint8_t> Cp437CodeOfGlyph(char32_t point);

// The capital of a letter code page 437 has in both cases (a-z, and ç ü é ä å æ ö ñ,
// whose capitals it holds too), and the small letter of such a capital; any other code
// comes back as it is ("á" has no capital in the code page).
uint8_t Cp437Capital(uint8_t code);
uint8_t Cp437Small(uint8_t code);

// A whole code page 437 text as UTF-8.
std::string Cp437TextToUtf8(std::string_view text);

// Appends the UTF-8 of a code page 437 text to `out`: printable ASCII in whole runs, every
// other code through a flat table.
void AppendCp437AsUtf8(std::string& out, std::string_view text);

}  // namespace norvella
