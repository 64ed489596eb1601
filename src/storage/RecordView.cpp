// The mapping is shared and read-only, so it sees the page cache the card file's writes
// go through; an empty view maps nothing.
#include "storage/RecordView.h"

#include <sys/mman.h>

#include <cerrno>

#include "base/Failure.h"

namespace norvella {

RecordView::RecordView(const CardFile& cards, int64_t count) {
  if (count <= 0) return;
  if (cards.Count() < count) {
    throw Failure(cards.path() + ": the file holds " + std::to_string(cards.Count()) + " records, not " +
                  std::to_string(count));
  }
  length_ = static_cast<size_t>(count) * kRecordSize;
  void* mapped = ::mmap(nullptr, length_, PROT_READ, MAP_SHARED, cards.fd(), 0);
  if (mapped == MAP_FAILED) throw Failure(SystemMessage(cards.path(), errno));
  base_ = static_cast<const char*>(mapped);
}

RecordView::~RecordView() {
  if (base_ != nullptr) ::munmap(const_cast<char*>(base_), length_);
}

}  // namespace norvella
