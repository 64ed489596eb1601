// The card file opened only for reading and never locked, for the commands that read
// the cards beside another run (export, find, query): a sync or an import holds the lock
// for its whole run, and a reader must not wait for it. The record count is taken once.
#pragma once

#include <cstdint>
#include <string>

#include "base/FileDescriptor.h"
namespace norvella {

class CardFileReader {
 public:
  // Opens the file and fixes its record count. A journal left behind by a change that
  // was cut off is rolled back first (when no running copy holds the lock); one that
  // belongs to a change in progress is waited for. Throws Failure naming the file when
  // it is absent, unreadable or not a regular file, or when its length is not a whole
  // number of records.
  explicit CardFileReader(const std::string& path);
  CardFileReader(const CardFileReader&) = delete;
  CardFileReader& operator=(const CardFileReader&) = delete;

  // The line that reports a journal left behind and rolled back at the open, or "".
  const std::string& recoveryNote() const { return note_; }

  // The number of records when the file was opened.
  int64_t Count() const { return count_; }

  // Records first..first+count-1 into `buffer` (count * 768 bytes); returns the whole
  // records read, fewer only when the file was cut short meanwhile.
  int64_t ReadBlock(int64_t first, int64_t count, char* buffer) const;

 private:
  std::string path_;
  FileDescriptor fd_;
  int64_t count_ = 0;
  std::string note_;
};

}  // namespace norvella
