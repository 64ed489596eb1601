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
};

// Looks up $TERM; never fails.
TerminalDescription DescribeTerminal();

}  // namespace norvella
