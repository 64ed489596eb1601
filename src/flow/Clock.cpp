/*
 * Turns the console's time and date into one text and writes it on row 1, leaving the cursor where
 * it was.
 */
#include "flow/Clock.h"

namespace norvella {

std::string ClockText(const std::string& timeString, const std::string& dateString) {
  std::string dayHalf = "am";
  int hour = std::stoi(timeString.substr(0, 2));
  if (hour >= 12) {
    dayHalf = "pm";
    if (hour >= 13) hour -= 12;
  }
  std::string time = " " + std::to_string(hour) + ":" + timeString.substr(3, 2) + ":" +
                     timeString.substr(6, 2) + " " + dayHalf;
  // A one-digit hour gives 11 characters: 13:05:09 becomes " 1:05:09 pm" and gets a second space,
  // matching the 12 of " 12:05:09 pm".
  if (time.size() <= 11) time.insert(0, 1, ' ');
  return dateString.substr(0, 6) + dateString.substr(dateString.size() - 2) + time;
}

void ShowClock(Program& p) {
  Console& c = p.console;
  // Read first, because the drawing below moves the cursor.
  const int row = c.CursorRow();
  const int column = c.CursorColumn();
  const std::string text = ClockText(c.TimeString(), c.DateString());
  c.SetColours(0, 7);
  c.PositionCursor({.row = 1, .column = 61, .visible = false});
  c.WriteText(text, false);
  ApplyColours(p);
  c.PositionCursor({.row = row, .column = column, .visible = true});
}

}  // namespace norvella
