/*
 * Colours reach the console through the stored pair, so they can be re-applied later.
 */
#include "program/Program.h"

namespace norvella {

void SetColours(Program& p, Colour fore, Colour back) {
  p.foreColor = fore;
  p.backColor = back;
  ApplyColours(p);
}

void ApplyColours(Program& p) {
  p.console.SetColours(p.foreColor, p.backColor);
}

}  // namespace norvella
