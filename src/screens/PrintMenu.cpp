// Row 25 carries the print bar, then the sort-line question, then the digit typed and
// " COMPILING..." until the report goes out, how far a long run is, and at the end the
// line that says what was printed and where (or the printer's failure); while the
// printer keeps the run waiting longer than kWaitShownMs it says so there instead, and
// ESC gives the run up. Drawing is in foreColor on backColor, the light grey the main
// menu leaves; keys other than the accepted ones are dropped without a sound.
#include "screens/PrintMenu.h"

#include <functional>
#include <string>
#include <vector>

#include "base/Cp437Glyphs.h"
#include "contacts/CardText.h"
#include "reports/Directory.h"
#include "reports/Labels.h"
#include "reports/ReportOrder.h"
#include "screens/KeyChoice.h"
#include "screens/RunProgress.h"
#include "screens/StatusBar.h"

namespace norvella {

namespace {

// How long a printer wait goes on before row 25 tells of it.
constexpr int64_t kWaitShownMs = 1000;
constexpr std::string_view kWaitNote = "Waiting for the printer (ESC cancels)";
constexpr std::string_view kCancelledNote = "Print run cancelled";
const KeyString kKeyEsc = "\x1b";

// ESC during a printer wait: the run is given up and the main menu comes back.
struct PrintCancelled {};

// The print menu's watch on printer waits, for as long as it lives.
class PrinterWaitWatch {
 public:
  PrinterWaitWatch(Console& c, std::function<void(int64_t)> waiting, std::function<void()> over) : c_(c) {
    c_.WatchPrinterWaits(std::move(waiting), std::move(over));
  }
  ~PrinterWaitWatch() { c_.WatchPrinterWaits(nullptr, nullptr); }
  PrinterWaitWatch(const PrinterWaitWatch&) = delete;
  PrinterWaitWatch& operator=(const PrinterWaitWatch&) = delete;

 private:
  Console& c_;
};

const std::string& PrintKeys() {
  static const std::string keys =
      std::string("D)irectory   1) 3") + kOneHalf + " x 1   2) 3" + kOneHalf + " x 1" + kOneHalf;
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

// Row 25 while the run goes out: the question, the digit typed and " COMPILING...".
void ShowCompiling(Program& p, char digit) {
  Console& c = p.console;
  SetColours(p, Colour::Red, p.backColor);
  std::string question = "Which line to sort by?";
  question.resize(80, ' ');
  WriteAt(c, 25, 1, question);
  SetColours(p, Colour::Black, p.backColor);
  WriteAt(c, 25, 24, std::string(1, digit) + " COMPILING...");
  c.PositionCursor({.row = 1, .column = 1, .visible = false});
}

void ShowWaiting(Program& p) {
  std::string note(kWaitNote);
  note.resize(80, ' ');
  SetColours(p, Colour::Red, p.backColor);
  WriteAt(p.console, 25, 1, note);
  SetColours(p, Colour::Black, p.backColor);
  p.console.PositionCursor({.row = 1, .column = 1, .visible = false});
}

// How long the line that closes a run, and a printer's failure, stay on the bar row
// unless a key comes first (the key is left for the main menu).
constexpr int64_t kClosingMs = 2000;
constexpr int64_t kFailureMs = 5000;

// A message (UTF-8: file names, the print system's words) for the bar row, in code page
// 437, padded to 80 columns; a longer one keeps its beginning and its end (where a
// message says what went wrong), its middle left out as "...".
std::string BarText(const std::string& message) {
  std::vector<std::string> replaced;
  std::string text = CardTextFromUtf8(message, replaced);
  if (text.size() > 80) text = text.substr(0, 38) + "..." + text.substr(text.size() - 39);
  text.resize(80, ' ');
  return text;
}

// "Directory of 14 cards", "3½ x 1 labels of 1 card", in UTF-8.
std::string WhatWasPrinted(const std::string& printChoice, int64_t cards) {
  const std::string what = printChoice == "1"   ? "3½ x 1 labels"
                           : printChoice == "2" ? "3½ x 1½ labels"
                                                : "Directory";
  return what + " of " + CountText(cards) + (cards == 1 ? " card" : " cards");
}

// The run itself, its progress on the bar row; returns the line that closes it.
std::string PrintRun(Program& p) {
  Console& c = p.console;
  c.BeginPrintRun(KindOf(p.print.printChoice));
  RunProgress progress(p, [&c] { return c.NowMs(); });
  // The print state tells the progress only while this run lasts, however it ends.
  struct Told {
    PrintState& print;
    ~Told() { print.progress = nullptr; }
  } told{p.print};
  p.print.progress = [&progress](int64_t, int64_t position, int64_t count) { progress(position, count); };
  int64_t printed = 0;
  if (p.print.printChoice == "D") {
    printed = PrintDirectory(c, p.storage.cardFile, p.print);
  } else {
    LabelRun run = PrintLabels(c, p.storage.cardFile, p.print);
    printed = run.printed;
    p.print.leftOutCards.insert(p.print.leftOutCards.end(), run.leftOut.begin(), run.leftOut.end());
  }
  c.EndPrintRun();
  const std::vector<std::string> cut = c.LastRunNotes().cutLabels;
  p.print.cutLabels.insert(p.print.cutLabels.end(), cut.begin(), cut.end());
  return WhatWasPrinted(p.print.printChoice, printed) + " " + c.PrintRunDestination();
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
  ShowCompiling(p, digit);

  bool waitShown = false;
  const PrinterWaitWatch watch(
      c,
      [&](int64_t waitedMs) {
        if (c.TakeWaitingKey(kKeyEsc)) throw PrintCancelled{};
        if (waitedMs >= kWaitShownMs && !waitShown) {
          ShowWaiting(p);
          waitShown = true;
        }
      },
      [&] {
        if (waitShown) ShowCompiling(p, digit);
        waitShown = false;
      });
  // However the run is cut short, nothing of it is left at the printer's end (a
  // temporary PDF, a command still reading). A printer that fails ends the run, not the
  // program: its message stands on the bar row for a while, then the main menu comes
  // back.
  std::string closing;
  try {
    if (p.print.sortLine >= 1) {
      SortForReport(
          p.storage.cardFile, p.print, c.RandomSource(), [&c] { c.ServeEvents(); }, p.sortOrder);
    }
    closing = PrintRun(p);
  } catch (const PrintCancelled&) {
    c.AbandonPrintRun();
    p.menuNote = kCancelledNote;
    return;
  } catch (const PrinterFailure& failure) {
    c.AbandonPrintRun();
    p.printerFailures.push_back(failure.what());
    SetColours(p, Colour::Red, p.backColor);
    WriteAt(c, 25, 1, BarText(failure.what()));
    c.PositionCursor({.row = 1, .column = 1, .visible = false});
    AwaitKeyFor(c, kFailureMs);
    return;
  } catch (...) {
    c.AbandonPrintRun();
    throw;
  }
  SetColours(p, Colour::Black, p.backColor);
  WriteAt(c, 25, 1, BarText(closing));
  c.PositionCursor({.row = 1, .column = 1, .visible = false});
  AwaitKeyFor(c, kClosingMs);
}

}  // namespace norvella
