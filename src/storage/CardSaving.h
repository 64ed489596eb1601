// Saving and deleting cards: the only code that writes records. A new card goes into
// the most recently freed record, else at the end of the file; a card read from the file
// goes back over its own record; a deleted card goes whole into the trash, then gets the
// deleted mark in line 1 and its record number on the free-slot list.
#pragma once

#include <cstdint>
#include <functional>

#include "base/Failure.h"
#include "storage/Card.h"
#include "storage/CardFile.h"
#include "storage/FreeSlots.h"
#include "storage/TrashFile.h"

namespace norvella {

// The card folder's two data files as a run holds them: the card file, open and locked
// (for the whole run, or for each change), and the free-slot list loaded from "vant.d",
// loaded again under the lock before each change when the lock is taken per change. The
// card count is the card file's.
struct Storage {
  CardFile cardFile;
  FreeSlots freeSlots;
  // How long a change waits for the lock that another run (a sync, an import) holds.
  int64_t lockWaitMs = 5000;
  // The seconds since 1970 a trash entry is stamped with; the system clock when empty.
  std::function<int64_t()> trashClock;
  // What the last change into the trash did with a damaged end of it, "" for nothing.
  std::string trashNote;

  int64_t Count() const { return cardFile.Count(); }
};

// Where SaveCard puts a card: a new card into the most recently freed record, else at
// the end; a card read from the file over its own record. A card restored from the
// trash is a new card whose trash entry is marked restored under the same journal.
struct Target {
  int64_t ownRecord = 0;  // 0 for a new card
  int64_t fromTrash = 0;  // the trash entry the card comes back from, 0 for none

  static Target NewCard() { return {}; }
  static Target Over(int64_t record) { return {record}; }
  static Target Restored(int64_t entry) { return {0, entry}; }
};

// A save that failed after the card reached its record (the free-slot list or the
// journal's removal could not be changed): the card is in the file as `record`.
class SavedWithTrouble : public Failure {
 public:
  SavedWithTrouble(const std::string& message, int64_t record) : Failure(message), record(record) {}
  int64_t record;
};

// The card file's lock for one change, with the free-slot list loaded again under it,
// for a run that does not hold the lock throughout; nothing for one that does. Every
// change below takes one, so a change inside another (a save under a check) keeps it.
class ChangeLock {
 public:
  explicit ChangeLock(Storage& storage);
  ~ChangeLock();
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;

 private:
  Storage& storage_;
  bool took_ = false;
};

// Stores the card where the target says and returns its record. A failure's message
// says whether the card was saved, and as which record; one thrown after the card
// reached its record is a SavedWithTrouble.
int64_t SaveCard(Storage& storage, const Card& card, Target target);

// Puts the card whole into the trash as `how` says (a sync's delete passes
// TrashHow::DeletedBySync), marks the record deleted (line 1 becomes the mark, lines 2-16
// stay as the file holds them) and puts its number on top of the free-slot list, all under
// one journal: cut off at any step, the card is live or in the trash, never neither.
// Returns the card's entry in the trash. A failure's message says that the card was not
// deleted.
int64_t DeleteCard(Storage& storage, int64_t record, TrashHow how = TrashHow::Deleted);

// What another writer did to a record between the moment it was read and a change of it.
enum class Meanwhile {
  Nothing,  // the record holds the bytes it was read with
  Changed,  // it holds another live card now
  Freed,    // its card was deleted
};

// What became of an edited card: the record it is in now, and what had happened to the
// record it was read from (anything but Nothing: the card went in as a new card).
struct EditSaved {
  int64_t record = 0;
  Meanwhile meanwhile = Meanwhile::Nothing;
};

// Saves an edited card over `record` only when the record still holds `startedFrom`, the
// bytes the edit began with; otherwise as a new card, so that neither writer's card is
// lost. The check and the save run under one lock. Failures as SaveCard's.
EditSaved SaveEditedCard(Storage& storage, const Card& card, int64_t record, const Card& startedFrom);

// What became of a delete asked for on a card as it was shown.
struct ShownDelete {
  int64_t entry = 0;  // the card's entry in the trash; 0 when nothing was deleted
  Meanwhile meanwhile = Meanwhile::Nothing;
  Card now;  // the record as it is, for Changed
};

// Deletes `record` only when it still holds `shown`, under one lock; a card changed or
// freed meanwhile is left alone and told. Failures as DeleteCard's.
ShownDelete DeleteShownCard(Storage& storage, int64_t record, const Card& shown);

// What another writer did to `record` since it held `seen`; `now` gets the record as it
// is. Under the lock for a change; without it (a card on review), only to show it again.
Meanwhile CheckRecord(const CardFile& cards, int64_t record, const Card& seen, Card& now);

// Writes `merged` over record `into` and deletes record `from` as DeleteCard does (whole
// into the trash as `how` says, the mark, its number on the free-slot list), all under
// one journal: cut off at any step, both records are as they were or the merge is whole.
// Returns the trash entry of `from`'s card. A failure's message says nothing was merged.
int64_t MergeCard(Storage& storage, int64_t into, const Card& merged, int64_t from,
                  TrashHow how = TrashHow::Deleted);

// Puts a card that is not in the card file (abandoned, cut off) into the trash, under the
// journal; `record` is the one it was opened from, 0 for a new card. Returns the entry's
// number; a failure's message says that the card was not kept.
int64_t TrashCard(Storage& storage, const Card& card, int64_t record, TrashHow how);

}  // namespace norvella
