// The card form: walks the sixteen lines of currentCard, FRONT lines 1-8 and BACK lines
// 9-16 both on rows 9-16 from column 17, drawing the other side when the walk crosses
// between lines 8 and 9. The line under edit lives in lineCopy, which the editor changes
// in place, so F1 stores that line as the field shows it together with every line left.
#include "screens/CardForm.h"

#include <memory>
#include <string>

#include "base/Ending.h"
#include "base/Failure.h"
#include "base/VisibleText.h"
#include "screens/CardDisplay.h"
#include "screens/StatusBar.h"
#include "trash/CardRecovery.h"

namespace norvella {

namespace {

constexpr int kFieldColumn = 17;
// The keys on the bar after a failed save; the message follows them.
constexpr const char* kFailedBarKeys = "F1-Retry  ESC-Abort  ";

// The line being edited, shared with the F1 handler; line 0 while no edit is open.
struct LiveLine {
  int line = 0;
  std::string lineCopy;
};

// Both sides use the frame's eight text rows.
int RowOf(int line) {
  return line <= 8 ? 8 + line : line;
}

void ShowSide(Program& p, Side side) {
  p.currentSide = side;
  ShowCard(p);
}

// A save that failed: the form stays open on the card as typed, with the message on the
// bar and the tone; F1 tries again, ESC abandons the card. The field's cursor and colours
// come back as the editor left them.
void ShowSaveFailure(Program& p, const std::string& message) {
  const Cursor cursor = p.console.screen().cursor();
  const Colour fore = p.foreColor, back = p.backColor;
  std::string text = kFailedBarKeys + VisibleText(message);
  if (text.size() > 80) text = text.substr(0, 77) + "...";
  SetColours(p, Colour::Black, Colour::LightGrey);
  // The whole row is the message's: no version label.
  WriteStatusBar(p, {.keys = text, .versionColumn = 81, .letters = {{1, "F1"}, {11, "ESC"}}});
  SetColours(p, fore, back);
  p.console.PositionCursor({.row = cursor.row,
                            .column = cursor.column,
                            .visible = cursor.visible,
                            .firstScan = cursor.firstScan,
                            .lastScan = cursor.lastScan});
  p.console.Tone(999, 1);
}

// The F1 handler: stores the card, then continues at the main menu, abandoning the form
// and the edit in progress. A card whose line 1 is exactly the deleted mark would be
// taken for a deleted one by every reader, so it is refused with the tone and the form
// goes on where it was. A save that fails leaves the form open (see ShowSaveFailure);
// one that failed after the card reached its record makes the form's card that record's,
// so that F1 again writes it there and never adds a second copy. An edited card whose
// record another run changed or freed meanwhile goes in as a new card, and the main menu
// says so.
void SaveFromForm(Program& p, const LiveLine& live) {
  Card card = p.currentCard;
  if (live.line != 0) card.SetLine(live.line, live.lineCopy);
  if (card.IsDeleted()) {
    p.console.Tone(999, 1);
    return;
  }
  try {
    if (p.editMode == EditMode::FoundCard) {
      const EditSaved saved = SaveEditedCard(p.storage, card, p.currentRecord, p.editedFrom);
      if (saved.meanwhile == Meanwhile::Changed) p.menuMoment = kChangedMeanwhile;
      if (saved.meanwhile == Meanwhile::Freed) p.menuMoment = kFreedMeanwhile;
    } else {
      SaveCard(p.storage, card, Target::NewCard());
    }
  } catch (const SavedWithTrouble& trouble) {
    p.editMode = EditMode::FoundCard;
    p.currentRecord = trouble.record;
    p.editedFrom = card;
    ShowSaveFailure(p, trouble.what());
    return;
  } catch (const Failure& failure) {
    ShowSaveFailure(p, failure.what());
    return;
  }
  p.currentCard = card;
  p.editMode = EditMode::NewCard;
  p.console.DisarmF1();
  throw ContinueAtMainMenu{};
}

// The folder the card file is in: the recovery file goes beside it.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

void WalkTheForm(Program& p, const std::shared_ptr<LiveLine>& live, const Card& opened, int64_t record);

// The card an ending signal cut off goes into the trash as well as into the recovery
// file; the run is ending, so nothing here may stop it (not even a second signal).
std::string TrashCutOffCard(Program& p, const Card& card, int64_t record) {
  try {
    const int64_t entry = TrashCard(p.storage, card, record, TrashHow::CutOff);
    return "; it is in the trash too: \"norvella restore " + std::to_string(entry) + "\" brings it back";
  } catch (const Failure& failure) {
    return std::string("; it could not be put into the trash: ") + failure.what();
  } catch (...) {
    return "; it could not be put into the trash";
  }
}

}  // namespace

// An ending signal while the form is open unwinds through here: the card as it stands,
// the line under edit included, is kept in the trash and the recovery file unless it is
// still the card the form opened with.
void CardForm(Program& p) {
  const Card opened = p.currentCard;
  const int64_t record = p.editMode == EditMode::FoundCard ? p.currentRecord : 0;
  if (p.editMode == EditMode::FoundCard) p.editedFrom = opened;
  auto live = std::make_shared<LiveLine>();
  try {
    WalkTheForm(p, live, opened, record);
  } catch (Terminated& ending) {
    Card card = p.currentCard;
    if (live->line != 0) card.SetLine(live->line, live->lineCopy);
    if (card != opened) {
      const std::string inTrash = TrashCutOffCard(p, card, record);
      ending.kept = KeepInterruptedCard(FolderOf(p.cardFileName), card, record) + inTrash;
    }
    throw;
  }
}

namespace {

// ESC on a card with text typed or changed in it puts the card into the trash first;
// when that fails, the form stays open with the message, and ESC again abandons the card
// without it.
void WalkTheForm(Program& p, const std::shared_ptr<LiveLine>& live, const Card& opened, int64_t record) {
  Console& c = p.console;
  // Owned by the handler as well, so an armed F1 never points at a finished form.
  c.ArmF1([&p, live] { SaveFromForm(p, *live); });

  p.foreColor = Colour::Black;
  ApplyColours(p);
  WriteStatusBar(p, {.keys = "F1-Save   ESC-Abort", .letters = {{1, "F1"}, {11, "ESC"}}});
  SetColours(p, Colour::Black, Colour::LightGrey);
  ShowSide(p, Side::Front);

  int line = 1;
  bool trashFailed = false;
  for (;;) {
    c.PositionCursor({.row = RowOf(line), .column = kFieldColumn});
    live->lineCopy = std::string(p.currentCard.Line(line));
    live->line = line;
    const EditEnd end = EditLine(c, p.editor, live->lineCopy, p.caseMode);
    p.currentCard.SetLine(line, live->lineCopy);
    live->line = 0;

    if (end == EditEnd::EscapeAtStart) {
      if (p.currentCard != opened && !trashFailed) {
        try {
          TrashCard(p.storage, p.currentCard, record, TrashHow::Abandoned);
        } catch (const Failure& failure) {
          trashFailed = true;
          ShowSaveFailure(p, failure.what());
          continue;
        }
      }
      // Nothing is stored; the main menu blanks the card.
      c.DisarmF1();
      return;
    }
    if (end == EditEnd::Up) {
      // Up on line 1 wraps to line 8 on the same side; only Up on line 9 crosses.
      if (line == 1) {
        line = 8;
      } else if (line == 9) {
        ShowSide(p, Side::Front);
        line = 8;
      } else {
        --line;
      }
    } else if (line == 8) {
      ShowSide(p, Side::Back);
      line = 9;
    } else if (line == 16) {
      ShowSide(p, Side::Front);
      line = 1;
    } else {
      ++line;
    }
  }
}

}  // namespace
}  // namespace norvella
