// The table every sync decision comes from. A contact is a card here and a file there,
// each compared with its content at the last exchange: the same, changed, or absent
// (never exchanged, or gone since). When both changed and they do not already agree,
// the card's changes go into the file's version where they touch what the folder's did
// not; else neither is written over, and the other side's version is kept as a second
// card. A file that cannot be read is never taken in, and export takes nothing in.
#pragma once

namespace norvella {

enum class SideState { kSame, kChanged, kAbsent };

struct SyncSides {
  bool linked = false;  // the store knows the pair from an earlier exchange
  SideState card = SideState::kAbsent;
  SideState file = SideState::kAbsent;
  bool agree = false;  // the card is what the file lays out to, or the file what the card writes
  // Both changed, the file only in what the card does not show: the card's changes go
  // into the file's version (MergedVCard).
  bool merges = false;
  // A file the store does not know that is byte for byte what export writes for the
  // contact it holds: written here (by an export before the store kept UIDs, or a run
  // cut off) and not touched since, so the card's change is the only one.
  bool ourWriting = false;
  bool readable = true;     // a changed file holds a vCard that lays out onto a card
  bool exportOnly = false;  // export --vdir: the folder's changes are told, never taken in
};

enum class SyncAction {
  kNothing,
  kWriteFile,   // the card changed here: its file rewritten
  kUpdateCard,  // the file changed there: the card updated in its own record
  kNewCard,     // a file new there, or changed there after the card was deleted here
  kNewFile,     // a card new here, or changed here after its file was removed there
  kDeleteCard,  // the file was removed there, the card unchanged
  kRemoveFile,  // the card was deleted here, the file unchanged
  kRecord,      // both sides agree already: only the store learns it
  kConflict,    // changed on both sides: the file's version becomes a second card
  kForget,      // gone on both sides
};

// Why a pair that had something to do is left as it is, for the words the run says.
enum class SyncLeft {
  kNo,
  kUnreadable,    // the file holds no vCard the cards can take
  kChangedThere,  // export: the file changed since it was written
  kRemovedThere,  // export: the file is gone, its card stays
  kRevivedThere,  // export: the file changed after its card was deleted
  kNewThere,      // export: a file it did not write
};

struct SyncDecision {
  SyncAction action = SyncAction::kNothing;
  SyncLeft left = SyncLeft::kNo;
  bool operator==(const SyncDecision&) const = default;
};

// Every case of a run: nothing after it changes what it decides.
SyncDecision DecideSync(const SyncSides& sides);

// Whether the action changes one side in a way the user has to be told about: a change
// that comes back instead of a deletion, or a conflict.
bool IsReported(const SyncSides& sides, SyncAction action);

}  // namespace norvella
