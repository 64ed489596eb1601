// Names for the code page 437 glyphs the program draws with: the card frame's double and
// single box lines, the shade behind it, the header bars and the "½" of the label sizes.
// Each is the one byte a cell, a card line or a printer run holds for that glyph.
#pragma once

namespace norvella {

constexpr char kLightShade = static_cast<char>(0xB0);         // ░
constexpr char kSingleVertical = static_cast<char>(0xB3);     // │
constexpr char kSingleHorizontal = static_cast<char>(0xC4);   // ─
constexpr char kDoubleVertical = static_cast<char>(0xBA);     // ║
constexpr char kDoubleHorizontal = static_cast<char>(0xCD);   // ═
constexpr char kDoubleTopLeft = static_cast<char>(0xC9);      // ╔
constexpr char kDoubleTopRight = static_cast<char>(0xBB);     // ╗
constexpr char kDoubleBottomLeft = static_cast<char>(0xC8);   // ╚
constexpr char kDoubleBottomRight = static_cast<char>(0xBC);  // ╝
constexpr char kDoubleDownSingle = static_cast<char>(0xD1);  // ╤ a single line going down from a double one
constexpr char kDoubleUpSingle = static_cast<char>(0xCF);    // ╧ a single line going up from a double one
constexpr char kTripleBar = static_cast<char>(0xF0);         // ≡
constexpr char kOneHalf = static_cast<char>(0xAB);           // ½

}  // namespace norvella
