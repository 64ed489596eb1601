// The search: asks for a text, scans every record for it and reviews each hit with
// K)eep, C)ontinue, A)bort, then E)dit or D)elete for a kept card.
#pragma once

#include "screens/Program.h"

namespace norvella {

void SearchCards(Program& p);

}  // namespace norvella
