// A read-only view of the card file's records 1..count, mapped into memory, for reports
// that visit every card in an order of their own (the sorted print runs): a record is a
// pointer into the page cache, with no read call per card. The count is fixed when the
// view is made; the card file's lock keeps other copies of the program from cutting the
// file shorter while the view lives.
#pragma once

#include <cstdint>

#include "storage/Card.h"
#include "storage/CardFile.h"

namespace norvella {

class RecordView {
 public:
  // Maps records 1..count of the open card file; throws Failure naming the file when the
  // file holds fewer or cannot be mapped.
  RecordView(const CardFile& cards, int64_t count);
  ~RecordView();
  RecordView(const RecordView&) = delete;
  RecordView& operator=(const RecordView&) = delete;

  // The 768 bytes of record n, 1..count.
  const char* Record(int64_t n) const { return base_ + (n - 1) * kRecordSize; }

 private:
  const char* base_ = nullptr;
  size_t length_ = 0;
};

}  // namespace norvella
