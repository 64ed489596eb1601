// The block scan. A block holds whole records only, at most up to the scan's last
// record, so a match that runs past the block's end would also run past a record's end
// and could never count: blocks need no overlap. After a hit the block stays loaded,
// and C)ontinue goes on inside it without reading again. Folding keeps every byte in its
// place, so a folded block has the same records, lines and columns as the block read.
#include "storage/CardScan.h"

#include <algorithm>
#include <cstring>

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
    if (from < blockFirst_ || from >= blockFirst_ + blockCount_) {
      if (!Load(from)) return 0;
    }
    const char* searched = matching_ == Matching::Exact ? block_.data() : folded_.data();
    const int64_t index =
        FindInRecords(block_.data(), searched, blockCount_, from - blockFirst_, searchText_);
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
  blockFirst_ = first;
  blockCount_ = readBlock_(first, wanted, block_.data());
  recordsRead_ += blockCount_;
  if (matching_ == Matching::IgnoringCaseAndAccents) {
    folded_.assign(block_.begin(), block_.begin() + blockCount_ * kRecordSize);
    FoldText(folded_.data(), folded_.size());
  }
  return blockCount_ > 0;
}

}  // namespace norvella
