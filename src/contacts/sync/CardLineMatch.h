// Which lines of a card then and now are the same line: kept, edited, moved, new or
// gone. Each side is matched on its own, blank lines never: the longest run of lines the
// same in order first, then the lines between two of those paired in order as edits, and
// last a line moved past others (or to the other side) found by its text.
#pragma once

#include <array>
#include <string>

#include "storage/Card.h"

namespace norvella {

// A card line's text without its trailing spaces.
std::string TrimmedLine(const Card& card, int n);

struct LineMatching {
  std::array<int, kCardLines + 1> from{};     // of each line now: the line then, 0 for a new line
  std::array<bool, kCardLines + 1> edited{};  // of each line now: whether it differs from that line
  std::array<int, kCardLines + 1> to{};       // of each line then: the line now, 0 when gone
};

LineMatching MatchCardLines(const Card& then, const Card& now);

}  // namespace norvella
