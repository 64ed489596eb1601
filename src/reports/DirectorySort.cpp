// The two sorts behind QuickSort. The random-pivot quicksort works in place, keeps only
// the pivot key and a few numbers per call, and recurses only into the shorter part (the
// second call of each pair is the loop), so 2000 equal keys need no deep stack. The large
// sort orders an index of 8-byte key chunks and then moves the keys once.
#include "reports/DirectorySort.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace norvella {

namespace {

constexpr size_t kKeyLength = SortKeys::kKeyLength;
// Comparisons between two step boundaries: a few microseconds of work each time.
constexpr int kComparisonsPerServe = 4096;
// Entries handled by the large sort between two step boundaries.
constexpr int64_t kEntriesPerServe = 65536;

class RandomPivotSort {
 public:
  explicit RandomPivotSort(SortWork& work) : work_(work), keys_(work.keys), records_(work.records) {}

  void Sort(int64_t low, int64_t high) {
    while (low < high) {
      if (high - low == 1) {
        // Two entries: no pivot is drawn, and equal keys stay where they are.
        if (Compare(keys_.Data(low), keys_.Data(high)) > 0) Exchange(low, high);
        return;
      }
      Exchange(high, RandomBetween(work_.random, low, high));
      char pivot[kKeyLength];
      std::memcpy(pivot, keys_.Data(high), kKeyLength);

      // Every pass starts again from both ends of the range; a pass that exchanges
      // makes another pass follow.
      int64_t i;
      int64_t j;
      do {
        i = low;
        j = high;
        while (i < j && Compare(keys_.Data(i), pivot) <= 0) ++i;
        while (j > i && Compare(keys_.Data(j), pivot) >= 0) --j;
        if (i < j) Exchange(i, j);
      } while (i < j);
      Exchange(i, high);

      if (i - low < high - i) {
        Sort(low, i - 1);
        low = i + 1;
      } else {
        Sort(i + 1, high);
        high = i - 1;
      }
    }
  }

 private:
  int Compare(const char* a, const char* b) {
    if (--untilServe_ == 0) {
      untilServe_ = kComparisonsPerServe;
      work_.serveEvents();
    }
    return std::memcmp(a, b, kKeyLength);
  }

  void Exchange(int64_t a, int64_t b) {
    if (a == b) return;
    keys_.Swap(static_cast<size_t>(a), static_cast<size_t>(b));
    std::swap(records_[a], records_[b]);
  }

  SortWork& work_;
  SortKeys& keys_;
  std::vector<int64_t>& records_;
  int untilServe_ = kComparisonsPerServe;
};

// One entry of the large sort's index: eight key bytes from some offset on, as a number
// that orders like the bytes, the record number, and where the entry stands now.
struct IndexEntry {
  uint64_t chunk;
  int64_t record;
  int64_t from;
};

uint64_t ChunkAt(const char* key) {
  uint64_t chunk;
  std::memcpy(&chunk, key, sizeof chunk);
  if constexpr (std::endian::native == std::endian::little) chunk = __builtin_bswap64(chunk);
  return chunk;
}

bool ChunkThenRecord(const IndexEntry& a, const IndexEntry& b) {
  return a.chunk != b.chunk ? a.chunk < b.chunk : a.record < b.record;
}

class LargeSort {
 public:
  LargeSort(SortWork& work, int64_t low) : work_(work), keys_(work.keys), low_(low) {}

  void Run(int64_t high) {
    const int64_t count = high - low_ + 1;
    index_.resize(static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k) {
      Step();
      index_[k] = {0, work_.records[low_ + k], k};
    }
    Refine(0, count, 0);

    for (int64_t k = 0; k < count; ++k) {
      Step();
      work_.records[low_ + k] = index_[k].record;
    }
    MoveKeys();
  }

 private:
  void Step() {
    if (++sinceServe_ >= kEntriesPerServe) {
      sinceServe_ = 0;
      work_.serveEvents();
    }
  }

  // Orders index entries begin..end, all equal in their first `offset` key bytes, by the
  // rest of the key and then the record number: by the next eight bytes, then each run
  // equal in those by the eight after them. A run already in record order (as every run
  // is after the previous chunk's sort) needs no sort when its chunks are all equal.
  void Refine(int64_t begin, int64_t end, size_t offset) {
    for (int64_t k = begin; k < end; ++k) {
      Step();
      index_[k].chunk = ChunkAt(keys_.Data(static_cast<size_t>(low_ + index_[k].from)) + offset);
    }
    const auto first = index_.begin() + begin;
    const auto last = index_.begin() + end;
    const auto differ = [](const IndexEntry& a, const IndexEntry& b) { return a.chunk != b.chunk; };
    // Only the whole index arrives out of record order.
    if (offset == 0 || std::adjacent_find(first, last, differ) != last) {
      std::sort(first, last, ChunkThenRecord);
      work_.serveEvents();
    }
    if (offset + sizeof(uint64_t) >= kKeyLength) return;
    for (int64_t run = begin; run < end;) {
      int64_t runEnd = run + 1;
      while (runEnd < end && index_[runEnd].chunk == index_[run].chunk) ++runEnd;
      if (runEnd - run > 1) Refine(run, runEnd, offset + sizeof(uint64_t));
      run = runEnd;
    }
  }

  // Puts every key at its new position, following each cycle of the permutation once
  // with one key held aside; `from` is set to the position itself when it is done.
  void MoveKeys() {
    const int64_t count = static_cast<int64_t>(index_.size());
    char held[kKeyLength];
    for (int64_t start = 0; start < count; ++start) {
      if (index_[start].from == start) continue;
      std::memcpy(held, Key(start), kKeyLength);
      int64_t hole = start;
      for (;;) {
        Step();
        const int64_t from = index_[hole].from;
        index_[hole].from = hole;
        if (from == start) {
          std::memcpy(Key(hole), held, kKeyLength);
          break;
        }
        std::memcpy(Key(hole), Key(from), kKeyLength);
        hole = from;
      }
    }
  }

  char* Key(int64_t k) { return keys_.Data(static_cast<size_t>(low_ + k)); }

  SortWork& work_;
  SortKeys& keys_;
  int64_t low_;
  std::vector<IndexEntry> index_;
  int64_t sinceServe_ = 0;
};

}  // namespace

int64_t RandomBetween(Random& random, int64_t low, int64_t high) {
  // In double precision the product of r < 1 and the range length stays below the length.
  const double r = random.Next();
  return static_cast<int64_t>(r * static_cast<double>(high - low + 1)) + low;
}

void SortByKeyAndRecord(SortWork& work, int64_t low, int64_t high) {
  if (low >= high) return;
  LargeSort(work, low).Run(high);
}

void QuickSort(SortWork& work, int64_t low, int64_t high) {
  if (low >= high) return;
  if (high - low + 1 > kSortCapacity) {
    SortByKeyAndRecord(work, low, high);
    return;
  }
  RandomPivotSort(work).Sort(low, high);
}

}  // namespace norvella
