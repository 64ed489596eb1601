// The free-slot list in memory mirrors "vant.d" after every change: each Push and Pop
// writes the whole list to a temporary file, syncs it and renames it over "vant.d", so
// the file is always either the old list or the new one. Entries are unique and, when
// loaded, each names a record that holds the deleted mark.
#include "storage/FreeSlots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unordered_set>

#include "base/Failure.h"
#include "storage/Card.h"
#include "storage/CardFile.h"
#include "storage/FileCalls.h"

namespace norvella {

namespace {

std::string ReadWhole(const std::string& path) {
  const int fd = OpenRetrying(path, O_RDONLY);
  if (fd < 0) throw Failure(SystemMessage(path, errno));
  std::string text;
  try {
    const size_t chunk = 64 * 1024;
    for (;;) {
      const size_t old = text.size();
      text.resize(old + chunk);
      const size_t got = ReadAt(fd, text.data() + old, chunk, static_cast<int64_t>(old), path);
      text.resize(old + got);
      if (got < chunk) break;
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return text;
}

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

void FreeSlots::Load(const std::string& path, const CardFile& cards) {
  path_ = path;
  entries_.clear();

  // Opening for append creates an empty list when there is none and changes nothing else.
  struct stat info;
  const bool existed = ::stat(path.c_str(), &info) == 0;
  const int fd = OpenRetrying(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (fd < 0) throw Failure(SystemMessage(path, errno));
  ::close(fd);
  if (!existed) SyncFolderOf(path, path);

  const std::string text = ReadWhole(path);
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
    if (card.Line(1) != kDeletedLine) continue;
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

void FreeSlots::WriteBack() {
  if (!path_.empty()) Store();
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
  const std::string temporary = path_ + ".new";
  const std::string text = Format(entries_);
  const int fd = OpenRetrying(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) throw Failure(SystemMessage(path_, errno));
  try {
    WriteAt(fd, text.data(), text.size(), 0, path_);
    SyncFile(fd, path_);
    if (::close(fd) != 0 && errno != EINTR) throw Failure(SystemMessage(path_, errno));
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  if (::rename(temporary.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    throw Failure(SystemMessage(path_, err));
  }
  SyncFolderOf(path_, path_);
}

}  // namespace norvella
