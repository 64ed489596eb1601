// The block scan. A block holds whole records only, at most up to the scan's last
// record, so a match that runs past the block's end would also run past a record's end
// and could never count: blocks need no overlap. After a hit the block stays loaded,
// and C)ontinue goes on inside it without reading again. Folding keeps every byte in its
// place, so a folded block has the same records, lines and columns as the block read.
// A block's slices are whole records too, so each slice is searched on its own and the
// block's first hit is the first hit of the first slice that has one. A slice that comes
// back short ends the block there, as one read of the whole block would have.
#include "storage/CardScan.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "base/TextFind.h"
#include "base/TextFold.h"

namespace norvella {

namespace {

bool IsLive(const char* record) {
  return !IsDeletedRecord(record);
}

// The index of the first record among `count` records at `records`, from index `from`
// on, that is live and holds `text` within one line of `searched` (the records
// themselves, or their folded copy); -1 when none does.
int64_t FindInRecords(const char* records, const char* searched, int64_t count, int64_t from,
                      std::string_view text) {
  from = std::max<int64_t>(from, 0);
  if (text.empty()) {
    // The empty text lies in line 1 of every card.
    for (int64_t record = from; record < count; ++record) {
      if (IsLive(records + record * kRecordSize)) return record;
    }
    return -1;
  }
  if (text.size() > static_cast<size_t>(kLineLength)) return -1;

  // One search over the whole rest of the block; each candidate is then checked for
  // the deleted mark of its card and for staying inside its line.
  const char* const end = searched + count * kRecordSize;
  const char* at = searched + from * kRecordSize;
  while (at < end) {
    const char* found = FindText(at, static_cast<size_t>(end - at), text);
    if (found == nullptr) return -1;
    const int64_t offset = found - searched;
    const int64_t record = offset / kRecordSize;
    if (!IsLive(records + record * kRecordSize)) {
      at = searched + (record + 1) * kRecordSize;
      continue;
    }
    // Records are whole lines, so the offset within the block gives the column.
    if (offset % kLineLength + static_cast<int64_t>(text.size()) <= kLineLength) return record;
    at = found + 1;
  }
  return -1;
}

// Runs work(0)..work(count - 1), all but the first on threads of their own; `work` must
// not throw. The threads start with every signal blocked, so that the handlers run on
// the program's own thread; a thread that cannot be started leaves its part to this one.
template <typename Work>
void RunInParallel(int64_t count, const Work& work) {
  std::vector<std::thread> threads;
  int64_t started = 1;
  if (count > 1) {
    sigset_t all, mine;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &mine);
    try {
      for (; started < count; ++started) threads.emplace_back(work, started);
    } catch (const std::system_error&) {
    }
    ::pthread_sigmask(SIG_SETMASK, &mine, nullptr);
  }
  work(0);
  for (int64_t part = started; part < count; ++part) work(part);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

CardScan::CardScan(const CardFile& cards, std::string_view searchText, int64_t lastRecord,
                   std::function<void()> serveEvents, int64_t blockRecords)
    : CardScan([&cards](int64_t first, int64_t count,
                        char* buffer) { return cards.ReadBlock(first, count, buffer); },
               searchText, Matching::Exact, lastRecord, std::move(serveEvents), blockRecords) {}

CardScan::CardScan(BlockReader readBlock, std::string_view searchText, Matching matching, int64_t lastRecord,
                   std::function<void()> serveEvents, int64_t blockRecords)
    : readBlock_(std::move(readBlock)),
      searchText_(matching == Matching::Exact ? std::string(searchText) : FoldedText(searchText)),
      matching_(matching),
      lastRecord_(lastRecord),
      serveEvents_(std::move(serveEvents)),
      blockRecords_(std::max<int64_t>(blockRecords, 1)) {}

int64_t CardScan::Find(int64_t from, Card& card) {
  from = std::max<int64_t>(from, 1);
  while (from <= lastRecord_) {
    int64_t index = -1;
    if (from < blockFirst_ || from >= blockFirst_ + blockCount_) {
      if (!Load(from)) return 0;
      index = blockHit_;
    } else {
      const char* searched = matching_ == Matching::Exact ? block_.data() : folded_.data();
      index = FindInRecords(block_.data(), searched, blockCount_, from - blockFirst_, searchText_);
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
  const bool folding = matching_ == Matching::IgnoringCaseAndAccents;
  if (folding && folded_.size() < block_.size()) folded_.resize(block_.size());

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
  RunInParallel(sliceCount, [&](int64_t n) {
    Slice& slice = slices[static_cast<size_t>(n)];
    if (slice.wanted <= 0) return;
    try {
      char* records = block_.data() + slice.start * kRecordSize;
      slice.read = readBlock_(first + slice.start, slice.wanted, records);
      const char* searched = records;
      if (folding) {
        char* folded = folded_.data() + slice.start * kRecordSize;
        std::memcpy(folded, records, static_cast<size_t>(slice.read) * kRecordSize);
        FoldText(folded, static_cast<size_t>(slice.read) * kRecordSize);
        searched = folded;
      }
      slice.hit = FindInRecords(records, searched, slice.read, 0, searchText_);
    } catch (...) {
      slice.failure = std::current_exception();
    }
  });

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
