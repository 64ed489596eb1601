// The print menu: the choice of report (directory or one of two label sizes), the sort
// line, the compile pass and sort, and the report sent as one print run. Neither key
// loop has a way out: once P is pressed a report is printed, then the main menu returns.
#pragma once

#include "screens/Program.h"

namespace norvella {

void PrintMenu(Program& p);

}  // namespace norvella
