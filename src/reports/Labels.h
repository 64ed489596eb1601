// The label runs: the FRONT of every card that is not deleted, in report order, one card
// per label on a strip of 3½ x 1 inch labels (printChoice "1": 6 lines, FRONT lines 1-6)
// or 3½ x 1½ inch labels ("2": 9 lines, FRONT lines 1-7 and two empty lines). A heading
// block one label high comes first; the run ends without a form feed.
#pragma once

#include <string>
#include <vector>

#include "console/Console.h"
#include "reports/PrintState.h"
#include "storage/CardFile.h"

namespace norvella {

// Sends the label run for printChoice to the printer; the caller has begun the print run.
// Returns the cards printed and those that hold a line the label leaves out that is not
// blank (FRONT line 7 on the 1-inch label, line 8 on both), each by its first line that
// is not blank, in UTF-8, in the order they printed.
struct LabelRun {
  int64_t printed = 0;
  std::vector<std::string> leftOut;
};
LabelRun PrintLabels(Console& c, const CardFile& cards, const PrintState& print);

// The name a message gives a card: its first FRONT line that is not blank, without the
// spaces at its ends, in UTF-8; "(a blank card)" when the FRONT is blank.
std::string CardName(const Card& card);

}  // namespace norvella
