// The search and its review. The search text is edited on row 25 from column 13, then
// trimmed; the scan covers records 1 to the cardCount of that moment. A hit's FRONT
// goes into the card frame (rows 9-16 from column 17) and row 25 offers K)eep,
// C)ontinue, A)bort, then E)dit, D)elete, A)bort. Red marks the prompt and the key
// letters, black everything else; backColor stays as the main menu left it.
#include "screens/Search.h"

#include <string>

#include "base/Text.h"
#include "screens/CardForm.h"
#include "screens/KeyChoice.h"
#include "screens/StatusBar.h"
#include "storage/CardScan.h"

namespace norvella {

namespace {

const std::string& PromptBar() {
  static const std::string bar = [] {
    std::string text = "Search For:";
    text.resize(66, ' ');
    return text;
  }();
  return bar;
}

void SetFore(Program& p, Colour fore) {
  p.foreColor = fore;
  ApplyColours(p);
}

// Only the space character is trimmed: trailing spaces first, then leading ones.
std::string AskForText(Program& p) {
  Console& c = p.console;
  SetFore(p, Colour::Red);
  c.PositionCursor({.row = 25, .column = 1});
  c.WriteText(PromptBar(), false);
  c.PositionCursor({.row = 1, .column = 1, .visible = false});
  std::string searchText(kLineLength, ' ');
  SetFore(p, Colour::Black);
  c.PositionCursor({.row = 25, .column = 13});
  // Whichever key left the field, the search goes on with what it holds.
  EditLine(c, p.editor, searchText, p.caseMode);
  return std::string(TrimSpaces(searchText));
}

// The FRONT of the card found, in the current colours; row 8 keeps the frame's header.
void ShowFront(Program& p) {
  Console& c = p.console;
  for (int k = 1; k <= 8; ++k) {
    c.PositionCursor({.row = 8 + k, .column = 17});
    c.WriteText(p.currentCard.Line(k), true);
  }
}

}  // namespace

void SearchCards(Program& p) {
  Console& c = p.console;
  const std::string searchText = AskForText(p);

  const int64_t lastRecord = p.storage.Count();
  const CardFile& cards = p.storage.cardFile;
  CardScan scan(
      [&cards](int64_t first, int64_t count, char* buffer) { return cards.ReadBlock(first, count, buffer); },
      searchText, p.searchMatching, lastRecord, [&c] { c.ServeEvents(); });
  for (int64_t from = 1;; from = p.currentRecord + 1) {
    const int64_t hit = scan.Find(from, p.currentCard);
    if (hit == 0) {
      // No more hits: the main menu comes back, without a word.
      p.currentRecord = lastRecord + 1;
      return;
    }
    p.currentRecord = hit;

    ShowFront(p);
    // 80 columns, ending at the row's end.
    WriteStatusBar(p, {.keys = "K)eep   C)ontinue   A)bort", .letters = {{1, "K"}, {9, "C"}, {21, "A"}}});
    const char review = AwaitChoice(c, "KCA");
    if (review == 'A') return;
    if (review == 'C') {
      SetFore(p, Colour::Black);
      continue;
    }

    SetFore(p, Colour::Black);
    // 79 columns: column 80 keeps what the review bar left there.
    WriteStatusBar(p, {.keys = "E)dit   D)elete   A)bort",
                       .versionColumn = 68,
                       .width = 79,
                       .letters = {{1, "E"}, {9, "D"}, {19, "A"}}});
    const char action = AwaitChoice(c, "EDA");
    if (action == 'D') {
      DeleteCard(p.storage, p.currentRecord);
    } else if (action == 'E') {
      // currentCard holds the card found; F1 in the form rewrites record currentRecord.
      p.editMode = EditMode::FoundCard;
      CardForm(p);
    }
    return;
  }
}

}  // namespace norvella
