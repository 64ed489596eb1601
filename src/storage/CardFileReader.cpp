// A program appending a card this very moment can show a part of it for a moment, so
// an uneven length is looked at again a few times before it counts as damage.
#include "storage/CardFileReader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "base/Ending.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/RegularFiles.h"
#include "storage/Card.h"
#include "storage/Journal.h"

namespace norvella {

namespace {

// Waits of 10 ms for a change in progress to end: two seconds.
constexpr int kJournalWaits = 200;

int64_t WholeLength(int fd, const std::string& path) {
  int64_t length = FileLength(fd, path);
  for (int tries = 0; length % kRecordSize != 0 && tries < 20; ++tries) {
    EndIfSignalled();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    length = FileLength(fd, path);
  }
  if (length % kRecordSize != 0) {
    throw Failure(path + ": its length, " + std::to_string(length) +
                  " bytes, is not a whole number of 768-byte cards");
  }
  return length;
}

// Whether the journal at `path` belongs to a change in progress: the copy making the
// change holds the journal's lock from its first byte until it is removed, so a whole
// journal whose lock is free was left behind by a run that was cut off (or whose rollback
// failed). An empty journal may be one just made, not yet locked: it counts as in
// progress, and it holds nothing to roll back anyway.
bool ChangeInProgress(const std::string& path) {
  const FileDescriptor fd(OpenRetrying(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return errno != ENOENT && errno != ELOOP;
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) return true;
  struct stat info;
  return ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0;
}

// A journal beside the card file is either a change in progress by the copy holding the
// lock, which ends it within moments, or one left by a copy that was cut off, which the
// reader rolls back itself once it holds the lock, or names when a running copy holds
// the lock (that copy rolls it back at its next start).
std::string SettleJournal(const std::string& path) {
  const std::string journal = JournalPathFor(path);
  bool writable = true;
  for (int tries = 0; tries < kJournalWaits; ++tries) {
    if (::access(journal.c_str(), F_OK) != 0) return "";
    EndIfSignalled();
    const FileDescriptor fd(OpenRetrying(path, O_RDWR));
    // A rollback goes only into the file the name still points at once the lock is held.
    if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      if (NamesOpenFile(path, fd.get())) return RollBackLeftJournal(fd.get(), path);
      continue;
    }
    if (!fd && errno != EACCES && errno != EROFS) throw Failure(SystemMessage(path, errno));
    writable = writable && fd.valid();
    if (fd && !ChangeInProgress(journal)) {
      throw Failure(path + ": " + journal +
                    " was left behind by a run that was cut off, and the copy of NORVELLA running in "
                    "this folder holds the cards; quit it and start it again to roll the change back");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!writable) {
    throw Failure(path + ": a change that was cut off left " + journal +
                  " behind, and rolling it back needs write access to the card file");
  }
  throw Failure(path + ": another copy of NORVELLA is in the middle of changing the cards; try again");
}

}  // namespace

CardFileReader::CardFileReader(const std::string& path) : path_(path) {
  FileDescriptor fd = OpenRegularFile(path, O_RDONLY);
  if (!fd) throw Failure(SystemMessage(path, errno));
  note_ = SettleJournal(path);
  count_ = WholeLength(fd.get(), path) / kRecordSize;
  fd_ = std::move(fd);
}

int64_t CardFileReader::ReadBlock(int64_t first, int64_t count, char* buffer) const {
  if (first < 1 || count <= 0) return 0;
  const size_t got =
      ReadAt(fd_.get(), buffer, static_cast<size_t>(count) * kRecordSize, (first - 1) * kRecordSize, path_);
  return static_cast<int64_t>(got / kRecordSize);
}

}  // namespace norvella
