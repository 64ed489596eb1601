// The card file: one descriptor, open for reading and writing and locked with flock from
// Open to Close, or from each Lock to its Unlock. Its length is always a whole number of
// 768-byte records; a write that would leave it otherwise (a failed append) is cut back
// before the failure is thrown.
#include "storage/CardFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "base/Ending.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/RegularFiles.h"
#include "base/WriteSteps.h"
#include "storage/Journal.h"

namespace norvella {

namespace {

// Opens that find the name gone after the lock before the open gives up.
constexpr int kOpenRounds = 100;
// How often a wait for the lock tries again.
constexpr int kLockPollMs = 10;

// Takes the lock on the open file, waiting up to waitMs while another holds it. The
// ending signal is looked at only after a try that failed, so that a run ending by a
// signal still takes a free lock to keep its card.
void TakeLock(int fd, const std::string& path, int64_t waitMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      if (std::chrono::steady_clock::now() >= until) {
        if (waitMs == 0)
          throw Failure(path + ": the cards in this folder are in use by another copy of NORVELLA");
        throw Failure(path +
                      ": another run of NORVELLA (a sync, an import) is changing the cards; try again");
      }
      EndIfSignalled();
      std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
      continue;
    }
    if (errno != EINTR) throw Failure(SystemMessage(path, errno));
    EndIfSignalled();
  }
}

// The file the name points at, open and locked. The file opened may have lost its name
// before the lock was taken: a failing import removes the card file it made while it
// holds the lock. Cards written to it would be lost, so the name is opened again.
FileDescriptor OpenLocked(const std::string& path, int64_t waitMs, bool& created) {
  for (int round = 0;; ++round) {
    FileDescriptor fd = OpenOrCreateRegularFile(path, O_RDWR, created);
    TEST_SEAM(PauseBeforeLock());
    // The lock belongs to this open file: it is not lost when another descriptor of the
    // file closes, and it vanishes with the process, so a killed copy leaves none behind.
    TakeLock(fd.get(), path, waitMs);
    if (NamesOpenFile(path, fd.get())) return fd;
    if (round == kOpenRounds) {
      throw Failure(path +
                    ": the file keeps being removed or replaced while it is opened; nothing was changed");
    }
  }
}

// What the holder of a fresh lock does before anything looks at the files: a change cut
// off by a crash is undone, and the length is checked. Returns the rollback's line.
std::string SettleUnderLock(int fd, const std::string& path) {
  std::string note = RollBackLeftJournal(fd, path);
  const int64_t length = FileLength(fd, path);
  if (length % kRecordSize != 0) {
    throw Failure(path + ": its length, " + std::to_string(length) +
                  " bytes, is not a whole number of 768-byte cards; the file is left as it is");
  }
  return note;
}

}  // namespace

void CardFile::Open(const std::string& path, int64_t waitMs) {
  Close();
  bool created = false;
  FileDescriptor fd = OpenLocked(path, waitMs, created);
  note_ = SettleUnderLock(fd.get(), path);
  // The folder is synced at every open: a copy killed after it removed a journal, before
  // it synced the folder, leaves a removal that a power cut would undo, and the journal
  // would then roll back a change this run already shows.
  if (created) SyncFile(fd.get(), path);
  SyncFolderOf(path, path);
  fd_ = std::move(fd);
  path_ = path;
  created_ = created;
  locked_ = true;
}

bool CardFile::Lock(int64_t waitMs) {
  if (locked_) return false;
  TakeLock(fd_.get(), path_, waitMs);
  const bool anew = !NamesOpenFile(path_, fd_.get());
  try {
    if (anew) {
      // Replaced or removed meanwhile: the lock goes with the file the name points at now.
      ::flock(fd_.get(), LOCK_UN);
      bool created = false;
      fd_ = OpenLocked(path_, waitMs, created);
      if (created) {
        SyncFile(fd_.get(), path_);
        SyncFolderOf(path_, path_);
      }
    }
    const std::string note = SettleUnderLock(fd_.get(), path_);
    if (!note.empty()) note_ = note;
  } catch (...) {
    ::flock(fd_.get(), LOCK_UN);
    throw;
  }
  locked_ = true;
  return anew;
}

void CardFile::Unlock() {
  if (!locked_) return;
  ::flock(fd_.get(), LOCK_UN);
  locked_ = false;
}

int64_t CardFile::Count() const {
  return FileLength(fd_.get(), path_) / kRecordSize;
}

void CardFile::Read(int64_t n, Card& card) const {
  if (n < 1 || ReadBlock(n, 1, card.bytes.data()) != 1) {
    throw Failure(path_ + ": there is no record " + std::to_string(n) + " (the file holds " +
                  std::to_string(Count()) + ")");
  }
}

int64_t CardFile::ReadBlock(int64_t first, int64_t count, char* buffer) const {
  if (first < 1 || count <= 0) return 0;
  const size_t size = static_cast<size_t>(count) * kRecordSize;
  const size_t got = ReadAt(fd_.get(), buffer, size, (first - 1) * kRecordSize, path_);
  return static_cast<int64_t>(got / kRecordSize);
}

void CardFile::Write(int64_t n, const Card& card) {
  const int64_t count = Count();
  if (n < 1 || n > count + 1) {
    throw Failure(path_ + ": record " + std::to_string(n) + " cannot be written (the file holds " +
                  std::to_string(count) + ")");
  }
  try {
    WriteAt(fd_.get(), card.bytes.data(), kRecordSize, (n - 1) * kRecordSize, path_);
    SyncFile(fd_.get(), path_);
  } catch (const Failure&) {
    // An append that stopped part-way would leave a torn record at the end.
    if (n == count + 1) TruncateQuietly(fd_.get(), count * kRecordSize);
    throw;
  }
}

void CardFile::Close() {
  fd_.Reset();
  locked_ = false;
}

}  // namespace norvella
