// The table every sync decision comes from. A contact is a card here and a file there,
// each compared with its content at the last exchange: the same, changed, or absent
// (never exchanged, or gone since). When both changed and they do not already agree,
// neither is written over: the other side's version is kept as a second card.
#pragma once

namespace norvella {

enum class SideState { kSame, kChanged, kAbsent };

struct SyncSides {
  bool linked = false;  // the store knows the pair from an earlier exchange
  SideState card = SideState::kAbsent;
  SideState file = SideState::kAbsent;
  bool agree = false;  // the card is what the file lays out to, or the file what the card writes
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

SyncAction DecideSync(const SyncSides& sides);

// Whether the action changes one side in a way the user has to be told about: a change
// that comes back instead of a deletion, or a conflict.
bool IsReported(const SyncSides& sides, SyncAction action);

}  // namespace norvella
