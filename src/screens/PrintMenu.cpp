// Row 25 carries the print bar, then the sort-line question, then the digit typed and
// " COMPILING..." until the report has gone out. Drawing is in foreColor on backColor,
// the light grey the main menu leaves; keys other than the accepted ones are dropped
// without a sound.
#include "screens/PrintMenu.h"

#include <string>

#include "reports/Directory.h"
#include "reports/Labels.h"
#include "reports/PrinterCodes.h"
#include "reports/ReportOrder.h"
#include "screens/KeyChoice.h"
#include "screens/StatusBar.h"

namespace norvella {

namespace {

const std::string& PrintKeys() {
  static const std::string keys =
      std::string("D)irectory   1) 3") + kHalf + " x 1   2) 3" + kHalf + " x 1" + kHalf;
  return keys;
}

void WriteAt(Console& c, int row, int column, std::string_view text) {
  c.PositionCursor({.row = row, .column = column});
  c.WriteText(text, false);
}

PrintKind KindOf(const std::string& printChoice) {
  if (printChoice == "1") return PrintKind::Labels1Inch;
  if (printChoice == "2") return PrintKind::Labels1HalfInch;
  return PrintKind::Directory;
}

}  // namespace

void PrintMenu(Program& p) {
  Console& c = p.console;
  SetColours(p, Colour::Black, p.backColor);
  WriteStatusBar(p, {.keys = PrintKeys(), .letters = {{1, "D"}, {14, "1"}, {26, "2"}}});
  p.print.printChoice = std::string(1, AwaitChoice(c, "D12"));

  SetColours(p, Colour::Red, p.backColor);
  std::string question = "Which line to sort by?";
  question.resize(80, ' ');
  WriteAt(c, 25, 1, question);
  c.PositionCursor({.row = 1, .column = 1, .visible = false});
  SetColours(p, Colour::Black, p.backColor);
  c.PositionCursor({.row = 25, .column = 24, .visible = true});
  // The cursor shows where the digit goes.
  const char digit = AwaitChoice(c, "012345678", ChoiceCursor::AsItIs);
  p.print.sortLine = digit - '0';
  c.PositionCursor({.row = 25, .column = 24, .visible = false});
  c.WriteText(std::string(1, digit) + " COMPILING...", false);
  c.PositionCursor({.row = 1, .column = 1, .visible = false});

  if (p.print.sortLine >= 1) {
    SortForReport(p.storage.cardFile, p.print, c.RandomSource(), [&c] { c.ServeEvents(); });
  }

  c.BeginPrintRun(KindOf(p.print.printChoice));
  std::vector<std::string> leftOut;
  if (p.print.printChoice == "D") {
    PrintDirectory(c, p.storage.cardFile, p.print);
  } else {
    leftOut = PrintLabels(c, p.storage.cardFile, p.print);
  }
  c.EndPrintRun();
  p.print.leftOutCards.insert(p.print.leftOutCards.end(), leftOut.begin(), leftOut.end());
  const std::vector<std::string> cut = c.LastRunNotes().cutLabels;
  p.print.cutLabels.insert(p.print.cutLabels.end(), cut.begin(), cut.end());
}

}  // namespace norvella
