// The card form: shows currentCard's FRONT in the card frame and walks its sixteen
// lines with the line editor; F1 stores the card, ESC abandons it. Both continue at
// the main menu.
#pragma once

#include "screens/Program.h"

namespace norvella {

void CardForm(Program& p);

}  // namespace norvella
