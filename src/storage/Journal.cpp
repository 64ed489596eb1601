// The journal's bytes, integers as 8 bytes, least significant first:
//   "NORVELLA JOURNAL 1\n", the card file's length, the free-slot file's name (its
//   length, then its bytes), the kept length of the free-slot file, the old tail (its
//   length, then its bytes), the number of records, each record's number and its 768
//   old bytes, and last an FNV-1a checksum of everything before it.
#include "storage/Journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/RegularFiles.h"
#include "base/WriteSteps.h"
#include "storage/FolderFiles.h"
#include "storage/FreeSlots.h"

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

uint64_t Checksum(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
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
  PutNumber(out, Checksum(out));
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

// The undo a whole journal holds, or nothing when it is cut short or damaged.
std::optional<Undo> Decode(std::string_view bytes, std::string& listName) {
  if (!bytes.starts_with(kMagic) || bytes.size() < kMagic.size() + 8) return std::nullopt;
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  Reader check(bytes.substr(body.size()));
  uint64_t sum;
  if (!check.Number(sum) || sum != Checksum(body)) return std::nullopt;

  Reader in(body);
  std::string_view field;
  uint64_t cardLength, kept, count;
  Undo undo;
  if (!in.Bytes(kMagic.size(), field) || !in.Number(cardLength) || !in.Counted(field)) return std::nullopt;
  listName = std::string(field);
  if (listName.empty() || listName.find('/') != std::string::npos) return std::nullopt;
  if (!in.Number(kept) || !in.Counted(field) || !in.Number(count)) return std::nullopt;
  undo.cardLength = static_cast<int64_t>(cardLength);
  undo.listKept = static_cast<int64_t>(kept);
  undo.listTail = std::string(field);
  if (undo.cardLength < 0 || undo.cardLength % kRecordSize != 0 || undo.listKept < 0) return std::nullopt;
  for (uint64_t k = 0; k < count; ++k) {
    uint64_t record;
    if (!in.Number(record) || !in.Bytes(kRecordSize, field)) return std::nullopt;
    Card card;
    std::memcpy(card.bytes.data(), field.data(), kRecordSize);
    undo.records.emplace_back(static_cast<int64_t>(record), card);
  }
  if (in.at() != body.size()) return std::nullopt;
  return undo;
}

// Both files back as the undo says, synced.
void Apply(const Undo& undo, int cardFd, const std::string& cardPath, const std::string& listPath) {
  for (const auto& [record, card] : undo.records) {
    // A record past the old end goes with the cut below.
    if (record < 1 || record * kRecordSize > undo.cardLength) continue;
    WriteAt(cardFd, card.bytes.data(), kRecordSize, (record - 1) * kRecordSize, cardPath);
  }
  if (FileLength(cardFd, cardPath) != undo.cardLength) {
    Truncate(cardFd, undo.cardLength, cardPath);
  } else {
    SyncFile(cardFd, cardPath);
  }

  bool created = false;
  const FileDescriptor list = OpenOrCreateRegularFile(listPath, O_RDWR, created);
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
  active_ = true;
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
  active_ = false;
}

void Journal::RollBack() {
  if (!active_) return;
  Apply(undo_, cardFd_, cardPath_, listPath_);
  Remove(journalPath_);
  active_ = false;
}

std::string RollBackLeftJournal(int cardFd, const std::string& cardPath) {
  const std::string journalPath = JournalPathFor(cardPath);
  const FileDescriptor fd = OpenRegularFile(journalPath, O_RDONLY);
  if (!fd) {
    if (errno == ENOENT) return "";
    throw Failure(SystemMessage(journalPath, errno));
  }
  // No journal of this card file can be longer than its records and the longest list
  // with them; a longer file is not read.
  const int64_t records = FileLength(cardFd, cardPath) / kRecordSize + 1;
  const int64_t longest = 4096 + records * (8 + kRecordSize) + FreeSlots::LongestFile(records);
  const int64_t length = FileLength(fd.get(), journalPath);
  if (length > longest) {
    throw Failure(journalPath + ": its length, " + std::to_string(length) +
                  " bytes, is more than a journal of " + NameOf(cardPath) +
                  " can be; the file is left as it is");
  }
  const std::string bytes = ReadAllFrom(fd.get(), journalPath, static_cast<size_t>(length));
  std::string listName;
  const std::optional<Undo> undo = Decode(bytes, listName);
  if (!undo) {
    // Removing it is tidiness only: a journal that is not whole is never rolled back.
    try {
      Remove(journalPath);
    } catch (const Failure&) {
    }
    if (bytes.empty()) return "";
    return journalPath +
           ": a journal cut off before its change began was removed; the cards are as they were";
  }
  Apply(*undo, cardFd, cardPath, Beside(cardPath, listName));
  Remove(journalPath);
  return cardPath + ": a change that was cut off was rolled back from " + NameOf(journalPath) +
         "; the cards are as they were before it";
}

}  // namespace norvella
