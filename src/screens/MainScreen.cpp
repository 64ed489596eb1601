#include "screens/MainScreen.h"

#include <array>
#include <cstdlib>
#include <filesystem>

#include "base/Cp437Glyphs.h"
#include "base/Failure.h"
#include "screens/CardForm.h"
#include "screens/Clock.h"
#include "screens/KeyChoice.h"
#include "screens/PrintMenu.h"
#include "screens/Search.h"
#include "screens/StatusBar.h"

namespace norvella {

namespace {

// The card frame, rows 7-17 from column 13, in code page 437.
const std::string& FrameLine(int row) {
  // Built on the first call and kept. Entry 0 is row 7 and entry 10 is row 17, so other rows are
  // out of range; every line is 3 + 50 + 3 = 56 characters, columns 13-68.
  static const std::array<std::string, 11> lines = [] {
    const std::string bar(50, kDoubleHorizontal);
    std::array<std::string, 11> l;
    l[0] = std::string{kDoubleTopLeft, kDoubleHorizontal, kDoubleDownSingle} + bar +
           std::string{kDoubleDownSingle, kDoubleHorizontal, kDoubleTopRight};
    l[1] = std::string{kDoubleVertical, ' ', kSingleVertical} + std::string(19, ' ') +
           std::string{kSingleHorizontal, kDoubleHorizontal, kTripleBar} + "FRONT" +
           std::string{kTripleBar, kDoubleHorizontal, kSingleHorizontal} + std::string(20, ' ') +
           std::string{kSingleVertical, ' ', kDoubleVertical};
    for (int n = 1; n <= 8; ++n) {
      const char digit = static_cast<char>('0' + n);
      l[1 + n] = std::string{kDoubleVertical, digit, kSingleVertical} + std::string(50, ' ') +
                 std::string{kSingleVertical, digit, kDoubleVertical};
    }
    l[10] = std::string{kDoubleBottomLeft, kDoubleHorizontal, kDoubleUpSingle} + bar +
            std::string{kDoubleUpSingle, kDoubleHorizontal, kDoubleBottomRight};
    return l;
  }();
  return lines[row - 7];
}

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The counter on row 23, ending at column 80 however many digits it has.
void WriteRecordCounter(Program& p) {
  Console& c = p.console;
  c.PositionCursor({.row = 23, .column = 77});
  const std::string counter = RecordCounter(p.storage.Count());
  if (counter.size() > 4) c.PositionCursor({.column = 81 - static_cast<int>(counter.size())});
  c.WriteText(counter, true);
}

// The tick's part on the main menu: the counter again, in the menu's colours, with the
// cursor and the colours left as they were.
void RefreshRecordCounter(Program& p) {
  if (!p.onMainMenu) return;
  Console& c = p.console;
  const Cursor cursor = c.screen().cursor();
  c.SetColours(Colour::Blue, Colour::LightGrey);
  WriteRecordCounter(p);
  ApplyColours(p);
  c.PositionCursor({.row = cursor.row, .column = cursor.column, .visible = cursor.visible});
}

// The card folder as its user knows it: absolute, the home folder shown as "~".
std::string FolderAsKnown(const std::string& cardPath) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(cardPath, error).parent_path();
  if (error) folder = std::filesystem::path(cardPath).parent_path();
  std::string text = folder.lexically_normal().string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  const char* home = std::getenv("HOME");
  std::string homeText = home == nullptr ? "" : home;
  while (homeText.size() > 1 && homeText.back() == '/') homeText.pop_back();
  if (!homeText.empty() && homeText != "/" && (text == homeText || text.starts_with(homeText + "/"))) {
    // Built with append: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal + a temporary.
    text = std::string("~").append(text, homeText.size());
  }
  return text;
}

}  // namespace

std::string RecordCounter(int64_t cardCount) {
  std::string digits = std::to_string(cardCount);
  // A count of 42 becomes "**42".
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '*');
  return digits;
}

void CenterText(Program& p, std::string_view text, int row) {
  // "LOADING DATA" has 12 characters and starts at column 34. Text of 79 or more would give column
  // 0 or less, hence the floor of 1.
  const int column = (80 - static_cast<int>(text.size())) / 2;
  p.console.PositionCursor({.row = row, .column = column < 1 ? 1 : column});
  p.console.WriteText(text.substr(0, 80), false);
}

void StartUp(Program& p) {
  Console& c = p.console;
  c.SetPrinterWidth(132);
  p.print.sortKeys.assign(kSortCapacity + 1, std::string());
  p.print.sortRecords.assign(kSortCapacity + 1, 0);
  c.ClearScreen();
  CenterText(p, "LOADING DATA", 12);
  c.Present();
  // The lock is held for the start only: a journal left behind is rolled back and the
  // free-slot list made under it, then every change takes it again for itself.
  p.storage.cardFile.Open(p.cardFileName, p.storage.lockWaitMs);
  try {
    p.storage.freeSlots.Load(p.freeSlotFileName, p.storage.cardFile);
  } catch (...) {
    p.storage.cardFile.Close();
    throw;
  }
  p.storage.cardFile.Unlock();
  // A mistyped folder would otherwise begin an empty index without a word.
  if (p.storage.cardFile.created())
    p.menuMoment = std::string("New card files in ").append(FolderAsKnown(p.cardFileName));
  c.ClearScreen();
  c.ArmTick([&p] {
    ShowClock(p);
    RefreshRecordCounter(p);
  });
  SetColours(p, Colour::LightGrey, Colour::Black);
  const std::string shade(80, kLightShade);
  for (int row = 1; row <= 25; ++row) {
    c.PositionCursor({.row = row, .column = 1});
    c.WriteText(shade, false);
    c.PositionCursor({.row = 1, .column = 1});
  }
  for (int row = 8; row <= 18; ++row) {
    c.PositionCursor({.row = row, .column = 15});
    c.WriteText(std::string(56, ' '), true);
  }
}

char MainMenu(Program& p) {
  Console& c = p.console;
  SetColours(p, Colour::Blue, Colour::LightGrey);
  p.editMode = EditMode::NewCard;
  for (int row = 7; row <= 17; ++row) {
    c.PositionCursor({.row = row, .column = 13});
    c.WriteText(FrameLine(row), true);
  }
  WriteRecordCounter(p);
  SetColours(p, Colour::Black, Colour::LightGrey);
  c.PositionCursor({.row = 1, .column = 1, .visible = false});
  static const std::string titleBar = Padded(Padded("Olmark Data Crafts", 32) + "N O R V E L L A", 80);
  c.WriteText(titleBar, true);
  SetColours(p, Colour::White, Colour::Black);
  const std::string rule(80, kSingleHorizontal);
  c.PositionCursor({.row = 24, .column = 1});
  c.WriteText(rule, false);
  c.PositionCursor({.row = 2, .column = 1});
  c.WriteText(rule, true);
  SetColours(p, Colour::Black, Colour::LightGrey);
  if (!p.menuMoment.empty()) {
    std::string moment = std::move(p.menuMoment);
    p.menuMoment.clear();
    if (moment.size() > 80) moment = moment.substr(0, 77) + "...";
    WriteStatusBar(p, {.keys = moment, .versionColumn = 81, .letters = {}});
    AwaitKeyFor(c, kMenuMomentMs);
    SetColours(p, Colour::Black, Colour::LightGrey);
  }
  WriteStatusBar(p, {.keys = "E)nter   S)earch   P)rint   Q)uit",
                     .letters = {{1, "E"}, {10, "S"}, {20, "P"}, {29, "Q"}}});
  // Between the keys and the version label; the next bar written covers it.
  if (!p.menuNote.empty()) {
    c.PositionCursor({.row = 25, .column = kMenuNoteColumn});
    c.WriteText(std::string_view(p.menuNote).substr(0, kMenuNoteWidth), false);
    c.PositionCursor({.row = 1, .column = 1});
    p.menuNote.clear();
  }
  p.currentCard.Blank();
  p.onMainMenu = true;
  const char choice = AwaitChoice(c, "ESPQ");
  p.onMainMenu = false;
  SetColours(p, Colour::Black, Colour::LightGrey);
  return choice;
}

void Shutdown(Program& p) {
  SetColours(p, Colour::LightGrey, Colour::Black);
  p.console.ClearScreen();
  p.console.StopTick();
  p.onMainMenu = false;
  // The list is written back only as the file has it now, under the lock; while another
  // run holds the cards it is left as it is, and the next change brings it in step.
  bool held = true;
  try {
    p.storage.cardFile.Lock(0);
  } catch (const Failure&) {
    held = false;
  }
  if (held) {
    p.storage.freeSlots.Load(p.storage.freeSlots.path(), p.storage.cardFile);
    p.storage.freeSlots.WriteBack();
  }
  p.storage.cardFile.Close();
  p.console.ClearScreen();
  p.console.Present();
}

void RunProgram(Program& p) {
  StartUp(p);
  for (;;) {
    // The try sits inside the loop, so an F1 save thrown from deep within a form's key wait
    // unwinds to here and the next pass draws the menu.
    try {
      switch (MainMenu(p)) {
        case 'E':
          CardForm(p);
          break;
        case 'S':
          SearchCards(p);
          break;
        case 'P':
          PrintMenu(p);
          break;
        case 'Q':
          Shutdown(p);
          return;
      }
    } catch (const ContinueAtMainMenu&) {
      // The action was abandoned (F1 saved the card); the menu comes back.
    }
  }
}

}  // namespace norvella
