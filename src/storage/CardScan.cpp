// The block scan. A block holds whole records only, at most up to the scan's last
// record, so a match that runs past the block's end would also run past a record's end
// and could never count: blocks need no overlap. After a hit the block stays loaded,
// and C)ontinue goes on inside it without reading again. The search that ignores case
// and accents folds nothing: it compares through the fold table, which keeps every
// code in its place, so its matches have the records, lines and columns of the block.
// A block's slices are whole records too, so each slice is searched on its own and the
// block's first hit is the first hit of the first slice that has one. A slice that comes
// back short ends the block there, as one read of the whole block would have.
#include "storage/CardScan.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <vector>

namespace norvella {

namespace {

bool IsLive(const char* record) {
  return !IsDeletedRecord(record);
}

// Threads for the slices, started with every signal blocked so that the handlers run
// on the program's own thread. As many as can be had; with none, the slices run in turn.
std::unique_ptr<TaskThreads> SliceThreads() {
  sigset_t all, mine;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &mine);
  std::unique_ptr<TaskThreads> threads;
  try {
    threads = std::make_unique<TaskThreads>(CardScan::kSlices - 1, CardScan::kSlices);
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &mine, nullptr);
    throw;
  }
  ::pthread_sigmask(SIG_SETMASK, &mine, nullptr);
  return threads;
}

}  // namespace

int64_t CardScan::FindInRecords(const char* records, int64_t count, int64_t from) const {
  from = std::max<int64_t>(from, 0);
  if (searchText_.empty()) {
    // The empty text lies in line 1 of every card.
    for (int64_t record = from; record < count; ++record) {
      if (IsLive(records + record * kRecordSize)) return record;
    }
    return -1;
  }
  if (searchText_.size() > static_cast<size_t>(kLineLength)) return -1;

  // One search over the whole rest of the block; each candidate is then checked for
  // the deleted mark of its card and for staying inside its line.
  const char* const end = records + count * kRecordSize;
  const char* at = records + from * kRecordSize;
  while (at < end) {
    const size_t size = static_cast<size_t>(end - at);
    const char* found = foldedFind_ ? foldedFind_->In(at, size) : FindText(at, size, searchText_);
    if (found == nullptr) return -1;
    const int64_t offset = found - records;
    const int64_t record = offset / kRecordSize;
    if (!IsLive(records + record * kRecordSize)) {
      at = records + (record + 1) * kRecordSize;
      continue;
    }
    // Records are whole lines, so the offset within the block gives the column.
    if (offset % kLineLength + static_cast<int64_t>(searchText_.size()) <= kLineLength) return record;
    at = found + 1;
  }
  return -1;
}

CardScan::CardScan(const CardFile& cards, std::string_view searchText, int64_t lastRecord,
                   std::function<void()> serveEvents, int64_t blockRecords)
    : CardScan([&cards](int64_t first, int64_t count,
                        char* buffer) { return cards.ReadBlock(first, count, buffer); },
               searchText, Matching::Exact, lastRecord, std::move(serveEvents), blockRecords) {}

CardScan::CardScan(BlockReader readBlock, std::string_view searchText, Matching matching, int64_t lastRecord,
                   std::function<void()> serveEvents, int64_t blockRecords)
    : readBlock_(std::move(readBlock)),
      searchText_(searchText),
      lastRecord_(lastRecord),
      serveEvents_(std::move(serveEvents)),
      blockRecords_(std::max<int64_t>(blockRecords, 1)) {
  if (matching == Matching::IgnoringCaseAndAccents) {
    foldedFind_.emplace(searchText);
    searchText_ = foldedFind_->folded();
  }
}

int64_t CardScan::Find(int64_t from, Card& card) {
  from = std::max<int64_t>(from, 1);
  while (from <= lastRecord_) {
    int64_t index = -1;
    if (from < blockFirst_ || from >= blockFirst_ + blockCount_) {
      if (!Load(from)) return 0;
      index = blockHit_;
    } else {
      index = FindInRecords(block_.data(), blockCount_, from - blockFirst_);
    }
    if (index >= 0) {
      std::memcpy(card.bytes.data(), block_.data() + index * kRecordSize, kRecordSize);
      return blockFirst_ + index;
    }
    from = blockFirst_ + blockCount_;
  }
  return 0;
}

bool CardScan::Load(int64_t first) {
  if (serveEvents_) serveEvents_();
  const int64_t wanted = std::min(blockRecords_, lastRecord_ - first + 1);
  if (block_.empty()) block_.resize(static_cast<size_t>(std::min(blockRecords_, lastRecord_)) * kRecordSize);

  struct Slice {
    int64_t start = 0;  // index in the block of the slice's first record
    int64_t wanted = 0;
    int64_t read = 0;
    int64_t hit = -1;  // index in the slice
    std::exception_ptr failure;
  };
  std::array<Slice, kSlices> slices;
  const int64_t sliceCount = std::clamp<int64_t>((wanted + kSliceRecords - 1) / kSliceRecords, 1, kSlices);
  const int64_t perSlice = (wanted + sliceCount - 1) / sliceCount;
  for (int64_t n = 0; n < sliceCount; ++n) {
    slices[n].start = std::min(n * perSlice, wanted);
    slices[n].wanted = std::min(perSlice, wanted - slices[n].start);
  }
  auto search = [&](int64_t n) {
    Slice& slice = slices[static_cast<size_t>(n)];
    if (slice.wanted <= 0) return;
    try {
      char* records = block_.data() + slice.start * kRecordSize;
      slice.read = readBlock_(first + slice.start, slice.wanted, records);
      slice.hit = FindInRecords(records, slice.read, 0);
    } catch (...) {
      slice.failure = std::current_exception();
    }
  };
  // A slice that cannot be handed to a thread (no memory for it) is searched here.
  int64_t handed = 1;
  try {
    if (sliceCount > 1 && !slicing_) slicing_ = SliceThreads();
    for (; handed < sliceCount; ++handed) slicing_->Hand([&search, handed] { search(handed); });
  } catch (...) {
  }
  search(0);
  for (int64_t n = handed; n < sliceCount; ++n) search(n);
  // The slices keep their own failures, so this only waits for them.
  if (slicing_) slicing_->Finish();

  blockFirst_ = first;
  blockCount_ = 0;
  blockHit_ = -1;
  for (int64_t n = 0; n < sliceCount; ++n) {
    const Slice& slice = slices[static_cast<size_t>(n)];
    if (slice.failure) {
      // Nothing of a block that could not be read stays loaded.
      blockCount_ = 0;
      std::rethrow_exception(slice.failure);
    }
    if (blockHit_ < 0 && slice.hit >= 0) blockHit_ = slice.start + slice.hit;
    blockCount_ += slice.read;
    if (slice.read < slice.wanted) break;
  }
  recordsRead_ += blockCount_;
  return blockCount_ > 0;
}

}  // namespace norvella
