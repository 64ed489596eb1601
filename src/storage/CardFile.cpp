// The card file: one descriptor, open for reading and writing and locked with flock from
// Open to Close. Its length is always a whole number of 768-byte records; a write that
// would leave it otherwise (a failed append) is cut back before the failure is thrown.
#include "storage/CardFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

void CardFile::Open(const std::string& path) {
  Close();
  bool created = false;
  FileDescriptor fd;
  for (int round = 0;; ++round) {
    fd = OpenOrCreateRegularFile(path, O_RDWR, created);
    TEST_SEAM(PauseBeforeLock());
    // The lock belongs to this open file: it is not lost when another descriptor of the
    // file closes, and it vanishes with the process, so a killed copy leaves none behind.
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) {
        throw Failure(path + ": the cards in this folder are in use by another copy of NORVELLA");
      }
      if (errno != EINTR) throw Failure(SystemMessage(path, errno));
      EndIfSignalled();
    }
    // The file opened may have lost its name before the lock was taken: a failing import
    // removes the card file it made while it holds the lock. Cards written to it would be
    // lost, so the name is opened again.
    if (NamesOpenFile(path, fd.get())) break;
    if (round == kOpenRounds) {
      throw Failure(path +
                    ": the file keeps being removed or replaced while it is opened; nothing was changed");
    }
  }

  // A change cut off by a crash is undone before anything looks at the files.
  note_ = RollBackLeftJournal(fd.get(), path);

  const int64_t length = FileLength(fd.get(), path);
  if (length % kRecordSize != 0) {
    throw Failure(path + ": its length, " + std::to_string(length) +
                  " bytes, is not a whole number of 768-byte cards; the file is left as it is");
  }
  // The folder is synced at every open: a copy killed after it removed a journal, before
  // it synced the folder, leaves a removal that a power cut would undo, and the journal
  // would then roll back a change this run already shows.
  if (created) SyncFile(fd.get(), path);
  SyncFolderOf(path, path);
  fd_ = std::move(fd);
  path_ = path;
  created_ = created;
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
}

}  // namespace norvella
