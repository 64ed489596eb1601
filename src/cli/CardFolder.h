// The card folder: where vant.m, vant.d and the default printer file vant.prn live. The
// program moves into it before any command runs, so every data file keeps its plain
// name; what the user named relative to the folder they started in is anchored first.
#pragma once

#include <string>

namespace norvella {

// The absolute name of the current folder; throws Failure when it cannot be told.
std::string CurrentFolder();

// Moves into `folder` (nothing for ""); throws Failure naming the folder when it cannot.
void EnterCardFolder(const std::string& folder);

// When the current folder holds no card file: the message that says where the program
// looked and how to point it elsewhere. Empty when the file is there.
std::string MissingCardFileMessage();

// The printer setting as the user meant it: a relative file name (cards.pdf) names a
// file in the folder they started in, not in the card folder. Empty (vant.prn in the
// card folder), absolute names and "|command" stay as they are.
std::string AnchoredPrinterSetting(const char* setting, const std::string& startFolder);

}  // namespace norvella
