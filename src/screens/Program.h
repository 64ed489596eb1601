// The program's state, alive for the whole run: the card folder's files, the card in
// memory and where it belongs, the editor's memory of keys, the print state, the side
// on display and the colour pair that every screen sets before it applies it (the tick
// re-applies this pair after the clock).
#pragma once

#include <string>
#include <vector>

#include "console/Console.h"
#include "editing/LineEditor.h"
#include "reports/CollationSort.h"
#include "reports/PrintState.h"
#include "storage/CardSaving.h"
#include "storage/CardScan.h"
#include "storage/FolderFiles.h"

namespace norvella {

// What the card in memory is to the card file.
enum class EditMode {
  NewCard,    // the card form holds a new card: it takes a freed record or the end
  FoundCard,  // the card the search stopped at: it goes back over record currentRecord
};

// The side of currentCard on display.
enum class Side { Front = 1, Back = 2 };

struct Program {
  // The settings that shape typing, searching and sorting are taken once, at the start.
  explicit Program(Console& console);

  Console& console;
  Storage storage;   // the card file and the free-slot list, open for the run
  Card currentCard;  // the card the form edits, the search found or a run prints
  int64_t currentRecord = 0;
  EditMode editMode = EditMode::NewCard;
  // For a FoundCard in the form: the bytes record currentRecord held when the edit began.
  // A save goes over the record only while it still holds them.
  Card editedFrom;
  EditorState editor;       // what the key reader and the line editor remember between edits
  CaseMode caseMode;        // the capitals setting, for every field
  Matching searchMatching;  // the search setting
  SortOrder sortOrder;      // the sort setting, for the print runs
  PrintState print;         // the sort arrays, the sort line and the print choice
  Side currentSide = Side::Front;
  // A search that found no card has told, once in the run, how to search in any case.
  bool toldSearchInAnyCase = false;
  // The printer's failures of this run, whole: the bar row shows each one for a while,
  // and they are told again on the restored terminal at the end.
  std::vector<std::string> printerFailures;
  Colour foreColor = Colour::LightGrey;
  Colour backColor = Colour::Black;
  std::string cardFileName = kCardFileName;
  std::string freeSlotFileName = kFreeSlotFileName;
  // How the last action ended, when it has something to tell ("Print run cancelled"):
  // the main menu shows it once on its bar, at most kMenuNoteWidth characters.
  std::string menuNote;
  // A line the main menu's bar shows whole for a moment before its keys (a new card
  // folder, an edit saved as a new card); a key ends the moment early.
  std::string menuMoment;
  // Whether the main menu waits for its key: the tick then redraws the record counter,
  // which follows what other runs (a sync, an import) do to the card file.
  bool onMainMenu = false;
};

// What the bar says when an edited card could not go back over its record.
constexpr const char* kChangedMeanwhile =
    "the card was changed by sync meanwhile; yours is saved as a new card";
constexpr const char* kFreedMeanwhile =
    "the card was deleted by sync meanwhile; yours is saved as a new card";

constexpr int kMenuNoteColumn = 38;
constexpr int kMenuNoteWidth = 30;
// How long the menu's moment stays unless a key comes first.
constexpr int64_t kMenuMomentMs = 2500;

// Thrown to continue at the main menu's entry point from anywhere in an action; the
// main loop catches it, so the stack never grows as the menu comes back.
struct ContinueAtMainMenu {};

// Stores the pair in foreColor/backColor, then applies it.
void SetColours(Program& p, Colour fore, Colour back);
// Applies foreColor/backColor.
void ApplyColours(Program& p);

}  // namespace norvella
