// The status bar on row 25, written the same way by every screen: its keys from column
// 1 and the version label, in the current colours, out to the bar's width; then each key
// letter again in red on backColor, and the cursor parked hidden at row 1, column 1.
// A bar narrower than 80 columns leaves the rest of the row as it was.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "screens/Program.h"

namespace norvella {

// A key letter of a bar, written again in red at its column.
struct KeyLetter {
  int column;
  std::string_view letter;
};

// Made where it is written: the letters live as long as the call's braces.
struct StatusBar {
  std::string_view keys;   // from column 1
  int versionColumn = 69;  // where "v1.0" begins
  int width = 80;
  std::initializer_list<KeyLetter> letters;
};

// The bar's text: the keys, spaces up to the version label, the label, spaces to the width.
std::string StatusBarText(const StatusBar& bar);

// Writes the bar on row 25; foreColor is red after.
void WriteStatusBar(Program& p, const StatusBar& bar);

}  // namespace norvella
