#include "contacts/sync/SyncDecision.h"

namespace norvella {

namespace {

// The table of the two sides alone.
SyncAction BySides(const SyncSides& s) {
  using S = SideState;
  if (!s.linked) {
    if (s.card != S::kAbsent && s.file != S::kAbsent) {
      if (s.agree) return SyncAction::kRecord;
      return s.ourWriting ? SyncAction::kWriteFile : SyncAction::kConflict;
    }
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
      if (s.file == S::kChanged) {
        if (s.agree) return SyncAction::kRecord;
        return s.merges ? SyncAction::kWriteFile : SyncAction::kConflict;
      }
      return SyncAction::kNewFile;  // an edit outlives the removal there
    case S::kAbsent:
      if (s.file == S::kSame) return SyncAction::kRemoveFile;
      if (s.file == S::kChanged) return SyncAction::kNewCard;  // an edit outlives the deletion here
      return SyncAction::kForget;
  }
  return SyncAction::kNothing;
}

}  // namespace

SyncDecision DecideSync(const SyncSides& s) {
  const SyncAction action = BySides(s);
  const bool takesFile =
      action == SyncAction::kUpdateCard || action == SyncAction::kNewCard || action == SyncAction::kConflict;
  if (takesFile && !s.readable) return {SyncAction::kNothing, SyncLeft::kUnreadable};
  if (!s.exportOnly) return {action, SyncLeft::kNo};
  switch (action) {
    case SyncAction::kUpdateCard:
    case SyncAction::kConflict:
      return {SyncAction::kNothing, SyncLeft::kChangedThere};
    case SyncAction::kDeleteCard:
      return {SyncAction::kNothing, SyncLeft::kRemovedThere};
    case SyncAction::kNewCard:
      return {SyncAction::kNothing, s.linked ? SyncLeft::kRevivedThere : SyncLeft::kNewThere};
    default:
      return {action, SyncLeft::kNo};
  }
}

bool IsReported(const SyncSides& s, SyncAction action) {
  if (action == SyncAction::kConflict) return true;
  // Card kChanged with file kAbsent gives kNewFile either way, but is reported only when linked;
  // unlinked, it is a first exchange.
  return s.linked && ((action == SyncAction::kNewFile && s.file == SideState::kAbsent) ||
                      (action == SyncAction::kNewCard && s.card == SideState::kAbsent));
}

}  // namespace norvella
