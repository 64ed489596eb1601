/*
 * Draws the clock in the middle of whatever screen is waiting, so ShowClock notes the cursor
 * position first and restores it after writing.
 */
#include "screens/Clock.h"

namespace norvella {

std::string ClockText(const std::string& timeString, const std::string& dateString) {
  std::string dayHalf = "am";
  int hour = std::stoi(timeString.substr(0, 2));
  if (hour >= 12) {
    dayHalf = "pm";
    if (hour >= 13) hour -= 12;
  }
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on a chain of + here.
  std::string time = " ";
  time += std::to_string(hour);
  time += ":";
  time += timeString.substr(3, 2);
  time += ":";
  time += timeString.substr(6, 2);
  time += " ";
  time += dayHalf;
  // A one-digit hour gives 11 characters, as in " 9:05:07 am"; the extra space makes 12, which
  // after the date's 8 fills the 20 columns.
  if (time.size() <= 11) time.insert(0, 1, ' ');
  return dateString.substr(0, 6) + dateString.substr(dateString.size() - 2) + time;
}

void ShowClock(Program& p) {
  Console& c = p.console;
  const int row = c.CursorRow();
  const int column = c.CursorColumn();
  const std::string text = ClockText(c.TimeString(), c.DateString());
  c.SetColours(Colour::Black, Colour::LightGrey);
  c.PositionCursor({.row = 1, .column = 61, .visible = false});
  c.WriteText(text, false);
  // SetColours above went to the console alone, so p still holds the interrupted screen's pair.
  ApplyColours(p);
  c.PositionCursor({.row = row, .column = column, .visible = true});
}

}  // namespace norvella
