// The scan behind the search: finds, in record order, the live cards that hold a text
// inside one of their sixteen 48-character lines. Records come from the card file in
// large blocks, and each block is searched as a whole; a match counts only when it lies
// within one line of a card whose line 1 does not begin with the deleted mark. Records
// after the last record fixed when the scan was made are never looked at. A scan that
// ignores case and accents compares each block through the fold table as it stands.
// A large block is read and searched in a few slices at once, on a few threads that the
// scan starts at its first large block and keeps until it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/TaskThreads.h"
#include "base/TextFind.h"
#include "storage/Card.h"
#include "storage/CardFile.h"

namespace norvella {

enum class Matching { Exact, IgnoringCaseAndAccents };

class CardScan {
 public:
  // Reads records first..first+count-1 into the buffer and returns the records read. The
  // slices of one block are read at the same time, so it is called from a few threads
  // at once, each for records of its own.
  using BlockReader = std::function<int64_t(int64_t first, int64_t count, char* buffer)>;

  // About 4 MiB of records: large enough that the reads cost next to nothing, small
  // enough that the tick is served every few milliseconds.
  static constexpr int64_t kBlockRecords = 5456;
  // A block is cut into at most kSlices slices of about kSliceRecords records (1 MiB):
  // one thread copies records out of the page cache at only a few bytes a nanosecond,
  // and the copy, not the search, is what a scan spends its time on. The scan's own
  // thread searches the first slice, kSlices - 1 threads of its own the others.
  static constexpr int64_t kSliceRecords = 1364;
  static constexpr int64_t kSlices = 4;

  // `serveEvents` runs before every block is read, so the tick goes on during a long scan.
  CardScan(const CardFile& cards, std::string_view searchText, int64_t lastRecord,
           std::function<void()> serveEvents, int64_t blockRecords = kBlockRecords);
  CardScan(BlockReader readBlock, std::string_view searchText, Matching matching, int64_t lastRecord,
           std::function<void()> serveEvents = {}, int64_t blockRecords = kBlockRecords);

  // The first live card holding the text among records `from` to the last record:
  // returns its record number and copies the whole card into `card`; returns 0 when
  // there is none, leaving `card` as it was.
  int64_t Find(int64_t from, Card& card);

  // The records read from the card file so far (for tests of the block reading).
  int64_t recordsRead() const { return recordsRead_; }

 private:
  // Reads the block that begins at record `first` and searches it from its start;
  // false when the file has no such record.
  bool Load(int64_t first);
  // The index of the first live record holding the text among `count` records, from
  // index `from` on; -1 when there is none.
  int64_t FindInRecords(const char* records, int64_t count, int64_t from) const;

  BlockReader readBlock_;
  std::string searchText_;                // folded when the scan ignores case and accents
  std::optional<FoldedFind> foldedFind_;  // only when it does
  int64_t lastRecord_;
  std::function<void()> serveEvents_;
  int64_t blockRecords_;
  std::vector<char> block_;
  int64_t blockFirst_ = 0;  // record number of the block's first record; 0: nothing loaded
  int64_t blockCount_ = 0;
  int64_t blockHit_ = -1;  // the index of the block's first hit, found as it was read; -1: none
  int64_t recordsRead_ = 0;
  // The slices' threads, from the first large block on; last, so that they end first.
  std::unique_ptr<TaskThreads> slicing_;
};

}  // namespace norvella
