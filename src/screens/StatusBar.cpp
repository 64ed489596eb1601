/*
 * Composes the bar as one padded string, then writes the key letters over it.
 */
#include "screens/StatusBar.h"

#include <string>

namespace norvella {

namespace {
constexpr std::string_view kVersionLabel = "v1.0";
}  // namespace

std::string StatusBarText(const StatusBar& bar) {
  std::string text(bar.keys);
  // Pads or cuts: with versionColumn 69 the keys get columns 1-68, the label 69-72.
  text.resize(static_cast<size_t>(bar.versionColumn - 1), ' ');
  text += kVersionLabel;
  text.resize(static_cast<size_t>(bar.width), ' ');
  return text;
}

void WriteStatusBar(Program& p, const StatusBar& bar) {
  Console& c = p.console;
  c.PositionCursor({.row = 25, .column = 1});
  c.WriteText(StatusBarText(bar), false);
  c.PositionCursor({.row = 1, .column = 1, .visible = false});
  // Changed only now, because the text above must go out in the caller's colours.
  p.foreColor = Colour::Red;
  ApplyColours(p);
  for (const KeyLetter& key : bar.letters) {
    c.PositionCursor({.row = 25, .column = key.column});
    c.WriteText(key.letter, false);
  }
  c.PositionCursor({.row = 1, .column = 1});
}

}  // namespace norvella
