// The program's state, alive for the whole run: the storage state, the editor's
// memory of keys, the print state, the side on display and the colour pair that every
// screen sets before it applies it (the tick re-applies this pair after the clock).
#pragma once

#include "console/Console.h"
#include "editing/LineEditor.h"
#include "program/PrintState.h"
#include "storage/CardSaving.h"

namespace norvella {

// The side of currentCard on display.
enum class Side { Front = 1, Back = 2 };

struct Program {
  explicit Program(Console& console) : console(console) {}

  Console& console;
  CardState cards;     // the card files, the card in memory and where it belongs
  EditorState editor;  // what the key reader and the line editor remember between edits
  PrintState print;    // the sort arrays, the sort line and the print choice
  Side currentSide = Side::Front;
  Colour foreColor = Colour::LightGrey;
  Colour backColor = Colour::Black;
  std::string cardFileName = "vant.m";
  std::string freeSlotFileName = "vant.d";
};

// Thrown to continue at the main menu's entry point from anywhere in an action; the
// main loop catches it, so the stack never grows as the menu comes back.
struct ContinueAtMainMenu {};

// Stores the pair in foreColor/backColor, then applies it.
void SetColours(Program& p, Colour fore, Colour back);
// Applies foreColor/backColor.
void ApplyColours(Program& p);

}  // namespace norvella
