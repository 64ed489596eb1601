// The card directory: a heading with the product name and the date, then for every card
// that is not deleted, in report order, eight condensed lines pairing FRONT line i with
// BACK line i (96 characters) and a rule of dashes; it ends with a form feed.
#pragma once

#include "console/Console.h"
#include "reports/PrintState.h"
#include "storage/CardFile.h"

namespace norvella {

// Sends the directory to the printer; the caller has begun the print run. Returns the
// cards printed.
int64_t PrintDirectory(Console& c, const CardFile& cards, const PrintState& print);

}  // namespace norvella
