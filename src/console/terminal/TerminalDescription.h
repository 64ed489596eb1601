// What terminfo knows of the terminal named by $TERM, in the terms the face uses: the
// capabilities the painter needs and the extra key sequences for the key decoder. When
// terminfo has no entry, plain ECMA-48 with 16 colours and no extra keys stand in.
#pragma once

#include <string>
#include <vector>

#include "console/KeyDecoder.h"
#include "console/terminal/ScreenPainter.h"

namespace norvella {

struct TerminalDescription {
  TerminalCapabilities capabilities;
  std::vector<ExtraKey> extraKeys;
  // False for TERM=dumb and any entry without cursor addressing: no screen can be drawn.
  bool movesCursor = true;
  std::string term;  // $TERM, for messages
};

// Looks up $TERM, and NO_COLOR (set and not empty: no colours); never fails.
TerminalDescription DescribeTerminal();

}  // namespace norvella
