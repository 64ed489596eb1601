// Start-up, the main screen and its menu, and shutdown: the spine of the program.
// RunProgram is the one main loop: every action returns to it (or throws
// ContinueAtMainMenu), and it enters MainMenu again.
#pragma once

#include <string_view>

#include "screens/Program.h"

namespace norvella {

void StartUp(Program& p);

// Draws the main screen, resets editMode and currentCard, and waits for E, S, P or Q;
// returns that letter in upper case.
char MainMenu(Program& p);

void Shutdown(Program& p);

// Writes the text at column (80 - length) / 2, rounded down, of the row.
void CenterText(Program& p, std::string_view text, int row);

// The record counter: cardCount right-aligned in four places filled with "*"; a count
// of five or more digits shows all its digits.
std::string RecordCounter(int64_t cardCount);

// StartUp, the main loop, Shutdown.
void RunProgram(Program& p);

}  // namespace norvella
