// The label runs: the FRONT of every card that is not deleted, in report order, one card
// per label on a strip of 3½ x 1 inch labels (printChoice "1": 6 lines, FRONT lines 1-6)
// or 3½ x 1½ inch labels ("2": 9 lines, FRONT lines 1-7 and two empty lines). A heading
// block one label high comes first; the run ends without a form feed.
#pragma once

#include "console/Console.h"
#include "reports/PrintState.h"
#include "storage/CardFile.h"

namespace norvella {

// Sends the label run for printChoice to the printer; the caller has begun the print run.
// Returns the cards printed.
int64_t PrintLabels(Console& c, const CardFile& cards, const PrintState& print);

}  // namespace norvella
