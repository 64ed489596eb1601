#include "screens/CardDisplay.h"

#include <string>
#include <string_view>

#include "base/Cp437Glyphs.h"

namespace norvella {

namespace {

// A side's name between the bars of its header.
std::string SideHeader(std::string_view name) {
  return std::string{kSingleHorizontal, kDoubleHorizontal, kTripleBar} + std::string(name) +
         std::string{kTripleBar, kDoubleHorizontal, kSingleHorizontal};
}

// The BACK header is one character shorter: drawn after the FRONT it leaves the
// FRONT's last "─" standing at column 45.
const std::string kFrontHeader = SideHeader("FRONT");
const std::string kBackHeader = SideHeader("BACK");

void DrawSide(Program& p, std::string_view header, int firstLine) {
  Console& c = p.console;
  c.PositionCursor({.row = 8, .column = 35});
  c.WriteText(header, true);
  p.foreColor = Colour::Black;
  ApplyColours(p);
  for (int k = 1; k <= 8; ++k) {
    c.PositionCursor({.row = 8 + k, .column = 17, .visible = false});
    c.WriteText(p.currentCard.Line(firstLine + k - 1), true);
  }
}

}  // namespace

void ShowCard(Program& p) {
  p.foreColor = Colour::Blue;
  ApplyColours(p);
  if (p.currentSide == Side::Front) DrawSide(p, kFrontHeader, 1);
  if (p.currentSide == Side::Back) DrawSide(p, kBackHeader, 9);
}

}  // namespace norvella
