// The card index on the terminal, the command without a subcommand: the terminal face,
// the console over it, the printer the NORVELLA_PRINTER setting names, and the program's
// one main loop. A change cut off in an earlier run and rolled back at start-up is told
// once the terminal is back.
#pragma once

#include "cli/CommandLine.h"

namespace norvella {

CommandSpec InteractiveSpec();

}  // namespace norvella
