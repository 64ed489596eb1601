// The card display: draws the side of currentCard that currentSide names into the card
// frame: the side's header at row 8 from column 35 and its eight lines at
// rows 9-16, columns 17-64. It never redraws the frame's border.
#pragma once

#include "screens/Program.h"

namespace norvella {

void ShowCard(Program& p);

}  // namespace norvella
