// SaveCard and DeleteCard order their writes so that a run cut off at any moment never
// leads a later run to overwrite a live card: a card goes into its record (synced) before
// the slot leaves the free-slot list, and the mark is on disk before the slot joins it.
#include "storage/CardSaving.h"

namespace norvella {

void SaveCard(CardState& state) {
  if (state.editMode == 1) {
    state.editMode = 0;
    state.cardFile.Write(state.currentRecord, state.currentCard);
    return;
  }
  if (state.freeSlots.Empty()) {
    state.cardFile.Write(state.cardCount + 1, state.currentCard);
  } else {
    // Cut off between these two steps, the list still names the record; loading the list
    // drops it again because the record no longer holds the mark.
    state.cardFile.Write(state.freeSlots.Top(), state.currentCard);
    state.freeSlots.Pop();
  }
  state.cardCount = state.cardFile.Count();
}

void DeleteCard(CardState& state) {
  state.currentCard.SetLine(1, kDeletedLine);
  state.cardFile.Write(state.currentRecord, state.currentCard);
  state.freeSlots.Push(state.currentRecord);
}

}  // namespace norvella
