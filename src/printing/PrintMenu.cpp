// Row 25 carries the print bar, then the sort-line question, then the digit typed and
// " COMPILING..." until the report has gone out. Drawing is in foreColor on backColor,
// the light grey the main menu leaves; keys other than the accepted ones are dropped
// without a sound.
#include "printing/PrintMenu.h"

#include <string>

#include "printing/Directory.h"
#include "printing/DirectorySort.h"
#include "printing/Labels.h"
#include "printing/PrinterCodes.h"
#include "printing/ReportOrder.h"

namespace norvella {

namespace {

std::string UpperCase(KeyString key) {
  for (char& ch : key) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return key;
}

const std::string& PrintBar() {
  static const std::string bar = [] {
    std::string text = std::string("D)irectory   1) 3") + kHalf + " x 1   2) 3" + kHalf + " x 1" + kHalf;
    text.resize(68, ' ');
    text += "v1.0";
    text.resize(80, ' ');
    return text;
  }();
  return bar;
}

void WriteAt(Console& c, int row, int column, std::string_view text) {
  c.PositionCursor({.row = row, .column = column});
  c.WriteText(text, false);
}

// The choice loop: waits for D, 1 or 2 in either case.
std::string ReadPrintChoice(Program& p) {
  for (;;) {
    const KeyString key = UpperCase(p.console.ReadKey());
    p.console.PositionCursor({.visible = false});
    if (key == "D" || key == "1" || key == "2") return key;
  }
}

// The sort-line loop: waits for a digit 0 to 8.
KeyString ReadSortDigit(Program& p) {
  for (;;) {
    const KeyString key = UpperCase(p.console.ReadKey());
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '8') return key;
  }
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
  WriteAt(c, 25, 1, PrintBar());
  c.PositionCursor({.row = 1, .column = 1, .visible = false});
  SetColours(p, Colour::Red, p.backColor);
  WriteAt(c, 25, 1, "D");
  WriteAt(c, 25, 14, "1");
  WriteAt(c, 25, 26, "2");
  c.PositionCursor({.row = 1, .column = 1});
  p.print.printChoice = ReadPrintChoice(p);

  SetColours(p, Colour::Red, p.backColor);
  std::string question = "Which line to sort by?";
  question.resize(80, ' ');
  WriteAt(c, 25, 1, question);
  c.PositionCursor({.row = 1, .column = 1, .visible = false});
  SetColours(p, Colour::Black, p.backColor);
  c.PositionCursor({.row = 25, .column = 24, .visible = true});
  const KeyString digit = ReadSortDigit(p);
  p.print.sortLine = digit[0] - '0';
  c.PositionCursor({.row = 25, .column = 24, .visible = false});
  c.WriteText(digit + " COMPILING...", false);
  c.PositionCursor({.row = 1, .column = 1, .visible = false});

  if (p.print.sortLine >= 1) {
    const auto serveEvents = [&c] { c.ServeEvents(); };
    CompileSortKeys(p.cards, p.print, serveEvents);
    SortWork work{p.print.sortKeys, p.print.sortRecords, c.RandomSource(), serveEvents};
    QuickSort(work, 1, p.cards.cardCount);
  }

  c.BeginPrintRun(KindOf(p.print.printChoice));
  if (p.print.printChoice == "D") {
    PrintDirectory(p);
  } else {
    PrintLabels(p);
  }
  c.EndPrintRun();
}

}  // namespace norvella
