// The print menu: the choice of report (directory or one of two label sizes), the sort
// line, the compile pass and sort, and the dispatch to the report.
#pragma once

#include "flow/Program.h"

namespace norvella {

void PrintMenu(Program& p);

}  // namespace norvella
