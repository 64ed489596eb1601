// The free-slot list in memory mirrors "vant.d" after every change: each Push and Pop
// writes the whole list to a temporary file, syncs it and renames it over "vant.d", so
// the file is always either the old list or the new one. Entries are unique and, when
// loaded, each names a record that holds the deleted mark.
#include "storage/FreeSlots.h"

#include <fcntl.h>

#include <algorithm>
#include <unordered_set>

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
  std::unordered_set<int64_t> seen;
  Card card;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A slot is handed out only if its record really holds the mark: an entry left
    // behind by a save that was cut off before the list was rewritten names a live card.
    const int64_t record = ParseEntry(line);
    if (record < 1 || record > count || seen.contains(record)) continue;
    cards.Read(record, card);
    if (!card.IsDeleted()) continue;
    seen.insert(record);
    entries_.push_back(record);
  }
}

void FreeSlots::Push(int64_t record) {
  // A number already on the list would hand its record out twice.
  if (std::find(entries_.begin(), entries_.end(), record) != entries_.end()) return;
  entries_.push_back(record);
  try {
    Store();
  } catch (...) {
    entries_.pop_back();
    throw;
  }
}

// The top record holds a live card by now, so it leaves the list in memory even when the
// file cannot be rewritten; the entry left in the file is dropped when the list is loaded.
void FreeSlots::Pop() {
  if (entries_.empty()) return;
  entries_.pop_back();
  Store();
}

void FreeSlots::Forget(int64_t record) {
  const auto found = std::find(entries_.begin(), entries_.end(), record);
  if (found == entries_.end()) return;
  entries_.erase(found);
  try {
    Store();
  } catch (const Failure&) {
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
  ReplaceFileAtomically(path_, text);
  onDisk_ = text;
}

}  // namespace norvella
