#include "screens/Program.h"

namespace norvella {

void SetColours(Program& p, Colour fore, Colour back) {
  p.foreColor = fore;
  p.backColor = back;
  ApplyColours(p);
}

void ApplyColours(Program& p) {
  p.console.SetColours(p.foreColor, p.backColor);
}

Target SaveTarget(const Program& p) {
  return p.editMode == EditMode::FoundCard ? Target::Over(p.currentRecord) : Target::NewCard();
}

}  // namespace norvella
