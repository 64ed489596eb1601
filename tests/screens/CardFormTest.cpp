#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include "base/Ending.h"
#include "base/WriteSteps.h"
#include "contacts/csv/CardExport.h"
#include "screens/CardForm.h"
#include "screens/MainScreen.h"
#include "storage/StorageTestSupport.h"
#include "support/TestProgram.h"
#include "trash/CardRecovery.h"

namespace norvella {
namespace {

using testing::ChangeInChild;
using testing::ExpectColours;
using testing::MakeCard;
using testing::ReadFile;
using testing::Record;
using testing::SaveNewCard;
using testing::TempFolder;
using testing::TestProgram;
using testing::WriteFile;

std::string Repeat(std::string_view keys, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += keys;
  return all;
}

std::string Line(std::string text) {
  text.resize(48, ' ');
  return text;
}

std::string MenuBar() {
  return "E)nter   S)earch   P)rint   Q)uit" + std::string(35, ' ') + "v1.0" + std::string(8, ' ');
}

TEST(CardForm, OpensWithItsBarAndTheFront) {
  TestProgram p;
  p.face.Type("e");
  ASSERT_TRUE(p.Run());
  EXPECT_ROW(p, 25, 1, "F1-Save   ESC-Abort" + std::string(49, ' ') + "v1.0" + std::string(8, ' '));
  ExpectColours(p, 25, 1, 2, Colour::Red, Colour::LightGrey);
  ExpectColours(p, 25, 3, 10, Colour::Black, Colour::LightGrey);
  ExpectColours(p, 25, 11, 13, Colour::Red, Colour::LightGrey);
  ExpectColours(p, 25, 14, 80, Colour::Black, Colour::LightGrey);
  EXPECT_ROW(p, 8, 33, "  ─═≡FRONT≡═─  ");
  for (int row = 9; row <= 16; ++row) EXPECT_EQ(p.Row(row, 17, 48), std::string(48, ' '));
  EXPECT_ROW(p, 23, 77, "***0");  // the rest of the main screen stays
  EXPECT_TRUE(p.console.F1Armed());
  EXPECT_EQ(p.program.foreColor, Colour::Black);
  EXPECT_EQ(p.program.backColor, Colour::LightGrey);
  EXPECT_EQ(p.cursor().row, 9);
  EXPECT_EQ(p.cursor().column, 17);
  EXPECT_TRUE(p.cursor().visible);
}

TEST(CardForm, TypedWordsAreCapitalisedOnTheScreen) {
  TestProgram p;
  p.face.Type("esm<tick>ith jones");  // a clock tick in between changes nothing
  ASSERT_TRUE(p.Run());
  EXPECT_ROW(p, 9, 17, Line("Smith Jones"));
  ExpectColours(p, 9, 17, 64, Colour::Black, Colour::LightGrey);
  EXPECT_EQ(p.cursor().row, 9);
  EXPECT_EQ(p.cursor().column, 17 + 11);
  EXPECT_TRUE(p.cursor().visible);
}

// The form on a card whose sixteen lines name themselves, opened directly from the
// main screen.
struct FormRig {
  enum class Outcome { kStillOpen, kLeft, kSaved };

  FormRig() {
    EXPECT_TRUE(p.Run());  // the main screen, waiting in the main menu
    for (int n = 1; n <= 16; ++n) p.program.currentCard.SetLine(n, Text(n));
  }
  static std::string Text(int n) { return (n <= 8 ? "front line " : "back line ") + std::to_string(n); }

  Outcome Open(std::string_view keys) {
    p.face.Type(keys);
    try {
      CardForm(p.program);
      return Outcome::kLeft;
    } catch (const ScriptEnded&) {
      return Outcome::kStillOpen;
    } catch (const ContinueAtMainMenu&) {
      return Outcome::kSaved;
    }
  }

  TestProgram p;
};

struct FormOnCard : ::testing::Test, FormRig {};

TEST_F(FormOnCard, OpensOnTheCardsFront) {
  ASSERT_EQ(Open(""), Outcome::kStillOpen);
  EXPECT_ROW(p, 9, 15, "│ " + Line("front line 1") + " │");
  EXPECT_ROW(p, 16, 17, Line("front line 8"));
  EXPECT_EQ(p.program.currentSide, Side::Front);
}

TEST(CardForm, WalkDrawsTheSideOfEachLine) {
  const struct {
    std::string keys;
    int line;
  } cases[] = {
      {"", 1},
      {Repeat("<Down>", 7), 8},
      {Repeat("<Down>", 8), 9},  // crossing to the BACK
      {Repeat("<Enter>", 8), 9},
      {Repeat("<Down>", 15), 16},
      {Repeat("<Down>", 16), 1},  // and round to the FRONT
      {Repeat("<Down>", 17), 2},
      {"<Up>", 8},  // wraps on the FRONT
      {Repeat("<Down>", 8) + "<Up>", 8},
      {Repeat("<Down>", 9) + "<Up>", 9},
      {Repeat("<Down>", 9) + "<Up><Up>", 8},
      {Repeat("<Down>", 3) + "<Up>", 3},
      {Repeat("<Down>", 8) + "<Up><Up>", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    FormRig f;
    ASSERT_EQ(f.Open(c.keys), FormRig::Outcome::kStillOpen);
    const TestProgram& p = f.p;
    const bool front = c.line <= 8;
    EXPECT_ROW(p, 8, 35, front ? "─═≡FRONT≡═─" : "─═≡BACK≡═──");
    for (int k = 1; k <= 8; ++k) {
      EXPECT_EQ(p.Row(8 + k, 17, 48), Line(FormRig::Text(front ? k : 8 + k))) << p.Dump();
    }
    EXPECT_EQ(p.cursor().row, front ? 8 + c.line : c.line);
    EXPECT_EQ(p.cursor().column, 17);
    EXPECT_EQ(p.program.currentSide, front ? Side::Front : Side::Back);
  }
}

TEST(CardForm, SixteenTypedLinesAreStoredInOrder) {
  std::string keys = "e";
  std::string record;
  for (char letter = 'a'; letter < 'a' + 16; ++letter) {
    keys += std::string(1, letter) + (letter % 2 ? "<Down>" : "<Enter>");
    record += Line(std::string(1, static_cast<char>(letter - 32)));
  }
  {
    TestProgram p;
    p.face.Type(keys);
    ASSERT_TRUE(p.Run());
    // Round again on line 1, with the FRONT drawn once more.
    EXPECT_ROW(p, 8, 35, "─═≡FRONT≡═─");
    EXPECT_ROW(p, 9, 17, Line("A"));
    EXPECT_ROW(p, 16, 17, Line("H"));
    EXPECT_EQ(p.cursor().row, 9);
    EXPECT_EQ(std::string(p.program.currentCard.bytes.data(), kRecordSize), record);
  }
  TestProgram p;
  p.face.Type(keys + "<F1>");
  ASSERT_TRUE(p.Run());
  EXPECT_EQ(ReadFile(p.File("vant.m")), record);
}

// F1 through the main menu's E)nter: the card stored in the empty card file.
TEST(CardForm, F1StoresTheCardAsTheFieldsShowIt) {
  const struct {
    const char* what;
    std::string keys;
    std::string record;
  } cases[] = {
      {"at once: a blank card", "<F1>", Record({})},
      {"the line under edit as typed", "smith<F1>", Record({"Smith"})},
      {"with the lines left before", "smith<Down>jones<F1>", Record({"Smith", "Jones"})},
      {"a BACK line goes to its own line", Repeat("<Down>", 9) + "ten<F1>",
       Record({"", "", "", "", "", "", "", "", "", "Ten"})},
      {"after ESC restored the line", "abc<Esc><F1>", Record({})},
      {"after Enter on position 0 restored it", "abc<Home><Enter>x<F1>", Record({"", "X"})},
      {"Up on line 1 wraps to line 8", "<Down><Down>x<Up><Up><Up>y<F1>",
       Record({"", "", "X", "", "", "", "", "Y"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram p;
    p.face.Type("e" + c.keys);
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(ReadFile(p.File("vant.m")), c.record);
    // Back at the main menu, which shows the new count.
    EXPECT_ROW(p, 23, 77, "***1");
    EXPECT_ROW(p, 25, 1, MenuBar());
    EXPECT_FALSE(p.console.F1Armed());
    EXPECT_EQ(p.program.editMode, EditMode::NewCard);
  }
}

// Line 1 exactly "Deleted" (the mark deleting writes) cannot be stored as a live card:
// F1 sounds the tone and the form stays; a line 1 that only begins with the word is a
// card like any other, and the search finds it.
TEST(CardForm, ALineOneThatIsTheDeletedMarkIsNotStored) {
  const struct {
    const char* what;
    std::string keys;
    int tones;
    std::string record;  // "" when nothing is stored
  } cases[] = {
      {"typed on line 1", "deleted<F1>", 1, ""},
      {"left on line 1, F1 on line 3", "deleted<Down><Down>x<F1>", 1, ""},
      {"then mended and stored", "deleted<F1> scenes box<F1>", 1, Record({"Deleted Scenes Box"})},
      {"the word begins a longer line", "deleted scenes box<F1>", 0, Record({"Deleted Scenes Box"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram p;
    p.face.Type("e" + c.keys);
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(p.face.tones(), c.tones);
    EXPECT_EQ(ReadFile(p.File("vant.m")), c.record);
    EXPECT_EQ(p.console.F1Armed(), c.record.empty()) << "the form should still be open";
  }
  TestProgram p;
  WriteFile(p.File("vant.m"), Record({"Deleted Scenes Box"}));
  p.face.Type("sscenes<Enter>");
  ASSERT_TRUE(p.Run());
  EXPECT_EQ(p.program.currentRecord, 1);
  EXPECT_ROW(p, 9, 17, "Deleted Scenes Box");
}

TEST(CardForm, EachSaveAddsARecordAndF1IsThenAnOrdinaryKey) {
  TestProgram p;
  p.face.Type("e<F1>ea<F1><F1>");
  ASSERT_TRUE(p.Run());
  EXPECT_EQ(ReadFile(p.File("vant.m")), Record({}) + Record({"A"}));
  EXPECT_EQ(p.program.storage.Count(), 2);
  EXPECT_ROW(p, 23, 77, "***2");
  EXPECT_EQ(p.face.tones(), 0);  // the main menu ignores the last F1
}

// Ctrl+S is the F1 event too, for terminals that take F1: it saves wherever F1 saves, and
// where F1 is not armed it is as ordinary a key as F1 is there.
TEST(CardForm, CtrlSSavesAsF1Does) {
  const struct {
    const char* what;
    std::string keys;
    std::string records;
  } cases[] = {
      {"at once: a blank card", "e<C-S>", Record({})},
      {"the line under edit as typed", "esmith<C-S>", Record({"Smith"})},
      {"ignored at the main menu", "<C-S>eab<Down>c<C-S><C-S>", Record({"Ab", "C"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram p;
    p.face.Type(c.keys);
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(ReadFile(p.File("vant.m")), c.records);
    EXPECT_ROW(p, 25, 1, MenuBar());
    EXPECT_FALSE(p.console.F1Armed());
    EXPECT_EQ(p.face.tones(), 0);
  }
  for (const char* where : {"s", "sx<Enter>", "p"}) {
    TestProgram withF1, withCtrlS;
    withF1.face.Type(std::string(where) + "ab<F1>c");
    withCtrlS.face.Type(std::string(where) + "ab<C-S>c");
    ASSERT_TRUE(withF1.Run());
    ASSERT_TRUE(withCtrlS.Run());
    EXPECT_EQ(withCtrlS.Dump(), withF1.Dump()) << where;
    EXPECT_EQ(withCtrlS.face.tones(), withF1.face.tones()) << where;
  }
}

TEST(CardForm, EscLeavesWithoutStoring) {
  const struct {
    const char* what;
    std::string keys;
  } cases[] = {
      {"at once", "<Esc>"},
      {"on a later line, with lines typed before", "smith<Down>jones<Down><Esc>"},
      {"the second ESC after moving along the line", "abc<Esc><Esc>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram p;
    p.face.Type("e" + c.keys + "<F1>");  // F1 at the main menu stores nothing
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(ReadFile(p.File("vant.m")), "");
    EXPECT_ROW(p, 25, 1, MenuBar());
    EXPECT_ROW(p, 23, 77, "***0");
    EXPECT_FALSE(p.console.F1Armed());
    EXPECT_EQ(p.program.currentCard, Card());
  }
}

TEST(CardForm, EscAfterMovingOnlyRestoresTheLine) {
  TestProgram p;
  p.face.Type("eabc<Esc>");
  ASSERT_TRUE(p.Run());
  EXPECT_TRUE(p.console.F1Armed());
  EXPECT_ROW(p, 25, 1, "F1-Save   ESC-Abort");
  EXPECT_EQ(p.Row(9, 17, 48), std::string(48, ' '));
  EXPECT_EQ(p.cursor().row, 9);
  EXPECT_EQ(p.cursor().column, 17);
  EXPECT_EQ(p.cursor().firstScan, 6);  // insert mode
}

TEST_F(FormOnCard, EnterOnPositionZeroShowsTheRestoredLine) {
  ASSERT_EQ(Open("jones<Home><Enter>"), Outcome::kStillOpen);
  EXPECT_ROW(p, 9, 17, Line("front line 1"));
  EXPECT_EQ(p.program.currentCard.Line(1), Line("front line 1"));
  EXPECT_EQ(p.cursor().row, 10);
}

TEST_F(FormOnCard, F1WhileALineIsChangedStoresTheChange) {
  // Line 3 changed and not left; line 2 changed and left.
  ASSERT_EQ(Open("<Down><C-Y>two<Down><C-Y>three<F1>"), Outcome::kSaved);
  std::string record;
  for (int n = 1; n <= 16; ++n) record += Line(n == 2 ? "Two" : n == 3 ? "Three" : Text(n));
  EXPECT_EQ(ReadFile(p.File("vant.m")), record);
  EXPECT_FALSE(p.console.F1Armed());
}

// A card opened from the search: F1 writes it over its own record and nothing else.
TEST(CardForm, AnExistingCardIsRewrittenInItsOwnRecord) {
  TestProgram p;
  const std::string first = Record({"one"});
  const std::string third = Record({"three"});
  WriteFile(p.File("vant.m"), first + Record({"two", "second line"}) + third);
  ASSERT_TRUE(p.Run());
  ASSERT_EQ(p.program.storage.Count(), 3);
  p.program.editMode = EditMode::FoundCard;
  p.program.currentRecord = 2;
  p.program.currentCard.SetLine(1, "two");
  p.program.currentCard.SetLine(2, "second line");
  p.face.Type("<C-Y>deux<F1>");
  EXPECT_THROW(CardForm(p.program), ContinueAtMainMenu);
  EXPECT_EQ(ReadFile(p.File("vant.m")), first + Record({"Deux", "second line"}) + third);
  EXPECT_EQ(p.program.storage.Count(), 3);
  EXPECT_EQ(p.program.editMode, EditMode::NewCard);
  EXPECT_FALSE(p.console.F1Armed());
}

// A hang-up or SIGTERM while the form is open: the card as it stands, with the line under
// edit as typed so far, is kept as a row of the recovery file; an untouched card is not.
TEST(CardForm, AnEndingSignalKeepsTheCardBeingTyped) {
  const std::string header = CardCsvHeader();
  const struct {
    const char* what;
    std::string keys;
    std::string row;  // "" when nothing is kept
  } cases[] = {
      {"half a line", "smi", ",Smi,,,,,,,,,,,,,,,\r\n"},
      {"a line left and the next under edit", "smith<Down>jo", ",Smith,Jo,,,,,,,,,,,,,,\r\n"},
      {"on the BACK", Repeat("<Down>", 8) + "back", ",,,,,,,,,Back,,,,,,,\r\n"},
      {"a line changed and restored by ESC", "x<Down>ab<Esc>", ",X,,,,,,,,,,,,,,,\r\n"},
      {"nothing typed", "", ""},
      {"typed and rubbed out", "ab<BS><BS>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram p;
    p.face.Type("e" + c.keys);
    p.face.EndBySignal(SIGHUP);
    try {
      p.Run();
      ADD_FAILURE() << "the run did not end";
    } catch (const Terminated& ending) {
      EXPECT_EQ(ending.signal, SIGHUP);
      if (c.row.empty()) {
        EXPECT_EQ(ending.kept, "");
        EXPECT_FALSE(testing::FileExists(p.File(kRecoveryFileName)));
      } else {
        EXPECT_EQ(ending.kept.rfind("the card being typed was kept in " + p.File(kRecoveryFileName) + ";", 0),
                  0u)
            << ending.kept;
        EXPECT_EQ(ReadFile(p.File(kRecoveryFileName)), header + c.row);
      }
    }
    EXPECT_EQ(ReadFile(p.File("vant.m")), "");
  }
}

// A card opened from the search keeps its record number, so that the row says which card
// it was; a second interruption appends under the same header.
TEST(CardForm, AnEndingSignalKeepsAnEditedCardWithItsRecord) {
  TestProgram p;
  WriteFile(p.File("vant.m"), Record({"one"}) + Record({"two", "second line"}));
  WriteFile(p.File(kRecoveryFileName), CardCsvHeader() + ",Earlier,,,,,,,,,,,,,,,\r\n");
  ASSERT_TRUE(p.Run());
  p.program.editMode = EditMode::FoundCard;
  p.program.currentRecord = 2;
  p.program.currentCard.SetLine(1, "two");
  p.program.currentCard.SetLine(2, "second line");
  p.face.Type("<Down><C-Y>sec");
  p.face.EndBySignal(SIGTERM);
  EXPECT_THROW(CardForm(p.program), Terminated);
  EXPECT_EQ(ReadFile(p.File(kRecoveryFileName)),
            CardCsvHeader() + ",Earlier,,,,,,,,,,,,,,,\r\n" + "2,two,Sec,,,,,,,,,,,,,,\r\n");
  EXPECT_EQ(ReadFile(p.File("vant.m")), Record({"one"}) + Record({"two", "second line"}));
}

}  // namespace
}  // namespace norvella

namespace norvella {
namespace {

// A save that fails (a journal someone left in the way, a file size limit) keeps the form
// open on the card as typed, with the message on the bar row; the program does not end,
// the typing goes on where it was, and F1 once the fault is gone stores the card.
TEST(CardForm, AFailedSaveKeepsTheFormOpenAndF1TriesAgain) {
  struct Case {
    const char* what;
    std::function<void(TestProgram&)> fault, mend;
    const char* told;     // after the card file's folder
    bool stored = false;  // whether the card is in its record at the failure
  };
  const Case cases[] = {
      // A journal cut off before its change began is cleared by the next change; a folder
      // in its place is no journal, and stays in the way.
      {"a folder in the journal's place",
       [](TestProgram& p) { ::mkdir(p.File("vant.m-journal").c_str(), 0700); },
       [](TestProgram& p) { ::rmdir(p.File("vant.m-journal").c_str()); },
       "/vant.m-journal: not a regular file (a folder); the card was not saved"},
      {"a file size limit",
       [](TestProgram&) {
         const rlimit limit{768, RLIM_INFINITY};
         ::setrlimit(RLIMIT_FSIZE, &limit);
       },
       [](TestProgram&) {
         const rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
         ::setrlimit(RLIMIT_FSIZE, &limit);
       },
       "/vant.m: File too large; the card was not saved"},
      // The card reaches its record and only the last step fails: F1 again writes it
      // over that record, never as a second card.
      {"a folder sync failing after the card is stored",
       [](TestProgram&) {
         TempFolder counted;
         WriteFile(counted.File("vant.m"), Record({"Abbott"}));
         const int64_t steps = ChangeInChild(
             counted.path(), [](Storage& s) { SaveNewCard(s, MakeCard({"x"})); }, -1);
         FailWriteStep(steps - 1, EIO);
       },
       [](TestProgram&) { FailWriteStep(-1, 0); },
       "/vant.m-journal: Input/output error; the card was saved as record 2, but the folder could not be "
       "synced",
       true},
  };
  std::signal(SIGXFSZ, SIG_IGN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram p;
    WriteFile(p.File("vant.m"), Record({"Abbott"}));
    std::string bar, cards, field;
    p.face.Do([&] { c.fault(p); });
    p.face.Type("esmith<F1>");
    p.face.Do([&] {
      bar = p.Row(25);
      cards = ReadFile(p.File("vant.m"));
      field = p.Row(9, 17, 48);
      c.mend(p);
    });
    p.face.Type(" jr<F1>");
    EXPECT_TRUE(p.Run()) << "the program ended";
    std::string expected = "F1-Retry  ESC-Abort  " + p.folder.path() + c.told;
    if (expected.size() > 80) expected = expected.substr(0, 77) + "...";
    expected.resize(80, ' ');
    EXPECT_EQ(bar, expected);
    EXPECT_EQ(cards, Record({"Abbott"}) + (c.stored ? Record({"Smith"}) : ""));
    EXPECT_EQ(field, Line("Smith"));
    EXPECT_EQ(ReadFile(p.File("vant.m")), Record({"Abbott"}) + Record({"Smith Jr"}));
    EXPECT_EQ(p.Row(25), MenuBar()) << p.Dump();
  }
}

}  // namespace
}  // namespace norvella
