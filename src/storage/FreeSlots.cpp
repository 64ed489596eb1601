// The free-slot list in memory mirrors "vant.d" after every change. Once the file holds
// the list in its own form, a Push appends the new top's line and a Pop cuts the old
// top's line off, each followed by fsync: a push cut off part-way leaves at most a torn
// last line, whose number, when it parses at all, names a record that loading keeps only
// if it holds the deleted mark; a pop is one truncation. Entries are unique (a bitmap by
// record number tells), and when loaded each names a record that holds the mark; the
// records are read with pread in file order, listed records that lie close together in
// one read, so a long list costs a read per block of the card file, not one per entry.
#include "storage/FreeSlots.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/AtomicReplace.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/RegularFiles.h"
#include "storage/Card.h"
#include "storage/CardFile.h"

namespace norvella {

namespace {

// Room for hand-edited spacing and stray lines on top of the longest list the card file
// allows.
constexpr int64_t kSlackBytes = 4096;

// The record number on one line (its line end already removed), or 0 when the line is
// not a space-padded run of digits.
int64_t ParseEntry(std::string_view line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  if (line.empty() || line.size() > 18) return 0;
  int64_t number = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

// The most records the list check reads at once: 768 KB.
constexpr int64_t kCheckBlockRecords = 1024;

// Which of the records (1..count, sorted, unique) hold the deleted mark, by record
// number. Throws Failure naming the card file when one cannot be read.
std::vector<bool> MarkedRecords(const CardFile& cards, int64_t count, const std::vector<int64_t>& records) {
  std::vector<bool> marked(static_cast<size_t>(count) + 1, false);
  std::vector<char> block;
  for (size_t at = 0; at < records.size();) {
    // From this record to the last listed one within a block of it, in one read.
    const int64_t first = records[at];
    size_t last = at;
    while (last + 1 < records.size() && records[last + 1] < first + kCheckBlockRecords) ++last;
    const int64_t length = records[last] - first + 1;
    block.resize(static_cast<size_t>(length) * kRecordSize);
    if (cards.ReadBlock(first, length, block.data()) != length) {
      throw Failure(cards.path() + ": records " + std::to_string(first) + " to " +
                    std::to_string(records[last]) + " cannot be read (the file holds " +
                    std::to_string(cards.Count()) + ")");
    }
    for (; at <= last; ++at) {
      const char* record = block.data() + (records[at] - first) * kRecordSize;
      marked[static_cast<size_t>(records[at])] = std::memcmp(record, kDeletedLine.data(), kLineLength) == 0;
    }
  }
  return marked;
}

// The file's line for one entry.
std::string LineOf(int64_t record) {
  std::string line = " ";
  line += std::to_string(record);
  line += " \r\n";
  return line;
}

}  // namespace

int64_t FreeSlots::LongestFile(int64_t cardCount) {
  // Each record can be on the list once, as " N \r\n".
  const int64_t lineLength = static_cast<int64_t>(std::to_string(cardCount).size()) + 4;
  return cardCount * lineLength + kSlackBytes;
}

void FreeSlots::Load(const std::string& path, const CardFile& cards) {
  path_ = path;
  entries_.clear();

  // Opened without blocking and checked to be a regular file, created empty when there
  // is none; an existing file is left unchanged.
  bool created = false;
  const FileDescriptor fd = OpenOrCreateRegularFile(path, O_RDONLY, created);
  if (created) SyncFolderOf(path, path);
  const int64_t longest = LongestFile(cards.Count());
  const int64_t length = FileLength(fd.get(), path);
  if (length > longest) {
    throw Failure(path + ": its length, " + std::to_string(length) +
                  " bytes, is more than a free-slot list of the " + std::to_string(cards.Count()) +
                  " records of " + cards.path() + " can take (" + std::to_string(longest) +
                  "); the file is left as it is");
  }
  const std::string text = ReadAllFrom(fd.get(), path, static_cast<size_t>(longest));
  onDisk_ = text;

  const int64_t count = cards.Count();
  listed_.assign(static_cast<size_t>(count) + 1, false);
  std::vector<int64_t> listedInFile;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const int64_t record = ParseEntry(line);
    if (record >= 1 && record <= count) listedInFile.push_back(record);
  }
  std::vector<int64_t> sorted = listedInFile;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // A slot is handed out only if its record really holds the mark: an entry left
  // behind by a save that was cut off before the list was rewritten names a live card.
  const std::vector<bool> marked = MarkedRecords(cards, count, sorted);
  for (const int64_t record : listedInFile) {
    if (!marked[static_cast<size_t>(record)] || Listed(record)) continue;
    SetListed(record, true);
    entries_.push_back(record);
  }
  inStep_ = text == Format(entries_);
}

bool FreeSlots::Listed(int64_t record) const {
  return record >= 0 && static_cast<size_t>(record) < listed_.size() && listed_[static_cast<size_t>(record)];
}

void FreeSlots::SetListed(int64_t record, bool listed) {
  if (record < 0) return;
  if (static_cast<size_t>(record) >= listed_.size()) listed_.resize(static_cast<size_t>(record) + 1, false);
  listed_[static_cast<size_t>(record)] = listed;
}

void FreeSlots::UndoOfPush(int64_t& kept, std::string& tail) const {
  kept = inStep_ ? static_cast<int64_t>(onDisk_.size()) : 0;
  tail = inStep_ ? std::string() : onDisk_;
}

void FreeSlots::UndoOfPop(int64_t& kept, std::string& tail) const {
  if (!inStep_ || entries_.empty()) {
    kept = 0;
    tail = onDisk_;
    return;
  }
  tail = LineOf(entries_.back());
  kept = static_cast<int64_t>(onDisk_.size() - tail.size());
}

void FreeSlots::Push(int64_t record) {
  // A number already on the list would hand its record out twice.
  if (Listed(record)) return;
  if (!inStep_) {
    entries_.push_back(record);
    try {
      Store();
    } catch (...) {
      entries_.pop_back();
      throw;
    }
    SetListed(record, true);
    return;
  }
  const std::string line = LineOf(record);
  const FileDescriptor fd = OpenRegularFile(path_, O_WRONLY | O_APPEND);
  if (!fd) throw Failure(SystemMessage(path_, errno));
  try {
    WriteAll(fd.get(), line, path_);
    SyncFile(fd.get(), path_);
  } catch (...) {
    // What reached the file is cut off again; the next change writes it whole all the same.
    TruncateQuietly(fd.get(), static_cast<int64_t>(onDisk_.size()));
    inStep_ = false;
    throw;
  }
  entries_.push_back(record);
  SetListed(record, true);
  onDisk_ += line;
}

// The top record holds a live card by now, so it leaves the list in memory even when the
// file cannot be changed; the entry left in the file is dropped when the list is loaded.
void FreeSlots::Pop() {
  if (entries_.empty()) return;
  const int64_t top = entries_.back();
  entries_.pop_back();
  SetListed(top, false);
  if (!inStep_) {
    Store();
    return;
  }
  const size_t kept = onDisk_.size() - LineOf(top).size();
  const FileDescriptor fd = OpenRegularFile(path_, O_WRONLY);
  try {
    if (!fd) throw Failure(SystemMessage(path_, errno));
    Truncate(fd.get(), static_cast<int64_t>(kept), path_);
  } catch (...) {
    // The file may still name the top; it is written whole at the next change.
    inStep_ = false;
    throw;
  }
  onDisk_.resize(kept);
}

void FreeSlots::Forget(int64_t record) {
  const auto found = std::find(entries_.begin(), entries_.end(), record);
  if (found == entries_.end()) return;
  entries_.erase(found);
  SetListed(record, false);
  try {
    Store();
  } catch (const Failure&) {
  }
}

bool FreeSlots::FileUnchanged() const {
  if (path_.empty()) return false;
  try {
    return ReadWholeFile(path_, onDisk_.size() + 1) == onDisk_;
  } catch (const Failure&) {
    return false;
  }
}

void FreeSlots::WriteBack() {
  if (path_.empty()) return;
  // Nothing is written when the file already holds the list (a read-only folder then
  // quits cleanly); a file that cannot be read is written anew.
  const std::string text = Format(entries_);
  std::string current;
  try {
    current = ReadWholeFile(path_, text.size() + 1);
  } catch (const Failure&) {
    current = text + "?";
  }
  if (current != text) Store();
}

std::string FreeSlots::Format(const std::vector<int64_t>& entries) {
  std::string text;
  for (int64_t record : entries) {
    text += ' ';
    text += std::to_string(record);
    text += " \r\n";
  }
  return text;
}

void FreeSlots::Store() {
  const std::string text = Format(entries_);
  // Until the new file is in place the file may hold neither list in its own form.
  inStep_ = false;
  ReplaceFileAtomically(path_, text);
  onDisk_ = text;
  inStep_ = true;
}

}  // namespace norvella
