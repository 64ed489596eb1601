// What tells one contact's versions apart across exchanges: a UID for a new card, drawn
// at random in the form contacts programs expect (a version 4 UUID), the hash of a
// card's bytes or of a file's content that every sync decision compares, and the trash's
// word on whether the card a record held at its last exchange has gone from it since.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "contacts/sync/SyncStore.h"
#include "storage/Card.h"

namespace norvella {

// "0f8fad5b-d9cb-469f-a165-70867728950e": 122 random bits from the system.
std::string NewCardUid();

// FNV-1a over the bytes; equal content, equal hash.
uint64_t ContentHash(std::string_view bytes);

// The guess, for where the trash cannot tell: whether a record now holds someone else
// than the card last exchanged from it, line 1 and every other line the card had being
// different, which an edit of a name or an address never does.
bool IsAnotherContact(const Card& before, const Card& now);

// The store's number that keeps the mark of the trash's first entry at the last run.
inline constexpr const char* kTrashFirstSeen = "trash_first";

// What the trash "vant.t" beside the cards tells of the records the store saw cards in.
// Entries are only ever appended; emptying takes the older ones or all, which changes
// the first entry (or leaves the trash there without one). A first entry other than at
// the last run so means the trash may have lost a card that went since.
// A restored entry is left out: its card came back as a new card, most often into the
// very record it had.
class FreedRecords {
 public:
  // `firstSeen`: the mark the store kept at the last run (0 for none); `changeInProgress`
  // for a reader without the card file's lock (a cut-off last entry is being written).
  FreedRecords(const std::string& cardPath, int64_t firstSeen, bool changeInProgress);

  // Whether `now`, in the record `stored` was put at and other than its bytes then, is
  // another contact: the trash holds a card that went from that record with exactly the
  // stored bytes, or one that went after the store put it there. Only where the trash
  // cannot tell (emptied since, unreadable, or a row from before the store kept times)
  // is it the guess above; `stored` must be loaded then.
  bool HoldsAnotherContact(const StoredCard& stored, const Card& now);

  // The mark of the trash's first entry (0 for none), for the store's next run.
  int64_t firstMark() const { return firstMark_; }

 private:
  struct Went {
    int64_t time = 0;
    uint64_t hash = 0;
  };
  void Read();

  std::string trashPath_;
  bool changeInProgress_ = false;
  int64_t firstMark_ = 0;
  bool read_ = false;
  bool cannotTell_ = false;
  std::multimap<int64_t, Went> byRecord_;
};

}  // namespace norvella
