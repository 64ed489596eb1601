// The rollback journal "vant.m-journal": what undoing one change to the card files
// needs, written and synced beside the card file before the change touches either file,
// and removed once the change is complete and synced. What it guarantees:
//  - A change made under a journal is all or nothing: cut off at any moment (a crash, a
//    kill, a power cut, a failed write), the next open of the card file finds the
//    journal and puts both files back exactly as they were before the change began.
//  - A journal only counts when it is whole (its checksum matches): one cut off while it
//    was being written belongs to a change that had not begun, and is simply removed.
//  - Rolling back can itself be cut off and is repeated at the next open: the journal
//    stays until both files are restored and synced.
// A journal holds the card file's length before the change (an append is undone by
// cutting the file back), the old bytes of every record the change may overwrite (it may
// list more than it overwrites), and the free-slot file's old state as the length of the
// part the change leaves alone and the old bytes after it: a whole rewrite keeps nothing
// and holds the old file, an append keeps it all, taking the last line keeps all but it.
// Only the copy of the program that holds the card file's lock writes, rolls back or
// removes a journal, and it holds the journal's own lock (flock) while the change runs.
// A change that writes the trash adds its old length (an entry appended is undone by
// cutting it back) and the old bytes of the entries it overwrites. A change that comes
// to overwrite records it did not list (an import's updates, known only at its end) has
// its journal replaced whole by a wider one before it writes them.
// A journal that asks for what no change of ours leaves (another free-slot file, a
// longer card file, records outside it) is refused whole, and nothing is changed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/FileDescriptor.h"
#include "storage/Card.h"

namespace norvella {

struct Undo {
  int64_t cardLength = 0;                         // the card file's length in bytes
  std::vector<std::pair<int64_t, Card>> records;  // record numbers with their old bytes
  int64_t listKept = 0;                           // the free-slot file's bytes left as they are
  std::string listTail;                           // its old bytes after those
  int64_t trashLength = -1;                       // the trash's length; -1 when the change leaves it alone
  std::vector<std::pair<int64_t, std::string>> trashEntries;  // entry numbers with their old bytes
};

// The journal's name beside the card file at `cardPath`.
std::string JournalPathFor(const std::string& cardPath);

// The journal of one change, from Begin to Commit.
class Journal {
 public:
  // `cardFd` is the card file's locked descriptor; `listPath` the free-slot file beside it.
  Journal(int cardFd, std::string cardPath, std::string listPath);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Writes the journal exclusively (never through a link), syncs it and its folder.
  // Throws Failure naming the journal; nothing is left behind then, or what is left is
  // not whole and counts for nothing.
  void Begin(const Undo& undo);
  bool active() const { return active_; }
  const Undo& undo() const { return undo_; }

  // The change comes to overwrite more than Begin listed: a whole journal with `undo`
  // (the old one's and more) takes its place by one rename, locked before it is named, so
  // that at every moment one whole journal covers what has been written.
  void Widen(const Undo& undo);

  // The change is complete and synced: removes the journal and syncs the folder (in a
  // folder where nothing can be removed, empties it, which makes it count for nothing).
  void Commit();

  // Puts both files back from what Begin wrote, then removes the journal. Throws Failure
  // when that fails; the journal then stays for the next open to finish the work.
  void RollBack();

 private:
  int cardFd_;
  std::string cardPath_;
  std::string listPath_;
  std::string journalPath_;
  Undo undo_;
  FileDescriptor held_;  // the journal, locked from Begin until it is removed
  bool active_ = false;
};

// At an open, holding the lock: rolls back a journal left behind by a change that was
// cut off, or removes one that is not whole. Returns the one line that reports it
// ("" when there was none). Throws Failure when the rollback fails.
std::string RollBackLeftJournal(int cardFd, const std::string& cardPath);

}  // namespace norvella
