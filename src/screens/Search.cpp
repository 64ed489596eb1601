// The search and its review. The search text is edited on row 25 from column 13, then
// trimmed; the scan covers records 1 to the cardCount of that moment. A hit's side, the
// one holding the text, goes into the card frame (rows 9-16 from column 17) with the
// text found standing out, and row 25 offers K)eep, C)ontinue, A)bort, then E)dit,
// D)elete, A)bort. Red marks the prompt and the key letters, black everything else;
// backColor stays as the main menu left it.
#include "screens/Search.h"

#include <string>

#include "base/Text.h"
#include "base/TextFold.h"
#include "console/Keys.h"
#include "contacts/CardDuplicates.h"
#include "screens/CardDisplay.h"
#include "screens/CardForm.h"
#include "screens/KeyChoice.h"
#include "screens/StatusBar.h"
#include "storage/CardScan.h"
#include "storage/FolderFiles.h"

namespace norvella {

namespace {

// The text found: black on cyan, which a terminal without colours shows in normal video
// inside the card's reverse video.
constexpr Colour kFoundFore = Colour::Black;
constexpr Colour kFoundBack = Colour::Cyan;

// How long "Not found" stays on row 25 unless a key comes first.
constexpr int64_t kNotFoundMs = 1500;
// How long each line after a delete stays there unless a key comes first.
constexpr int64_t kDeletedMs = 2000;

// Where the text lies on the card found: line 1-16, its first column (0-based), its length.
struct Hit {
  int line = 1;
  size_t column = 0;
  size_t length = 0;
};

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

// The first line holding the text, as the scan matched it (folding keeps every column
// where it is). An empty text is found at the start of line 1.
Hit FindOnCard(const Card& card, const std::string& searchText, Matching matching) {
  const std::string wanted = matching == Matching::Exact ? searchText : FoldedText(searchText);
  for (int line = 1; line <= 16; ++line) {
    const std::string text =
        matching == Matching::Exact ? std::string(card.Line(line)) : FoldedText(card.Line(line));
    const size_t at = text.find(wanted);
    if (at != std::string::npos) return {line, at, wanted.size()};
  }
  return {};
}

// The side on display, with the text found marked when it is on this side.
void ShowHitSide(Program& p, const Hit& hit) {
  Console& c = p.console;
  ShowCard(p);
  const Side hitSide = hit.line <= 8 ? Side::Front : Side::Back;
  if (p.currentSide == hitSide && hit.length > 0) {
    c.SetColours(kFoundFore, kFoundBack);
    c.PositionCursor({.row = 8 + (hit.line - 1) % 8 + 1, .column = 17 + static_cast<int>(hit.column)});
    c.WriteText(p.currentCard.Line(hit.line).substr(hit.column, hit.length), false);
    ApplyColours(p);
  }
  c.PositionCursor({.row = 1, .column = 1, .visible = false});
}

// The review's wait for K, C or A in either case; Tab, PgDn and PgUp turn the card over
// and the wait goes on. Other keys are passed over without a sound.
char AwaitReview(Program& p, const Hit& hit) {
  Console& c = p.console;
  const KeyString pageDown = ExtendedKey(kScanPgDn);
  const KeyString pageUp = ExtendedKey(kScanPgUp);
  for (;;) {
    c.PositionCursor({.visible = false});
    const KeyString key = c.ReadKey();
    if (key == "\t" || key == pageDown || key == pageUp) {
      const Colour fore = p.foreColor;
      p.currentSide = p.currentSide == Side::Front ? Side::Back : Side::Front;
      ShowHitSide(p, hit);
      SetFore(p, fore);
      continue;
    }
    if (key.size() != 1) continue;
    const char upper = (key[0] >= 'a' && key[0] <= 'z') ? static_cast<char>(key[0] - 'a' + 'A') : key[0];
    if (upper == 'K' || upper == 'C' || upper == 'A') return upper;
  }
}

// "Not found" on row 25 for a moment; a key ends it early and is left for the main menu.
void TellNotFound(Program& p) {
  SetFore(p, Colour::Black);
  WriteStatusBar(p, {.keys = "Not found", .letters = {{1, "Not found"}}});
  AwaitKeyFor(p.console, kNotFoundMs);
}

// After a delete, how to bring the card back, on row 25 for a moment; then, when the
// trash's damaged end had to go aside first, where it went. A key ends it early.
void TellDeleted(Program& p, int64_t entry) {
  SetFore(p, Colour::Black);
  const std::string told = "Deleted; norvella restore " + std::to_string(entry) + " brings it back";
  WriteStatusBar(p, {.keys = told, .letters = {}});
  if (AwaitKeyFor(p.console, kDeletedMs) || p.storage.trashNote.empty()) return;
  const std::string moved =
      std::string("Damaged end of the trash moved to ") + kTrashFileName + kDamagedTrashSuffix;
  WriteStatusBar(p, {.keys = moved, .letters = {}});
  AwaitKeyFor(p.console, kDeletedMs);
}

// How many other cards look like the one on review (a name, an e-mail address or a
// telephone number in common), on the bar row after its keys, out to column 79 (the
// longest words leave one blank after the keys; ten or more cards say it shorter); the
// bar's column 80 stays as the bar left it.
void TellLookAlikes(Program& p) {
  const CardFile& cards = p.storage.cardFile;
  const int64_t others = CountLookingLike(
      [&cards](int64_t first, int64_t count, char* buffer) { return cards.ReadBlock(first, count, buffer); },
      p.storage.Count(), p.currentRecord, p.currentCard);
  if (others == 0) return;
  const std::string n = std::to_string(others);
  std::string told = others == 1 ? "1 more card looks like this one: norvella duplicates"
                                 : n + " more cards look like this one: norvella duplicates";
  if (told.size() > 52) told = n + " more look like this one: norvella duplicates";
  const Colour fore = p.foreColor;
  SetFore(p, Colour::Black);
  p.console.PositionCursor({.row = 25, .column = 80 - static_cast<int>(told.size())});
  p.console.WriteText(told, false);
  SetFore(p, fore);
  p.console.PositionCursor({.row = 1, .column = 1, .visible = false});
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
      p.currentRecord = lastRecord + 1;
      TellNotFound(p);
      return;
    }
    p.currentRecord = hit;

    const Hit found = FindOnCard(p.currentCard, searchText, p.searchMatching);
    p.currentSide = found.line <= 8 ? Side::Front : Side::Back;
    ShowHitSide(p, found);
    // 80 columns, ending at the row's end.
    WriteStatusBar(p, {.keys = "K)eep   C)ontinue   A)bort", .letters = {{1, "K"}, {9, "C"}, {21, "A"}}});
    TellLookAlikes(p);
    const char review = AwaitReview(p, found);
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
      TellDeleted(p, DeleteCard(p.storage, p.currentRecord));
    } else if (action == 'E') {
      // currentCard holds the card found; F1 in the form rewrites record currentRecord.
      p.editMode = EditMode::FoundCard;
      CardForm(p);
    }
    return;
  }
}

}  // namespace norvella
