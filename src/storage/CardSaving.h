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

// The card folder's two data files as a run holds them: the card file, open and locked,
// and the free-slot list loaded from "vant.d". The card count is the card file's.
struct Storage {
  CardFile cardFile;
  FreeSlots freeSlots;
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
