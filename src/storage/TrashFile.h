// The trash "vant.t": whole cards that were deleted, abandoned, cut off or deleted by a
// sync, one fixed entry of 1024 bytes each, entry n at byte 1024 * (n - 1), no header.
// An entry holds the card's 768 bytes, the time it went, the record it had and how it
// went, and a checksum over all of it; an entry is never moved, so its number stays until
// it leaves the trash (restored or taken out, it stays as a place holder; the file is only
// cut back at its end). A damaged entry is passed over by every reader; a damaged end is
// moved to "vant.t.damaged" before a new entry goes in. Only the copy that holds the card
// file's lock writes the trash, and every change to it runs under the card file's journal
// (see CardSaving).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/Card.h"

namespace norvella {

constexpr int kTrashEntrySize = 1024;

// How a card came into the trash; the numbers are the entry's bytes.
enum class TrashHow : uint8_t { Deleted = 1, Abandoned = 2, CutOff = 3, DeletedBySync = 4 };

// The words the listing shows: "deleted", "abandoned", "cut off", "deleted by sync".
const char* TrashHowName(TrashHow how);

struct TrashEntry {
  Card card;
  int64_t time = 0;    // seconds since 1970 when the card went
  int64_t record = 0;  // the record it had, 0 for a card that never reached the file
  TrashHow how = TrashHow::Deleted;
  bool restored = false;  // taken out of the trash again: kept only as a place holder
};

// What an entry left behind when it was taken out for good: marked restored, no card
// (all spaces), no time, no record; the listing passes over it as over a restored one.
TrashEntry TakenOutPlaceHolder();
bool IsTakenOutPlaceHolder(const TrashEntry& entry);

// The entry's 1024 bytes, its checksum last.
std::string EncodeTrashEntry(const TrashEntry& entry);

// The entry from its bytes; "" when sound, else what is wrong with it.
std::string DecodeTrashEntry(std::string_view bytes, TrashEntry& entry);

// The trash's name beside the card file at `cardPath`.
std::string TrashPathFor(const std::string& cardPath);

// The trash's length in bytes, 0 when it is absent. Throws Failure naming it when it is
// there and is not a regular file.
int64_t TrashLength(const std::string& trashPath);

// Where the next entry goes: the first whole entry's place at or after `length`, so that
// a damaged tail never shifts the entries after it.
inline int64_t NextTrashPlace(int64_t length) {
  return (length + kTrashEntrySize - 1) / kTrashEntrySize * kTrashEntrySize;
}

// The file the damaged entries' bytes are kept in: "vant.t.damaged" beside the trash.
std::string DamagedTrashPathFor(const std::string& trashPath);

// Appends `bytes` to the damaged-entries file (created when absent) and syncs it, and its
// folder when it is new; it is only ever appended to. Throws Failure naming it.
void KeepDamagedTrashBytes(const std::string& trashPath, std::string_view bytes);

// The damaged end of the trash: the entries at its end that do not read (a cut-off one
// among them), where they begin, their bytes and the line telling it.
struct DamagedTrashEnd {
  int64_t soundLength = 0;  // the trash's length without them
  std::string bytes;        // "" when the end is sound
  std::string note;
};
DamagedTrashEnd FindDamagedTrashEnd(const std::string& trashPath);

// Writes the entry at its place after `length` (creating the trash when absent), cuts
// off whatever the file held after it (a damaged end already kept elsewhere), syncs it,
// and syncs the folder when the trash is new. Returns its number. A failed write is cut
// back to `length`; throws Failure naming the trash.
int64_t AppendTrashEntry(const std::string& trashPath, int64_t length, const TrashEntry& entry);

// Writes entry `number` over the one there, synced (marking a card restored).
void RewriteTrashEntry(const std::string& trashPath, int64_t number, const TrashEntry& entry);

// Entry `number` read and checked; throws Failure naming the trash and the entry when it
// is not there or is damaged.
TrashEntry ReadTrashEntry(const std::string& trashPath, int64_t number);

// Every sound entry of the trash, in file order, with its number. A damaged entry (a
// checksum that does not match, a cut-off tail) is passed over and, when `damaged` is
// given, added to it with what is wrong; a cut-off last entry while `changeInProgress` (a
// run beside this one is writing it) is left out without a word.
struct NumberedTrashEntry {
  int64_t number = 0;
  TrashEntry entry;
};
struct DamagedTrashEntry {
  int64_t number = 0;
  std::string fault;  // as DecodeTrashEntry words it
};
std::vector<NumberedTrashEntry> ReadTrash(const std::string& trashPath, bool changeInProgress = false,
                                          std::vector<DamagedTrashEntry>* damaged = nullptr);

// "vant.t: entry 3 is damaged (its checksum does not match); passed over".
std::string PassedOverNote(const std::string& trashPath, const DamagedTrashEntry& damaged);

}  // namespace norvella
