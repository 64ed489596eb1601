// What the print runs keep between their steps: the sort arrays the compile pass fills
// (entry 0 unused, entries 1..cardCount the keys and their record numbers, the pair at
// one position always belonging together), the sort line (0: file order) and the
// print-menu choice. Start-up makes the arrays 2001 entries long; a compile pass over a
// larger card file grows them to cardCount + 1. A run from the command line may limit
// the report to some records and follow its progress.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reports/SortKeys.h"

namespace norvella {

constexpr int kSortCapacity = 2000;

struct PrintState {
  SortKeys sortKeys;
  std::vector<int64_t> sortRecords;
  int sortLine = 0;
  std::string printChoice;
  // Indexed by record number: the records the report prints; empty, every live card.
  std::vector<bool> chosenRecords;
  // Told after each position of the report order: the cards printed so far, the
  // position, and how many positions there are.
  std::function<void(int64_t printed, int64_t position, int64_t positions)> progress;
  // What the label runs of the menu left out of cards (lines beyond the label) and cut
  // (lines too long for it), by card, for the program to tell once the terminal is back.
  std::vector<std::string> leftOutCards;
  std::vector<std::string> cutLabels;
};

}  // namespace norvella
