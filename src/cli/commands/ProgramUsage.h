// The program's own lines of --help around the commands' own: what NORVELLA is, and
// the exit statuses and the environment every command shares.
#pragma once

#include "cli/Dispatch.h"

namespace norvella {

UsageTexts ProgramUsage();

}  // namespace norvella
