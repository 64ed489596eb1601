// The title-bar clock: the handler of the once-a-second tick. It writes the date and a
// 12-hour time into row 1, columns 61-80, in black on light grey, then puts back the
// cursor position and the program's colour pair and leaves the cursor visible.
#pragma once

#include <string>

#include "screens/Program.h"

namespace norvella {

// The 20 characters of the clock for the console's time and date strings.
std::string ClockText(const std::string& timeString, const std::string& dateString);

void ShowClock(Program& p);

}  // namespace norvella
