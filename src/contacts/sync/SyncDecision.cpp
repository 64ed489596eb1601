/*
 * Pure functions choose one action from the two sides' states and then tell whether that action,
 * passed back with the same sides, needs reporting.
 */
#include "contacts/sync/SyncDecision.h"

namespace norvella {

SyncAction DecideSync(const SyncSides& s) {
  using S = SideState;
  // Without an earlier exchange kSame and kChanged count alike: only presence matters, and `agree`
  // only when both sides are present.
  if (!s.linked) {
    if (s.card != S::kAbsent && s.file != S::kAbsent)
      return s.agree ? SyncAction::kRecord : SyncAction::kConflict;
    if (s.card != S::kAbsent) return SyncAction::kNewFile;
    if (s.file != S::kAbsent) return SyncAction::kNewCard;
    return SyncAction::kNothing;
  }
  switch (s.card) {
    case S::kSame:
      if (s.file == S::kSame) return SyncAction::kNothing;
      if (s.file == S::kChanged) return SyncAction::kUpdateCard;
      return SyncAction::kDeleteCard;
    case S::kChanged:
      if (s.file == S::kSame) return SyncAction::kWriteFile;
      if (s.file == S::kChanged) return s.agree ? SyncAction::kRecord : SyncAction::kConflict;
      return SyncAction::kNewFile;  // an edit outlives the removal there
    case S::kAbsent:
      if (s.file == S::kSame) return SyncAction::kRemoveFile;
      if (s.file == S::kChanged) return SyncAction::kNewCard;  // an edit outlives the deletion here
      return SyncAction::kForget;
  }
  // Reached only by a value outside the enum, since each case above returns.
  return SyncAction::kNothing;
}

bool IsReported(const SyncSides& s, SyncAction action) {
  if (action == SyncAction::kConflict) return true;
  // Card kChanged with file kAbsent gives kNewFile either way, but is reported only when linked;
  // unlinked, it is a first exchange.
  return s.linked && ((action == SyncAction::kNewFile && s.file == SideState::kAbsent) ||
                      (action == SyncAction::kNewCard && s.card == SideState::kAbsent));
}

}  // namespace norvella
