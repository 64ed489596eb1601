// The free-slot list: the record numbers of deleted cards, a stack whose top is the
// record the next new card takes. It lives in "vant.d", one entry per line written as a
// space, the digits, a space, 13, 10, entry 1 first, so the top is the file's last line.
// Every change reaches the file before it returns, in time that does not grow with the
// list: a push appends one line and a pop cuts the last one off, each synced. A file
// that does not hold the list in exactly that form (entries dropped at loading, other
// line ends or spacing) is rewritten whole (temporary file, fsync, rename, fsync of the
// folder) at the first change, and from then on changed line by line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace norvella {

class CardFile;

class FreeSlots {
 public:
  // Reads the list, creating an empty file when there is none. Keeps an entry only
  // when it names an existing record whose line 1 is exactly the deleted mark, and
  // only its first occurrence; every other line is dropped. Lines may end in 13 10 or
  // in 10 alone. Throws Failure naming the file when it cannot be read or created, is
  // not a regular file (or a link to one), or is longer than LongestFile allows.
  void Load(const std::string& path, const CardFile& cards);

  int64_t freeCount() const { return static_cast<int64_t>(entries_.size()); }
  const std::vector<int64_t>& entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }
  int64_t Top() const { return entries_.back(); }

  // Each change reaches the file before it returns; a failed write throws Failure and
  // leaves the file as it was. Pushing a number already on the list changes nothing, so
  // that no record is handed out twice; a failed Push leaves the list as it was.
  void Push(int64_t record);
  // Takes the top entry, whose record the caller has just filled; it leaves the list even
  // when the write fails.
  void Pop();

  // Takes `record` off the list in memory (after its record could not be marked) and
  // tries to bring the file in step; a file left naming it is harmless, since loading
  // drops an entry whose record holds no mark.
  void Forget(int64_t record);

  // Whether the file still holds exactly the bytes it held when loaded or last written
  // (false when it cannot be read), for a holder that let the lock go meanwhile.
  bool FileUnchanged() const;

  // Writes the list back (at shutdown), only when the file does not hold it already.
  void WriteBack();

  const std::string& path() const { return path_; }
  // The bytes the file held when loaded or last written.
  const std::string& fileBytes() const { return onDisk_; }

  // What undoing the next Push or Pop needs of the file: the length of the part the change
  // leaves alone and the old bytes after it (all of the file when it is rewritten whole).
  void UndoOfPush(int64_t& kept, std::string& tail) const;
  void UndoOfPop(int64_t& kept, std::string& tail) const;

  // The longest free-slot file a card file of `cardCount` records can go with: one
  // line per record, and a little room for stray spacing. A longer file is refused.
  static int64_t LongestFile(int64_t cardCount);

  // The file's bytes for a list of entries.
  static std::string Format(const std::vector<int64_t>& entries);

 private:
  void Store();
  bool Listed(int64_t record) const;
  void SetListed(int64_t record, bool listed);

  std::string path_;
  std::vector<int64_t> entries_;
  std::vector<bool> listed_;  // by record number: whether it is on the list
  std::string onDisk_;
  bool inStep_ = false;  // the file holds exactly Format(entries_), so it changes line by line
};

}  // namespace norvella
