// One card's lines brought onto another's: the card merged into keeps every line of its
// own where it stands; each line of the other that it lacks (case, accents and spacing
// aside, a telephone number or an e-mail address it holds in any form, a name that folds
// to its own) goes to its first blank line of the same side, else of the BACK. The lines
// no blank line is left for are named, and the caller decides.
#pragma once

#include <string>
#include <vector>

#include "storage/Card.h"

namespace norvella {

struct MergedLines {
  Card card;                          // `into` with the lines that found room
  int moved = 0;                      // lines of `from` that went onto it
  std::vector<std::string> leftOver;  // lines of `from` without room, as UTF-8
};

MergedLines MergeCardLines(const Card& into, const Card& from);

}  // namespace norvella
