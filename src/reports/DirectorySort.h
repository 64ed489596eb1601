// The directory sort: puts entries low..high of the sort arrays (sortKeys, sortRecords)
// into ascending key order, every record number moving with its key. Keys compare by
// their bytes as unsigned codes. It touches only the two arrays, the random source and
// the step boundary that keeps the tick going; it never reads the card file or draws.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/Random.h"
#include "reports/PrintState.h"

namespace norvella {

// What the sort works on and with: the two sort arrays, the random source its pivots come
// from, and the step boundary it passes every few thousand comparisons, so that the tick
// goes on during a long sort.
struct SortWork {
  SortKeys& keys;
  std::vector<int64_t>& records;
  Random& random;
  std::function<void()> serveEvents;
};

// Ranges of up to kSortCapacity entries are sorted by the random-pivot quicksort, whose
// pivots come from the random source: equal keys end in an order that depends only on
// the pivots drawn, so the same requests in a fresh run give the same order. Larger
// ranges (card files beyond the arrays' first size) are sorted by key and then by record
// number, in O(n log n) whatever the keys.
void QuickSort(SortWork& work, int64_t low, int64_t high);

// A position from low to high inclusive, from the next number of the random source.
int64_t RandomBetween(Random& random, int64_t low, int64_t high);

// The order QuickSort uses above kSortCapacity entries: ascending keys, equal keys by
// ascending record number. Draws no random number.
void SortByKeyAndRecord(SortWork& work, int64_t low, int64_t high);

}  // namespace norvella
