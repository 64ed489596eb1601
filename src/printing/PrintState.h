// What the print runs keep between their steps: the sort arrays the compile pass fills
// (entry 0 unused, entries 1..cardCount the keys and their record numbers), the sort
// line (0: file order) and the print-menu choice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace norvella {

constexpr int kSortCapacity = 2000;

struct PrintState {
  std::vector<std::string> sortKeys;
  std::vector<int64_t> sortRecords;
  int sortLine = 0;
  std::string printChoice;
};

}  // namespace norvella
