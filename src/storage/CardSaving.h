// Saving and deleting cards: the only code that writes records. A new card goes into
// the most recently freed record, else at the end of the file; an existing card
// (EditMode::FoundCard) over its own record; a deleted card gets the deleted mark in line 1 and
// its record number on the free-slot list.
#pragma once

#include <cstdint>

#include "storage/Card.h"
#include "storage/CardFile.h"
#include "storage/FreeSlots.h"

namespace norvella {

// What the card in memory is to the card file.
enum class EditMode {
  NewCard,    // the card form holds a new card: it takes a freed record or the end
  FoundCard,  // the card the search stopped at: it goes back over record currentRecord
};

// The program's storage state, shared by every screen.
struct CardState {
  Card currentCard;
  int64_t cardCount = 0;
  int64_t currentRecord = 0;
  EditMode editMode = EditMode::NewCard;
  CardFile cardFile;
  FreeSlots freeSlots;
};

// Stores currentCard as editMode says and brings cardCount up to date; editMode is
// NewCard after.
// A failure's message says whether the card was saved, and as which record.
void SaveCard(CardState& state);

// Marks record currentRecord deleted (currentCard's line 1 becomes the mark, lines 2-16
// stay) and puts its number on top of the free-slot list. A failure's message says that
// the card was not deleted.
void DeleteCard(CardState& state);

}  // namespace norvella
