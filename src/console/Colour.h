// The sixteen colours of the text palette, each with its palette number: the low three
// bits are blue, green and red, bit 3 the bright half. Cells and the colour pair hold
// these; only the terminal face turns the numbers into the terminal's own colours.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace norvella {

enum class Colour : uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGrey = 7,
  DarkGrey = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

constexpr int PaletteNumber(Colour colour) {
  return static_cast<int>(colour);
}

// The colour of a palette number; only its low four bits count.
constexpr Colour ColourOf(int paletteNumber) {
  return static_cast<Colour>(paletteNumber & 15);
}

// The colour's name, for messages.
constexpr std::string_view ColourName(Colour colour) {
  constexpr std::string_view kNames[16] = {
      "Black",    "Blue",      "Green",      "Cyan",      "Red",      "Magenta",      "Brown",  "LightGrey",
      "DarkGrey", "LightBlue", "LightGreen", "LightCyan", "LightRed", "LightMagenta", "Yellow", "White"};
  return kNames[PaletteNumber(colour) & 15];
}

std::ostream& operator<<(std::ostream& out, Colour colour);

}  // namespace norvella
