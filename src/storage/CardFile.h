// The card file "vant.m": records of 768 bytes, record n at byte 768 * (n - 1), no
// header. A command holds the file locked (flock, exclusive) from its open to its end;
// the interactive program keeps it open all day but holds the lock only while it changes
// the cards, so that sync, import and the rest run beside it. Nothing is written
// without the lock. Every write is one pwrite of a whole record followed by fsync.
#pragma once

#include <cstdint>
#include <string>

#include "base/FileDescriptor.h"
#include "storage/Card.h"

namespace norvella {

class CardFile {
 public:
  CardFile() = default;
  CardFile(const CardFile&) = delete;
  CardFile& operator=(const CardFile&) = delete;

  // Opens the file for reading and writing, creating it empty when absent, takes the
  // lock and rolls back a journal left beside it (see recoveryNote). Throws Failure naming the file: when it
  // cannot be opened, when another copy holds the lock, when its length is not a whole number of records
  // (nothing is changed then), when it is not a regular file or a link to one.
  // The open waits up to waitMs for a lock another run holds (0: it refuses at once).
  // The lock is held on return, until Close or Unlock.
  void Open(const std::string& path, int64_t waitMs = 0);
  bool IsOpen() const { return fd_.valid(); }
  bool locked() const { return locked_; }

  // Takes the lock again for one change, waiting up to waitMs while another run holds it
  // (then throws Failure saying the cards are busy). Under the lock the name is followed
  // to the file it points at now, a journal left by a run that was cut off is rolled back
  // and the length is checked, as at Open. Returns whether the name pointed at another
  // file, which is open now instead.
  bool Lock(int64_t waitMs);
  // Lets the lock go, for a program that takes it again for each change.
  void Unlock();
  // Whether Open created the file (it was absent and this copy made it, then locked it).
  bool created() const { return created_; }
  // The line that reports a journal rolled back at Open, "" when there was none.
  const std::string& recoveryNote() const { return note_; }
  const std::string& path() const { return path_; }
  // The open file's descriptor, for a read-only view of its records.
  int fd() const { return fd_.get(); }

  // The number of records: the file's length divided by 768.
  int64_t Count() const;

  // Record n (1..Count()) into `card`; any other n throws Failure.
  void Read(int64_t n, Card& card) const;

  // Records first..first+count-1 into `buffer` (count * 768 bytes), in one read where
  // the system allows; for scans over the whole file. Returns the records read.
  int64_t ReadBlock(int64_t first, int64_t count, char* buffer) const;

  // The card as record n (1..Count()+1; Count()+1 appends), durable on return. A failed
  // append is cut back, so the file keeps a whole number of records.
  void Write(int64_t n, const Card& card);

  void Close();

 private:
  std::string path_;
  FileDescriptor fd_;
  bool created_ = false;
  bool locked_ = false;
  std::string note_;
};

}  // namespace norvella
