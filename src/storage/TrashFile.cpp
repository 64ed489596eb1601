// An entry's 1024 bytes, integers as 8 bytes, least significant first:
//   0-15 "NORVELLA TRASH 1", 16-23 the time, 24-31 the record, 32 how (1-4), 33 1 when
//   restored else 0, 34-247 zeros, 248-255 an FNV-1a checksum of every other byte of the
//   entry, 256-1023 the card's 768 bytes.
// 1024 divides a page, so an entry written with one pwrite never spans two pages.
#include "storage/TrashFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/Fnv1a.h"
#include "base/RegularFiles.h"
#include "storage/FolderFiles.h"

namespace norvella {

namespace {

// Turns a trash entry into its fixed block of bytes and back, and reads and writes those blocks in
// the trash file. Writers encode an entry, put it at a place computed from its number or from the
// old length, and sync before returning. Readers pass every block through DecodeTrashEntry, which
// words the fault, and the reader adds the path and entry number and throws. No state is kept
// between calls: each one opens the file anew, and the caller supplies the length or number to
// work at.
constexpr std::string_view kMagic = "NORVELLA TRASH 1";
constexpr size_t kTimeAt = 16, kRecordAt = 24, kHowAt = 32, kRestoredAt = 33, kSumAt = 248, kCardAt = 256;
// Entries read at a time by ReadTrash.
constexpr int64_t kEntriesPerRead = 256;

// Every byte of a whole entry but the checksum's own.
uint64_t Checksum(std::string_view bytes) {
  return Fnv1a(bytes.substr(kCardAt), Fnv1a(bytes.substr(0, kSumAt)));
}

// Byte k takes bits 8k to 8k+7, so 258 is stored as 2, 1 and six zeros whatever the machine's byte
// order.
void PutNumber(std::string& out, size_t at, uint64_t value) {
  for (int k = 0; k < 8; ++k) out[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

uint64_t GetNumber(std::string_view in, size_t at) {
  uint64_t value = 0;
  // The cast to unsigned char comes first because a plain char may be signed: a byte of 0x80 would
  // otherwise widen to a negative number and set all the higher bits.
  for (int k = 0; k < 8; ++k) value |= uint64_t{static_cast<unsigned char>(in[at + k])} << (8 * k);
  return value;
}

// Gives the byte range, both ends included, so that damage can be found in the file: entry 3 is
// bytes 2048-3071.
std::string EntryName(const std::string& trashPath, int64_t number) {
  return trashPath + ": entry " + std::to_string(number) + " (bytes " +
         std::to_string((number - 1) * kTrashEntrySize) + "-" + std::to_string(number * kTrashEntrySize - 1) +
         ")";
}

// Opens the trash for writing, creating it when absent, never through a link. It does
// not look at the ending signal, as the base helper does: a card cut off by that signal
// is written into the trash while the run ends.
FileDescriptor OpenForWriting(const std::string& trashPath, bool& created) {
  // O_EXCL makes success mean that this very call created the file, which is how `created` can be
  // relied on for the folder sync. A symbolic link at the name also fails with EEXIST and is then
  // refused by the O_NOFOLLOW open below.
  FileDescriptor fd(OpenRetrying(trashPath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666));
  created = fd.valid();
  if (created) return fd;
  if (errno != EEXIST) throw Failure(SystemMessage(trashPath, errno));
  fd = OpenRegularFile(trashPath, O_RDWR | O_NOFOLLOW);
  if (!fd) throw Failure(SystemMessage(trashPath, errno));
  return fd;
}

// Entry `number` read from the open trash, "" in `fault` when sound.
TrashEntry ReadEntryAt(int fd, const std::string& trashPath, int64_t number, std::string& fault) {
  std::string bytes(kTrashEntrySize, '\0');
  bytes.resize(ReadAt(fd, bytes.data(), bytes.size(), (number - 1) * kTrashEntrySize, trashPath));
  TrashEntry entry;
  fault = DecodeTrashEntry(bytes, entry);
  return entry;
}

}  // namespace

TrashEntry TakenOutPlaceHolder() {
  TrashEntry entry;
  entry.time = 0;
  entry.record = 0;
  entry.restored = true;
  return entry;
}

bool IsTakenOutPlaceHolder(const TrashEntry& entry) {
  return entry.restored && entry.time == 0 && entry.record == 0 && entry.card == Card();
}

const char* TrashHowName(TrashHow how) {
  switch (how) {
    case TrashHow::Deleted:
      return "deleted";
    case TrashHow::Abandoned:
      return "abandoned";
    case TrashHow::CutOff:
      return "cut off";
    case TrashHow::DeletedBySync:
      return "deleted by sync";
  }
  // Reached only by a value outside the enum; DecodeTrashEntry lets none through.
  return "?";
}

std::string EncodeTrashEntry(const TrashEntry& entry) {
  // Starting from zeros fills the unused bytes with a fixed value, which matters because the
  // checksum covers them too.
  std::string out(kTrashEntrySize, '\0');
  std::memcpy(out.data(), kMagic.data(), kMagic.size());
  PutNumber(out, kTimeAt, static_cast<uint64_t>(entry.time));
  PutNumber(out, kRecordAt, static_cast<uint64_t>(entry.record));
  out[kHowAt] = static_cast<char>(entry.how);
  out[kRestoredAt] = entry.restored ? 1 : 0;
  std::memcpy(out.data() + kCardAt, entry.card.bytes.data(), kRecordSize);
  // Must stay the last step: a field stored after it would leave the entry failing its own
  // checksum.
  PutNumber(out, kSumAt, Checksum(out));
  return out;
}

std::string DecodeTrashEntry(std::string_view bytes, TrashEntry& entry) {
  if (bytes.size() != kTrashEntrySize)
    return "it is cut off after " + std::to_string(bytes.size()) + " bytes";
  if (!bytes.starts_with(kMagic)) return "it does not begin with \"" + std::string(kMagic) + "\"";
  if (GetNumber(bytes, kSumAt) != Checksum(bytes)) return "its checksum does not match";
  const auto how = static_cast<unsigned char>(bytes[kHowAt]);
  const auto restored = static_cast<unsigned char>(bytes[kRestoredAt]);
  if (how < 1 || how > 4) return "it names no way a card goes (" + std::to_string(how) + ")";
  if (restored > 1) return "its restored mark is " + std::to_string(restored) + ", not 0 or 1";
  entry.time = static_cast<int64_t>(GetNumber(bytes, kTimeAt));
  entry.record = static_cast<int64_t>(GetNumber(bytes, kRecordAt));
  entry.how = static_cast<TrashHow>(how);
  entry.restored = restored == 1;
  std::memcpy(entry.card.bytes.data(), bytes.data() + kCardAt, kRecordSize);
  return "";
}

std::string TrashPathFor(const std::string& cardPath) {
  const size_t slash = cardPath.rfind('/');
  return slash == std::string::npos ? kTrashFileName : cardPath.substr(0, slash + 1) + kTrashFileName;
}

int64_t TrashLength(const std::string& trashPath) {
  struct stat status;
  // lstat looks at the name itself, so a symbolic link is reported as not a regular file, in line
  // with the opens here that refuse to follow one.
  if (::lstat(trashPath.c_str(), &status) != 0) {
    if (errno == ENOENT) return 0;
    throw Failure(SystemMessage(trashPath, errno));
  }
  if (!S_ISREG(status.st_mode)) throw Failure(trashPath + ": not a regular file");
  return static_cast<int64_t>(status.st_size);
}

std::string DamagedTrashPathFor(const std::string& trashPath) {
  return trashPath + kDamagedTrashSuffix;
}

void KeepDamagedTrashBytes(const std::string& trashPath, std::string_view bytes) {
  const std::string keptPath = DamagedTrashPathFor(trashPath);
  bool created = false;
  const FileDescriptor fd = OpenForWriting(keptPath, created);
  // At its length, never over what is there: a cut-off keeping before leaves only more.
  WriteAt(fd.get(), bytes.data(), bytes.size(), FileLength(fd.get(), keptPath), keptPath);
  SyncFile(fd.get(), keptPath);
  if (created) SyncFolderOf(keptPath, keptPath);
}

DamagedTrashEnd FindDamagedTrashEnd(const std::string& trashPath) {
  DamagedTrashEnd end;
  const int64_t length = TrashLength(trashPath);
  end.soundLength = length;
  if (length == 0) return end;
  const FileDescriptor fd = OpenRegularFile(trashPath, O_RDONLY | O_NOFOLLOW);
  if (!fd) throw Failure(SystemMessage(trashPath, errno));
  const int64_t last = NextTrashPlace(length) / kTrashEntrySize;
  int64_t sound = last;
  std::string fault, firstFault;
  for (; sound >= 1; --sound) {
    ReadEntryAt(fd.get(), trashPath, sound, fault);
    if (fault.empty()) break;
    firstFault = fault;
  }
  if (sound == last) return end;
  end.soundLength = sound * kTrashEntrySize;
  end.bytes.resize(static_cast<size_t>(length - end.soundLength));
  end.bytes.resize(ReadAt(fd.get(), end.bytes.data(), end.bytes.size(), end.soundLength, trashPath));
  const bool one = sound + 1 == last;
  const std::string which = one ? "entry " + std::to_string(last)
                                : "entries " + std::to_string(sound + 1) + "-" + std::to_string(last);
  end.note = trashPath + ": " + which + " at its end " + (one ? "was" : "were") + " damaged (" + firstFault +
             "); " + std::to_string(end.bytes.size()) + " bytes moved to " + DamagedTrashPathFor(trashPath);
  return end;
}

int64_t AppendTrashEntry(const std::string& trashPath, int64_t length, const TrashEntry& entry) {
  bool created = false;
  const FileDescriptor fd = OpenForWriting(trashPath, created);
  const int64_t at = NextTrashPlace(length);
  const std::string bytes = EncodeTrashEntry(entry);
  try {
    WriteAt(fd.get(), bytes.data(), bytes.size(), at, trashPath);
    if (FileLength(fd.get(), trashPath) > at + kTrashEntrySize) {
      Truncate(fd.get(), at + kTrashEntrySize, trashPath);
    } else {
      SyncFile(fd.get(), trashPath);
    }
    if (created) SyncFolderOf(trashPath, trashPath);
  } catch (const Failure&) {
    TruncateQuietly(fd.get(), length);
    throw;
  }
  return at / kTrashEntrySize + 1;
}

// The whole entry is written even when one mark changes, since the checksum changes with it.
// `number` is not checked against the length, so it must be that of an entry already there; an
// absent trash is not created.
void RewriteTrashEntry(const std::string& trashPath, int64_t number, const TrashEntry& entry) {
  const FileDescriptor fd = OpenRegularFile(trashPath, O_RDWR | O_NOFOLLOW);
  if (!fd) throw Failure(SystemMessage(trashPath, errno));
  const std::string bytes = EncodeTrashEntry(entry);
  WriteAt(fd.get(), bytes.data(), bytes.size(), (number - 1) * kTrashEntrySize, trashPath);
  SyncFile(fd.get(), trashPath);
}

TrashEntry ReadTrashEntry(const std::string& trashPath, int64_t number) {
  const FileDescriptor fd = OpenRegularFile(trashPath, O_RDONLY | O_NOFOLLOW);
  if (!fd) {
    if (errno == ENOENT)
      throw Failure(trashPath + ": the trash is empty; it holds no entry " + std::to_string(number));
    throw Failure(SystemMessage(trashPath, errno));
  }
  // A cut-off last entry counts, so that it is named damaged rather than absent.
  const int64_t entries = NextTrashPlace(FileLength(fd.get(), trashPath)) / kTrashEntrySize;
  if (number < 1 || number > entries) {
    throw Failure(trashPath + ": no entry " + std::to_string(number) + "; the trash holds " +
                  std::to_string(entries) + (entries == 1 ? " entry" : " entries"));
  }
  std::string fault;
  const TrashEntry entry = ReadEntryAt(fd.get(), trashPath, number, fault);
  if (!fault.empty()) throw Failure(EntryName(trashPath, number) + " is damaged: " + fault);
  return entry;
}

std::string PassedOverNote(const std::string& trashPath, const DamagedTrashEntry& damaged) {
  return trashPath + ": entry " + std::to_string(damaged.number) + " is damaged (" + damaged.fault +
         "); passed over";
}

std::vector<NumberedTrashEntry> ReadTrash(const std::string& trashPath, bool changeInProgress,
                                          std::vector<DamagedTrashEntry>* damaged) {
  std::vector<NumberedTrashEntry> entries;
  const FileDescriptor fd = OpenRegularFile(trashPath, O_RDONLY | O_NOFOLLOW);
  if (!fd) {
    if (errno == ENOENT) return entries;
    throw Failure(SystemMessage(trashPath, errno));
  }
  const int64_t length = FileLength(fd.get(), trashPath);
  const int64_t count = NextTrashPlace(length) / kTrashEntrySize;
  std::string block;
  for (int64_t first = 1; first <= count; first += kEntriesPerRead) {
    const int64_t inBlock = std::min(kEntriesPerRead, count - first + 1);
    block.resize(static_cast<size_t>(inBlock * kTrashEntrySize));
    block.resize(ReadAt(fd.get(), block.data(), block.size(), (first - 1) * kTrashEntrySize, trashPath));
    for (int64_t k = 0; k < inBlock; ++k) {
      const size_t at = static_cast<size_t>(k * kTrashEntrySize);
      const std::string_view bytes =
          std::string_view(block).substr(std::min(at, block.size()), kTrashEntrySize);
      NumberedTrashEntry numbered{first + k, {}};
      const std::string fault = DecodeTrashEntry(bytes, numbered.entry);
      if (!fault.empty()) {
        if (changeInProgress && numbered.number == count) return entries;
        if (damaged) damaged->push_back({numbered.number, fault});
        continue;
      }
      entries.push_back(numbered);
    }
  }
  return entries;
}

}  // namespace norvella
