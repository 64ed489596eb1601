// `norvella find TEXT`: every live card holding the text within one of its lines, read
// without the lock beside a running program, as text (FRONT and BACK side by side), a
// blank line between cards. Exit status as grep's: 0 found, 1 nothing found, 2 failed.
#pragma once

#include <string>

#include "cli/CommandLine.h"

namespace norvella {

// With `ignoreCase`, case and accents do not count.
int FindCommand(const std::string& text, bool ignoreCase);

CommandSpec FindSpec();

}  // namespace norvella
