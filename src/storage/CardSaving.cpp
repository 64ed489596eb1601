// Each save and delete runs under the rollback journal, so that a crash at any moment
// leaves every record old or new (a record torn by a power cut is put back at the next
// start) and the free-slot list in step with the card file. Where the folder cannot take
// the journal (a full disk, a folder without write access) the change goes ahead
// without it, in an order that a cut-off run still leaves readable: a card reaches its
// record before its slot leaves the list, and a slot joins the list before its record is
// marked (loading the list drops an entry whose record is not marked). A failure says
// what was kept.
#include "storage/CardSaving.h"

#include <unistd.h>

#include <ctime>
#include <optional>

#include "base/Failure.h"
#include "storage/Journal.h"

namespace norvella {

namespace {

// Begins the journal, or lets the change go ahead without one when the journal cannot
// be written and has left nothing behind.
void BeginOrGoWithout(Journal& journal, const Undo& undo, const std::string& cardPath,
                      const std::string& notDone) {
  try {
    journal.Begin(undo);
  } catch (const Failure& failure) {
    if (::access(JournalPathFor(cardPath).c_str(), F_OK) == 0) throw Failure(failure.what() + notDone);
  }
}

// After a failed write: both files back as they were, and the list in memory reloaded
// from them. A rollback that fails leaves the journal for the next start.
void PutBack(Storage& storage, Journal& journal) {
  try {
    journal.RollBack();
    storage.freeSlots.Load(storage.freeSlots.path(), storage.cardFile);
  } catch (const Failure&) {
  }
}

// How the change touches the free-slot list; the journal keeps only the part of the
// file that the change rewrites (the last line, for a push or a pop).
enum class ListChange { None, Push, Pop };

Undo UndoOf(const Storage& storage, int64_t record, ListChange list) {
  Undo undo;
  undo.cardLength = storage.cardFile.Count() * kRecordSize;
  if (record * kRecordSize <= undo.cardLength) {
    Card old;
    storage.cardFile.Read(record, old);
    undo.records.emplace_back(record, old);
  }
  if (list == ListChange::Push) {
    storage.freeSlots.UndoOfPush(undo.listKept, undo.listTail);
  } else if (list == ListChange::Pop) {
    storage.freeSlots.UndoOfPop(undo.listKept, undo.listTail);
  } else {
    undo.listKept = static_cast<int64_t>(storage.freeSlots.fileBytes().size());
  }
  return undo;
}

// The journal's part for the trash: its length now, and the old bytes of the entry the
// change overwrites (0 for none, an entry appended). An entry is never appended behind a
// damaged end: its bytes are kept in "vant.t.damaged", synced, before the journal, which
// then holds the trash's length without them, so that the append cuts them off and a
// rollback leaves them off (told in `storage.trashNote`).
void AddTrashToUndo(Undo& undo, Storage& storage, int64_t overwritten) {
  const std::string trashPath = TrashPathFor(storage.cardFile.path());
  if (overwritten == 0) {
    const DamagedTrashEnd end = FindDamagedTrashEnd(trashPath);
    if (!end.bytes.empty()) KeepDamagedTrashBytes(trashPath, end.bytes);
    storage.trashNote = end.note;
    undo.trashLength = end.soundLength;
    return;
  }
  undo.trashLength = TrashLength(trashPath);
  undo.trashEntries.emplace_back(overwritten, EncodeTrashEntry(ReadTrashEntry(trashPath, overwritten)));
}

TrashEntry EntryOf(const Storage& storage, const Card& card, int64_t record, TrashHow how) {
  TrashEntry entry;
  entry.card = card;
  entry.time = storage.trashClock ? storage.trashClock() : static_cast<int64_t>(std::time(nullptr));
  entry.record = record;
  entry.how = how;
  return entry;
}

std::string What(const Failure& failure) {
  return failure.what();
}

// What a failed commit leaves: the journal itself, which the next start rolls back, or
// only its removal not yet synced, which a power cut could undo.
std::string AfterFailedCommit(const std::string& cardPath, const std::string& change) {
  if (::access(JournalPathFor(cardPath).c_str(), F_OK) == 0)
    return ", but the next start takes the " + change + " back";
  return ", but the folder could not be synced: until it is, a power cut can take the " + change + " back";
}

}  // namespace

ChangeLock::ChangeLock(Storage& storage) : storage_(storage) {
  if (!storage.cardFile.IsOpen() || storage.cardFile.locked()) return;
  const bool anew = storage.cardFile.Lock(storage.lockWaitMs);
  took_ = true;
  try {
    // Another run may have freed or taken records since the list was last read. Every
    // writer changes the list's file together with the records it frees or fills, under
    // the lock, so a file that holds the same bytes still names the same marked records,
    // and the check of every entry (a read of each record) is spared; a card file that
    // was replaced meanwhile is checked against the list whole.
    if (anew || !storage.freeSlots.FileUnchanged())
      storage.freeSlots.Load(storage.freeSlots.path(), storage.cardFile);
  } catch (...) {
    storage.cardFile.Unlock();
    throw;
  }
}

ChangeLock::~ChangeLock() {
  if (took_) storage_.cardFile.Unlock();
}

Meanwhile CheckRecord(const CardFile& cards, int64_t record, const Card& seen, Card& now) {
  if (record < 1 || record > cards.Count()) return Meanwhile::Freed;
  cards.Read(record, now);
  if (now.IsDeleted()) return Meanwhile::Freed;
  return now == seen ? Meanwhile::Nothing : Meanwhile::Changed;
}

EditSaved SaveEditedCard(Storage& storage, const Card& card, int64_t record, const Card& startedFrom) {
  std::optional<ChangeLock> held;
  Card now;
  Meanwhile meanwhile = Meanwhile::Nothing;
  try {
    held.emplace(storage);
    meanwhile = CheckRecord(storage.cardFile, record, startedFrom, now);
  } catch (const Failure& failure) {
    throw Failure(What(failure) + "; the card was not saved");
  }
  if (meanwhile != Meanwhile::Nothing) return {SaveCard(storage, card, Target::NewCard()), meanwhile};
  return {SaveCard(storage, card, Target::Over(record)), meanwhile};
}

ShownDelete DeleteShownCard(Storage& storage, int64_t record, const Card& shown) {
  std::optional<ChangeLock> held;
  ShownDelete result;
  try {
    held.emplace(storage);
    result.meanwhile = CheckRecord(storage.cardFile, record, shown, result.now);
  } catch (const Failure& failure) {
    throw Failure(What(failure) + "; the card was not deleted");
  }
  if (result.meanwhile == Meanwhile::Nothing) result.entry = DeleteCard(storage, record);
  return result;
}

int64_t SaveCard(Storage& storage, const Card& card, Target target) {
  CardFile& cards = storage.cardFile;
  std::optional<ChangeLock> held;
  try {
    held.emplace(storage);
  } catch (const Failure& failure) {
    throw Failure(What(failure) + "; the card was not saved");
  }
  int64_t record = cards.Count() + 1;
  const bool intoFreed = target.ownRecord == 0 && !storage.freeSlots.Empty();
  if (target.ownRecord != 0) {
    record = target.ownRecord;
  } else if (intoFreed) {
    record = storage.freeSlots.Top();
  }
  const std::string notSaved = "; the card was not saved";
  Undo undo = UndoOf(storage, record, intoFreed ? ListChange::Pop : ListChange::None);
  TrashEntry restored;
  if (target.fromTrash != 0) {
    try {
      AddTrashToUndo(undo, storage, target.fromTrash);
      restored = ReadTrashEntry(TrashPathFor(cards.path()), target.fromTrash);
    } catch (const Failure& failure) {
      throw Failure(What(failure) + notSaved);
    }
    restored.restored = true;
  }
  Journal journal(cards.fd(), cards.path(), storage.freeSlots.path());
  BeginOrGoWithout(journal, undo, cards.path(), notSaved);
  try {
    cards.Write(record, card);
  } catch (const Failure& failure) {
    PutBack(storage, journal);
    throw Failure(What(failure) + notSaved);
  }
  if (target.fromTrash != 0) {
    // Without a journal the card is in its record first, so a cut-off run leaves it in
    // both places rather than in neither.
    try {
      RewriteTrashEntry(TrashPathFor(cards.path()), target.fromTrash, restored);
    } catch (const Failure& failure) {
      PutBack(storage, journal);
      throw Failure(What(failure) + notSaved);
    }
  }
  const std::string saved = "; the card was saved as record " + std::to_string(record);
  if (intoFreed) {
    try {
      storage.freeSlots.Pop();
    } catch (const Failure& failure) {
      // The card is safe in its record; the entry left in the file is dropped when the
      // list is loaded, because the record holds no mark.
      try {
        journal.Commit();
      } catch (const Failure&) {
      }
      throw SavedWithTrouble(What(failure) + saved, record);
    }
  }
  try {
    journal.Commit();
  } catch (const Failure& failure) {
    throw SavedWithTrouble(What(failure) + saved + AfterFailedCommit(cards.path(), "save"), record);
  }
  return record;
}

int64_t DeleteCard(Storage& storage, int64_t record, TrashHow how) {
  CardFile& cards = storage.cardFile;
  const std::string notDeleted = "; the card was not deleted";
  Card marked;
  Undo undo;
  std::optional<ChangeLock> held;
  try {
    held.emplace(storage);
    cards.Read(record, marked);
    undo = UndoOf(storage, record, ListChange::Push);
    AddTrashToUndo(undo, storage, 0);
  } catch (const Failure& failure) {
    throw Failure(What(failure) + notDeleted);
  }
  Journal journal(cards.fd(), cards.path(), storage.freeSlots.path());
  BeginOrGoWithout(journal, undo, cards.path(), notDeleted);
  int64_t entry = 0;
  try {
    // In the trash, synced, before the record changes: without a journal too, a cut-off
    // run leaves the card live or in the trash.
    entry =
        AppendTrashEntry(TrashPathFor(cards.path()), undo.trashLength, EntryOf(storage, marked, record, how));
  } catch (const Failure& failure) {
    PutBack(storage, journal);
    throw Failure(What(failure) + notDeleted);
  }
  try {
    storage.freeSlots.Push(record);
  } catch (const Failure& failure) {
    PutBack(storage, journal);
    throw Failure(What(failure) + notDeleted);
  }
  marked.SetLine(1, kDeletedLine);
  try {
    cards.Write(record, marked);
  } catch (const Failure& failure) {
    // The list names a record without the mark, which loading it drops again.
    storage.freeSlots.Forget(record);
    PutBack(storage, journal);
    throw Failure(What(failure) + notDeleted);
  }
  try {
    journal.Commit();
  } catch (const Failure& failure) {
    throw Failure(What(failure) + "; the card was deleted" + AfterFailedCommit(cards.path(), "deletion"));
  }
  return entry;
}

int64_t MergeCard(Storage& storage, int64_t into, const Card& merged, int64_t from, TrashHow how) {
  CardFile& cards = storage.cardFile;
  const std::string notMerged = "; the cards were not merged";
  Card gone;
  Undo undo;
  std::optional<ChangeLock> held;
  try {
    held.emplace(storage);
    cards.Read(from, gone);
    undo = UndoOf(storage, from, ListChange::Push);
    Card old;
    cards.Read(into, old);
    undo.records.emplace_back(into, old);
    AddTrashToUndo(undo, storage, 0);
  } catch (const Failure& failure) {
    throw Failure(What(failure) + notMerged);
  }
  Journal journal(cards.fd(), cards.path(), storage.freeSlots.path());
  BeginOrGoWithout(journal, undo, cards.path(), notMerged);
  int64_t entry = 0;
  // Without a journal the order alone keeps every line: the other card into the trash,
  // then the merged card, then the other's record freed, so that a cut-off run leaves a
  // line twice at worst, never nowhere.
  bool intoWritten = false;
  const auto failed = [&](const Failure& failure) {
    const bool undone = journal.active();
    PutBack(storage, journal);
    if (intoWritten && !undone)
      return Failure(What(failure) + "; record " + std::to_string(into) + " holds the merged card, record " +
                     std::to_string(from) + " is still there");
    return Failure(What(failure) + notMerged);
  };
  try {
    entry = AppendTrashEntry(TrashPathFor(cards.path()), undo.trashLength, EntryOf(storage, gone, from, how));
    cards.Write(into, merged);
    intoWritten = true;
    storage.freeSlots.Push(from);
  } catch (const Failure& failure) {
    throw failed(failure);
  }
  Card marked = gone;
  marked.SetLine(1, kDeletedLine);
  try {
    cards.Write(from, marked);
  } catch (const Failure& failure) {
    storage.freeSlots.Forget(from);
    throw failed(failure);
  }
  try {
    journal.Commit();
  } catch (const Failure& failure) {
    throw Failure(What(failure) + "; the cards were merged" + AfterFailedCommit(cards.path(), "merge"));
  }
  return entry;
}

int64_t TrashCard(Storage& storage, const Card& card, int64_t record, TrashHow how) {
  CardFile& cards = storage.cardFile;
  const std::string notKept = "; the card was not kept in the trash";
  Undo undo;
  std::optional<ChangeLock> held;
  try {
    held.emplace(storage);
    undo.cardLength = cards.Count() * kRecordSize;
    undo.listKept = static_cast<int64_t>(storage.freeSlots.fileBytes().size());
    AddTrashToUndo(undo, storage, 0);
  } catch (const Failure& failure) {
    throw Failure(What(failure) + notKept);
  }
  Journal journal(cards.fd(), cards.path(), storage.freeSlots.path());
  BeginOrGoWithout(journal, undo, cards.path(), notKept);
  int64_t entry = 0;
  try {
    entry =
        AppendTrashEntry(TrashPathFor(cards.path()), undo.trashLength, EntryOf(storage, card, record, how));
  } catch (const Failure& failure) {
    PutBack(storage, journal);
    throw Failure(What(failure) + notKept);
  }
  try {
    journal.Commit();
  } catch (const Failure& failure) {
    throw Failure(What(failure) + "; the card was kept in the trash" +
                  AfterFailedCommit(cards.path(), "keeping"));
  }
  return entry;
}

}  // namespace norvella
