// The search and its review. The search text is edited on row 25 from column 13, then
// trimmed; the scan covers records 1 to the cardCount of that moment, read as the file
// holds them then. Another run may change the cards while one is shown: the card is read
// again before K, E or D acts on it, and shown as it is now when it changed. A hit's side, the
// one holding the text, goes into the card frame (rows 9-16 from column 17) with the
// text found standing out, and row 25 offers K)eep, C)ontinue, A)bort, then E)dit,
// D)elete, A)bort. Red marks the prompt and the key letters, black everything else;
// backColor stays as the main menu left it.
#include "screens/Search.h"

#include <string>

#include "base/Failure.h"
#include "base/Text.h"
#include "base/TextFold.h"
#include "base/VisibleText.h"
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

// How long "Not found" stays on row 25 unless a key comes first; the longer line that
// tells how to search in any case stays long enough to be read.
constexpr int64_t kNotFoundMs = 1500;
constexpr int64_t kNotFoundToldMs = 4000;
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
// The first exact search of a run that finds no card at all also says how a search
// finds any case, which the search field's capitals make easy to need: "vanderberg"
// is typed as "Vanderberg". The line is too long for the version label beside it.
void TellNotFound(Program& p, bool foundNone) {
  SetFore(p, Colour::Black);
  if (foundNone && p.searchMatching == Matching::Exact && !p.toldSearchInAnyCase) {
    p.toldSearchInAnyCase = true;
    WriteStatusBar(p, {.keys = "Not found (case counts; search = ignore-case in the settings finds any case)",
                       .versionColumn = 81,
                       .letters = {{1, "Not found"}}});
    AwaitKeyFor(p.console, kNotFoundToldMs);
    return;
  }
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

// Puts the card as the record holds it now on display, the text marked where it still is.
void ShowAsItIsNow(Program& p, const Card& now, const std::string& searchText, Hit& found) {
  const Colour fore = p.foreColor;
  p.currentCard = now;
  found = FindOnCard(p.currentCard, searchText, p.searchMatching);
  if (found.length > 0) p.currentSide = found.line <= 8 ? Side::Front : Side::Back;
  ShowHitSide(p, found);
  SetFore(p, fore);
}

// A line on row 25 for a moment, cut to the row; a key ends it early.
void TellForAMoment(Program& p, const std::string& text) {
  SetFore(p, Colour::Black);
  std::string shown = VisibleText(text);
  if (shown.size() > 80) shown = shown.substr(0, 77) + "...";
  WriteStatusBar(p, {.keys = shown, .versionColumn = 81, .letters = {}});
  AwaitKeyFor(p.console, kDeletedMs);
}

// A card deleted by another run while it was on display.
void TellFreedMeanwhile(Program& p) {
  TellForAMoment(p, "The card was deleted by sync meanwhile");
}

// The card on display read again: another run (a sync, another copy) may have changed or
// deleted it while it was shown. A changed card is shown as it is now.
Meanwhile ReadAgain(Program& p, const std::string& searchText, Hit& found) {
  Card now;
  const Meanwhile meanwhile = CheckRecord(p.storage.cardFile, p.currentRecord, p.currentCard, now);
  if (meanwhile == Meanwhile::Changed) ShowAsItIsNow(p, now, searchText, found);
  return meanwhile;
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
      TellNotFound(p, from == 1);
      return;
    }
    p.currentRecord = hit;

    Hit found = FindOnCard(p.currentCard, searchText, p.searchMatching);
    p.currentSide = found.line <= 8 ? Side::Front : Side::Back;
    ShowHitSide(p, found);
    char review = 'K';
    for (;;) {
      // 80 columns, ending at the row's end.
      WriteStatusBar(p, {.keys = "K)eep   C)ontinue   A)bort", .letters = {{1, "K"}, {9, "C"}, {21, "A"}}});
      TellLookAlikes(p);
      review = AwaitReview(p, found);
      if (review != 'K') break;
      const Meanwhile meanwhile = ReadAgain(p, searchText, found);
      if (meanwhile == Meanwhile::Nothing) break;
      if (meanwhile == Meanwhile::Freed) {
        TellFreedMeanwhile(p);
        review = 'C';
        break;
      }
      // Changed: the review goes on with the card as it is now.
    }
    if (review == 'A') return;
    if (review == 'C') {
      SetFore(p, Colour::Black);
      continue;
    }

    for (;;) {
      SetFore(p, Colour::Black);
      // 79 columns: column 80 keeps what the review bar left there.
      WriteStatusBar(p, {.keys = "E)dit   D)elete   A)bort",
                         .versionColumn = 68,
                         .width = 79,
                         .letters = {{1, "E"}, {9, "D"}, {19, "A"}}});
      const char action = AwaitChoice(c, "EDA");
      if (action == 'A') return;
      if (action == 'D') {
        // The check and the delete run under one lock: a card changed meanwhile is shown
        // as it is now and the delete is asked for again.
        ShownDelete deleted;
        try {
          deleted = DeleteShownCard(p.storage, p.currentRecord, p.currentCard);
        } catch (const Failure& failure) {
          // Another run holding the cards too long, a full disk: the card stays, and the
          // bar says why for a moment.
          TellForAMoment(p, failure.what());
          return;
        }
        if (deleted.meanwhile == Meanwhile::Changed) {
          ShowAsItIsNow(p, deleted.now, searchText, found);
          continue;
        }
        if (deleted.meanwhile == Meanwhile::Freed) {
          TellFreedMeanwhile(p);
          return;
        }
        TellDeleted(p, deleted.entry);
        return;
      }
      const Meanwhile meanwhile = ReadAgain(p, searchText, found);
      if (meanwhile == Meanwhile::Changed) continue;
      if (meanwhile == Meanwhile::Freed) {
        TellFreedMeanwhile(p);
        return;
      }
      // currentCard holds the card as the record holds it; F1 in the form rewrites record
      // currentRecord while it still does.
      p.editMode = EditMode::FoundCard;
      CardForm(p);
      return;
    }
  }
}

}  // namespace norvella
