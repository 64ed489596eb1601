// The journal's bytes, integers as 8 bytes, least significant first:
//   "NORVELLA JOURNAL 1\n", the card file's length, the free-slot file's name (its
//   length, then its bytes), the kept length of the free-slot file, the old tail (its
//   length, then its bytes), the number of records, each record's number and its 768
//   old bytes, then, only for a change that writes the trash, the trash's length, the
//   number of its entries kept, each entry's number and its 1024 old bytes, and last an
//   FNV-1a checksum of everything before it.
#include "storage/Journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "base/AtomicReplace.h"
#include "base/Ending.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/Fnv1a.h"
#include "base/RegularFiles.h"
#include "base/VisibleText.h"
#include "base/WriteSteps.h"
#include "storage/FolderFiles.h"
#include "storage/FreeSlots.h"
#include "storage/TrashFile.h"

namespace norvella {

namespace {

constexpr std::string_view kMagic = "NORVELLA JOURNAL 1\n";

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Beside(const std::string& path, const std::string& name) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

void PutNumber(std::string& out, uint64_t value) {
  for (int k = 0; k < 8; ++k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

void PutBytes(std::string& out, std::string_view bytes) {
  PutNumber(out, bytes.size());
  out += bytes;
}

std::string Encode(const Undo& undo, const std::string& listName) {
  std::string out(kMagic);
  PutNumber(out, static_cast<uint64_t>(undo.cardLength));
  PutBytes(out, listName);
  PutNumber(out, static_cast<uint64_t>(undo.listKept));
  PutBytes(out, undo.listTail);
  PutNumber(out, undo.records.size());
  for (const auto& [record, card] : undo.records) {
    PutNumber(out, static_cast<uint64_t>(record));
    out.append(card.bytes.data(), kRecordSize);
  }
  if (undo.trashLength >= 0) {
    PutNumber(out, static_cast<uint64_t>(undo.trashLength));
    PutNumber(out, undo.trashEntries.size());
    for (const auto& [number, bytes] : undo.trashEntries) {
      PutNumber(out, static_cast<uint64_t>(number));
      out.append(bytes.data(), kTrashEntrySize);
    }
  }
  PutNumber(out, Fnv1a(out));
  return out;
}

// Reads the journal's fields in order; any field that runs past the end fails.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Number(uint64_t& value) {
    if (bytes_.size() - at_ < 8) return false;
    value = 0;
    for (int k = 0; k < 8; ++k) value |= uint64_t{static_cast<unsigned char>(bytes_[at_ + k])} << (8 * k);
    at_ += 8;
    return true;
  }
  bool Bytes(size_t size, std::string_view& out) {
    if (bytes_.size() - at_ < size) return false;
    out = bytes_.substr(at_, size);
    at_ += size;
    return true;
  }
  bool Counted(std::string_view& out) {
    uint64_t size;
    return Number(size) && size <= bytes_.size() && Bytes(static_cast<size_t>(size), out);
  }
  size_t at() const { return at_; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// What the files beside a journal allow it to ask for.
struct Limits {
  uint64_t cardLength = 0;   // the card file's length now
  uint64_t listLength = 0;   // the free-slot file's length now (0 when absent)
  uint64_t trashLength = 0;  // the trash's length now (0 when absent)
};

// What a journal's bytes turn out to be: not whole (cut off while it was written, so its
// change never began), whole and sound, or whole and asking for what no change of ours
// can have left (made or changed by something else), with what is wrong.
struct Decoded {
  std::optional<Undo> undo;
  std::string fault;  // "" unless whole and unsound
};

Decoded Faulty(std::string fault) {
  Decoded decoded;
  decoded.fault = std::move(fault);
  return decoded;
}

Decoded Decode(std::string_view bytes, const Limits& limits) {
  if (!bytes.starts_with(kMagic) || bytes.size() < kMagic.size() + 8) return {};
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  Reader check(bytes.substr(body.size()));
  uint64_t sum;
  if (!check.Number(sum) || sum != Fnv1a(body)) return {};

  Reader in(body);
  std::string_view field;
  uint64_t cardLength, kept, count;
  if (!in.Bytes(kMagic.size(), field) || !in.Number(cardLength) || !in.Counted(field)) {
    return Faulty("its fields run past its end");
  }
  const std::string listName(field);
  if (listName != kFreeSlotFileName) {
    return Faulty("it names \"" + VisibleText(listName.substr(0, 100)) + "\" as the free-slot list, not " +
                  kFreeSlotFileName);
  }
  if (cardLength % kRecordSize != 0) {
    return Faulty("its card file length, " + std::to_string(cardLength) +
                  " bytes, is not a whole number of cards");
  }
  if (cardLength > limits.cardLength) {
    return Faulty("it would make " + std::string(kCardFileName) + " " + std::to_string(cardLength) +
                  " bytes long, more than its " + std::to_string(limits.cardLength));
  }
  if (!in.Number(kept) || !in.Counted(field) || !in.Number(count))
    return Faulty("its fields run past its end");
  if (kept > limits.listLength) {
    return Faulty("it keeps " + std::to_string(kept) + " bytes of " + kFreeSlotFileName + ", which holds " +
                  std::to_string(limits.listLength));
  }
  Undo undo;
  undo.cardLength = static_cast<int64_t>(cardLength);
  undo.listKept = static_cast<int64_t>(kept);
  undo.listTail = std::string(field);
  const uint64_t cards = cardLength / kRecordSize;
  for (uint64_t k = 0; k < count; ++k) {
    uint64_t record;
    if (!in.Number(record) || !in.Bytes(kRecordSize, field)) return Faulty("its fields run past its end");
    // Compared as a count of records, never multiplied out: no number can overflow.
    if (record < 1 || record > cards) {
      return Faulty("it names record " + std::to_string(record) + ", outside the " + std::to_string(cards) +
                    " records it keeps");
    }
    Card card;
    std::memcpy(card.bytes.data(), field.data(), kRecordSize);
    undo.records.emplace_back(static_cast<int64_t>(record), card);
  }
  if (in.at() != body.size()) {
    uint64_t trashLength, entries;
    if (!in.Number(trashLength) || !in.Number(entries)) return Faulty("its fields run past its end");
    if (trashLength > limits.trashLength) {
      return Faulty("it would make " + std::string(kTrashFileName) + " " + std::to_string(trashLength) +
                    " bytes long, more than its " + std::to_string(limits.trashLength));
    }
    undo.trashLength = static_cast<int64_t>(trashLength);
    const uint64_t kept = trashLength / kTrashEntrySize;
    for (uint64_t k = 0; k < entries; ++k) {
      uint64_t number;
      if (!in.Number(number) || !in.Bytes(kTrashEntrySize, field))
        return Faulty("its fields run past its end");
      if (number < 1 || number > kept) {
        return Faulty("it names trash entry " + std::to_string(number) + ", outside the " +
                      std::to_string(kept) + " entries it keeps");
      }
      undo.trashEntries.emplace_back(static_cast<int64_t>(number), std::string(field));
    }
  }
  if (in.at() != body.size()) return Faulty("it holds bytes after its last record");
  Decoded decoded;
  decoded.undo = std::move(undo);
  return decoded;
}

// The trash back as the undo says, synced: the old entries over what took their place,
// an appended entry cut off. A trash that never came to be is left absent.
void ApplyToTrash(const Undo& undo, const std::string& trashPath) {
  const FileDescriptor trash = OpenRegularFile(trashPath, O_RDWR | O_NOFOLLOW);
  if (!trash) {
    if (errno == ENOENT && undo.trashLength == 0) return;
    throw Failure(SystemMessage(trashPath, errno));
  }
  for (const auto& [number, bytes] : undo.trashEntries) {
    WriteAt(trash.get(), bytes.data(), bytes.size(), (number - 1) * kTrashEntrySize, trashPath);
  }
  if (FileLength(trash.get(), trashPath) != undo.trashLength) {
    Truncate(trash.get(), undo.trashLength, trashPath);
  } else {
    SyncFile(trash.get(), trashPath);
  }
}

// Both files (and the trash, when the change wrote it) back as the undo says, synced.
void Apply(const Undo& undo, int cardFd, const std::string& cardPath, const std::string& listPath) {
  for (const auto& [record, card] : undo.records) {
    WriteAt(cardFd, card.bytes.data(), kRecordSize, (record - 1) * kRecordSize, cardPath);
  }
  if (FileLength(cardFd, cardPath) != undo.cardLength) {
    Truncate(cardFd, undo.cardLength, cardPath);
  } else {
    SyncFile(cardFd, cardPath);
  }

  bool created = false;
  const FileDescriptor list = OpenOrCreateRegularFile(listPath, O_RDWR | O_NOFOLLOW, created);
  const int64_t wanted = undo.listKept + static_cast<int64_t>(undo.listTail.size());
  // A list the change never reached is not written (no write in a full or read-only
  // place), but it is synced all the same: bytes that match in the page cache may be
  // the unsynced writes of a rollback cut off before, not yet on the disk.
  bool matches = false;
  if (FileLength(list.get(), listPath) == wanted) {
    std::string tail(undo.listTail.size(), '\0');
    matches = ReadAt(list.get(), tail.data(), tail.size(), undo.listKept, listPath) == tail.size() &&
              tail == undo.listTail;
  }
  if (!matches) {
    Truncate(list.get(), undo.listKept, listPath);
    WriteAt(list.get(), undo.listTail.data(), undo.listTail.size(), undo.listKept, listPath);
  }
  SyncFile(list.get(), listPath);
  if (created) SyncFolderOf(listPath, listPath);
  if (undo.trashLength >= 0) ApplyToTrash(undo, TrashPathFor(cardPath));
}

void Remove(const std::string& journalPath) {
  TEST_SEAM(CountWriteStep());
  if (RemoveName(journalPath) != 0 && errno != ENOENT) throw Failure(SystemMessage(journalPath, errno));
  SyncFolderOf(journalPath, journalPath);
}

}  // namespace

std::string JournalPathFor(const std::string& cardPath) {
  return cardPath + kJournalSuffix;
}

Journal::Journal(int cardFd, std::string cardPath, std::string listPath)
    : cardFd_(cardFd),
      cardPath_(std::move(cardPath)),
      listPath_(std::move(listPath)),
      journalPath_(JournalPathFor(cardPath_)) {}

Journal::~Journal() = default;

void Journal::Begin(const Undo& undo) {
  const std::string bytes = Encode(undo, NameOf(listPath_));
  // O_EXCL never follows a link and never takes over a file that is there already.
  FileDescriptor fd(OpenRetrying(journalPath_, O_WRONLY | O_CREAT | O_EXCL, 0666));
  if (!fd) throw Failure(SystemMessage(journalPath_, errno));
  try {
    // Held until the journal is gone: a reader beside this run tells a change in progress
    // from a journal that a run cut off left behind by this lock. A reader holds it only
    // for a moment, so the wait here is short.
    while (::flock(fd.get(), LOCK_EX) != 0) {
      if (errno != EINTR) throw Failure(SystemMessage(journalPath_, errno));
      EndIfSignalled();
    }
    WriteAll(fd.get(), bytes, journalPath_);
    SyncFile(fd.get(), journalPath_);
    SyncFolderOf(journalPath_, journalPath_);
  } catch (...) {
    fd.Reset();
    // A journal that is not whole counts for nothing; removing it is only tidiness.
    RemoveName(journalPath_);
    throw;
  }
  undo_ = undo;
  held_ = std::move(fd);
  active_ = true;
}

void Journal::Widen(const Undo& undo) {
  if (!active_) return Begin(undo);
  const std::string bytes = Encode(undo, NameOf(listPath_));
  FileReplacement wider(journalPath_);
  // The lock lives on the open file, so this copy keeps it once the replacement closes its own.
  FileDescriptor lock(::fcntl(wider.fd(), F_DUPFD_CLOEXEC, 0));
  if (!lock) throw Failure(SystemMessage(journalPath_, errno));
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) throw Failure(SystemMessage(journalPath_, errno));
    EndIfSignalled();
  }
  WriteAll(wider.fd(), bytes, journalPath_);
  wider.Commit();
  undo_ = undo;
  held_ = std::move(lock);
}

void Journal::Commit() {
  if (!active_) return;
  try {
    Remove(journalPath_);
  } catch (const Failure&) {
    // A folder that lets nothing be removed: an empty journal counts for nothing either.
    const FileDescriptor fd(OpenRetrying(journalPath_, O_WRONLY));
    if (!fd) throw;
    Truncate(fd.get(), 0, journalPath_);
  }
  held_.Reset();
  active_ = false;
}

void Journal::RollBack() {
  if (!active_) return;
  Apply(undo_, cardFd_, cardPath_, listPath_);
  Remove(journalPath_);
  held_.Reset();
  active_ = false;
}

std::string RollBackLeftJournal(int cardFd, const std::string& cardPath) {
  const std::string journalPath = JournalPathFor(cardPath);
  const std::string listPath = Beside(cardPath, kFreeSlotFileName);
  const std::string refused = "; it is not rolled back, and the cards are left as they are";
  // Never through a link: a journal is only ever a file this program made in the folder.
  const FileDescriptor fd = OpenRegularFile(journalPath, O_RDONLY | O_NOFOLLOW);
  if (!fd) {
    if (errno == ENOENT) return "";
    if (errno == ELOOP) throw Failure(journalPath + ": a symbolic link, not a journal" + refused);
    throw Failure(SystemMessage(journalPath, errno));
  }
  // No journal of this card file can be longer than its records and the longest list
  // with them; a longer file is not read.
  const int64_t records = FileLength(cardFd, cardPath) / kRecordSize + 1;
  const int64_t longest =
      4096 + records * (8 + kRecordSize) + FreeSlots::LongestFile(records) + 16 + (8 + kTrashEntrySize);
  const int64_t length = FileLength(fd.get(), journalPath);
  if (length > longest) {
    throw Failure(journalPath + ": its length, " + std::to_string(length) +
                  " bytes, is more than a journal of " + NameOf(cardPath) +
                  " can be; the file is left as it is");
  }
  const std::string bytes = ReadAllFrom(fd.get(), journalPath, static_cast<size_t>(length));

  // The rollback writes only the folder's own free-slot file, never through a link.
  Limits limits;
  limits.cardLength = static_cast<uint64_t>(FileLength(cardFd, cardPath));
  struct stat list;
  if (::lstat(listPath.c_str(), &list) == 0) {
    if (!S_ISREG(list.st_mode)) {
      throw Failure(journalPath + ": " + kFreeSlotFileName + " beside it is not a regular file" + refused);
    }
    limits.listLength = static_cast<uint64_t>(list.st_size);
  } else if (errno != ENOENT) {
    throw Failure(SystemMessage(listPath, errno));
  }
  try {
    limits.trashLength = static_cast<uint64_t>(TrashLength(TrashPathFor(cardPath)));
  } catch (const Failure&) {
    throw Failure(journalPath + ": " + kTrashFileName + " beside it is not a regular file" + refused);
  }
  const Decoded decoded = Decode(bytes, limits);
  if (!decoded.fault.empty()) throw Failure(journalPath + ": " + decoded.fault + refused);
  if (!decoded.undo) {
    // Removing it is tidiness only: a journal that is not whole is never rolled back.
    try {
      Remove(journalPath);
    } catch (const Failure&) {
    }
    if (bytes.empty()) return "";
    return journalPath +
           ": a journal cut off before its change began was removed; the cards are as they were";
  }
  Apply(*decoded.undo, cardFd, cardPath, listPath);
  Remove(journalPath);
  return cardPath + ": a change that was cut off was rolled back from " + NameOf(journalPath) +
         "; the cards are as they were before it";
}

}  // namespace norvella
