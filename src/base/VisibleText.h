// Outside text (names, values and file names from a file being read) made safe to put
// into a message on a terminal: control characters are shown as \xNN (\n, \r and \t as
// themselves escaped), and bytes that are not UTF-8 as \xNN too, so that no message can
// move the cursor, change colours or hide what follows.
#pragma once

#include <string>
#include <string_view>

namespace norvella {

std::string VisibleText(std::string_view text);

}  // namespace norvella
