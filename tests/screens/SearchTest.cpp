#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "screens/Search.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::ExpectColours;
using testing::ReadFile;
using testing::Record;
using testing::TestProgram;
using testing::WriteFile;

// The program on a card file of these records (and this free-slot file), run until
// the keys are used up.
std::unique_ptr<TestProgram> RunOn(const std::vector<std::string>& records, std::string_view keys,
                                   std::string_view freeSlots = "") {
  auto p = std::make_unique<TestProgram>();
  std::string bytes;
  for (const std::string& record : records) bytes += record;
  WriteFile(p->File("vant.m"), bytes);
  WriteFile(p->File("vant.d"), freeSlots);
  p->face.Type(keys);
  EXPECT_TRUE(p->Run()) << "the program ended by itself";
  return p;
}

// Where the program waits, by the bar on row 25: "prompt", "review 3" (the record
// shown), "action 3", "not found" (the moment before the main menu), or "menu".
std::string Where(const TestProgram& p) {
  const std::string bar = p.Row(25);
  const std::string record = std::to_string(p.program.currentRecord);
  if (bar.starts_with("Search For:")) return "prompt";
  if (bar.starts_with("K)eep")) return "review " + record;
  if (bar.starts_with("E)dit")) return "action " + record;
  if (bar.starts_with("E)nter")) return "menu";
  if (bar.starts_with("Not found")) return "not found";
  if (bar.starts_with("Deleted; norvella restore "))
    return "deleted " + bar.substr(26, bar.find(' ', 26) - 26);
  if (bar.starts_with("Damaged end of the trash moved to vant.t.damaged")) return "damaged end moved";
  return "unknown: " + bar;
}

struct Case {
  const char* keys;
  const char* where;
};

void ExpectEach(const std::vector<std::string>& records, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const auto p = RunOn(records, c.keys);
    EXPECT_EQ(Where(*p), c.where) << "keys " << c.keys << "\n" << p->Dump();
  }
}

const std::vector<std::string> kDirectory = {
    Record({"Anna Smith", "12 Mill Road"}),
    Record({"Deleted", "Bert Smith"}),
    Record({"Carla smith", "", "", "", "", "", "", "", "Notes: Smith & Co."}),
    Record({"Deleted", "David Smith"}),
    Record({"Emma SMITH"}),
    Record({"Frank  Smith", "Smith", "Smith"}),
};

TEST(Search, ThePrompt) {
  const auto p = RunOn(kDirectory, "s");
  EXPECT_ROW(*p, 25, 1, "Search For: " + std::string(48, ' ') + "      " + "  v1.0        ");
  ExpectColours(*p, 25, 1, 12, Colour::Red, Colour::LightGrey);
  ExpectColours(*p, 25, 13, 60, Colour::Black, Colour::LightGrey);  // the field
  ExpectColours(*p, 25, 61, 66, Colour::Red, Colour::LightGrey);
  ExpectColours(*p, 25, 67, 80, Colour::Black,
                Colour::LightGrey);  // the menu bar's end, version label and all
  EXPECT_EQ(p->cursor().row, 25);
  EXPECT_EQ(p->cursor().column, 13);
  EXPECT_TRUE(p->cursor().visible);
}

TEST(Search, AnEmptyTextFindsEveryLiveCardInOrder) {
  // Records 2 and 4 begin with the deleted mark.
  ExpectEach(kDirectory, {
                             {"s<Enter>", "review 1"},
                             {"s<Enter>c", "review 3"},
                             {"s<Enter>cc", "review 5"},
                             {"s<Enter>ccc", "review 6"},
                             {"s<Enter>cccc", "not found"},
                             {"s      <Enter>", "review 1"},  // only spaces
                             {"s<Enter>C", "review 3"},
                         });
}

TEST(Search, EveryWayOutOfTheFieldSearches) {
  ExpectEach(kDirectory, {
                             // ESC and Enter on the first position give back the 48 spaces.
                             {"sEmma<Home><Enter>", "review 1"},
                             {"sEmma<Esc><Esc>", "review 1"},
                             {"s<Esc>", "review 1"},
                             // Up and Down leave with the text as typed.
                             {"sEmma<Up>", "review 5"},
                             {"sEmma<Down>", "review 5"},
                             {"sEmma<Enter>", "review 5"},
                         });
}

TEST(Search, TheTextAsTyped) {
  ExpectEach(kDirectory, {
                             // "smith" typed on the first position becomes "Smith".
                             {"ssmith<Enter>", "review 1"},
                             {"ssmith<Enter>c", "review 3"},  // on the BACK only
                             {"ssmith<Enter>cc", "review 6"},
                             {"ssmith<Enter>ccc", "not found"},
                             {"s<Right>smith<Enter>", "review 3"},  // not capitalised after Right
                             {"s<Right>smith<Enter>c", "not found"},
                             {"sSMITH<Enter>", "review 5"},
                             {"sSMITH<Enter>c", "not found"},
                             // Spaces around the text are trimmed; those inside count.
                             {"s   Anna Smith   <Enter>", "review 1"},
                             {"s   Anna Smith   <Enter>c", "not found"},
                             {"sFrank Smith<Enter>", "not found"},
                             {"sFrank  Smith<Enter>", "review 6"},
                             // Deleted cards are skipped before any line is tested.
                             {"sDeleted<Enter>", "not found"},
                             {"sBert<Enter>", "not found"},
                             {"sDavid<Enter>", "not found"},
                         });
  // A text is looked for inside each line, never across two.
  ExpectEach({Record({std::string(42, '.') + "Gina S", "mith"})}, {
                                                                      {"sGina S<Enter>", "review 1"},
                                                                      {"sGina Smith<Enter>", "not found"},
                                                                      {"sSmith<Enter>", "not found"},
                                                                  });
}

// The side holding the text is shown, the text found in a colour of its own; Tab, PgDn
// and PgUp turn the card and the review goes on.
TEST(Search, AHitOnTheBackShowsTheBackWithTheTextMarked) {
  const std::string back = "║ │                   ─═≡BACK≡═──                    │ ║";
  const std::string front = "║ │                   ─═≡FRONT≡═─                    │ ║";
  const struct {
    const char* keys;
    const std::string& header;
    std::string line9;
  } cases[] = {
      {"sNotes<Enter>", back, "Notes: Smith & Co."},
      {"sNotes<Enter><Tab>", front, "Carla smith"},
      {"sNotes<Enter><Tab><Tab>", back, "Notes: Smith & Co."},
      {"sNotes<Enter><PgDn>", front, "Carla smith"},
      {"sNotes<Enter><PgUp><PgDn>", back, "Notes: Smith & Co."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const auto p = RunOn(kDirectory, c.keys);
    ASSERT_EQ(Where(*p), "review 3");
    EXPECT_ROW(*p, 8, 13, c.header);
    EXPECT_ROW(*p, 9, 13, "║1│ " + c.line9 + std::string(48 - c.line9.size(), ' ') + " │1║");
    for (int row = 10; row <= 16; ++row) EXPECT_EQ(p->Row(row, 17, 48), std::string(48, ' '));
    if (&c.header == &back) {
      ExpectColours(*p, 9, 17, 21, Colour::Black, Colour::Cyan);  // "Notes"
      ExpectColours(*p, 9, 22, 64, Colour::Black, Colour::LightGrey);
    } else {
      ExpectColours(*p, 9, 17, 64, Colour::Black, Colour::LightGrey);
    }
    ExpectColours(*p, 16, 17, 64, Colour::Black, Colour::LightGrey);
    EXPECT_FALSE(p->cursor().visible);
    // The whole card is at hand for E)dit and D)elete.
    EXPECT_EQ(std::string(p->program.currentCard.bytes.data(), kRecordSize), kDirectory[2]);
  }
  // Turned over, the card is still the one kept.
  ExpectEach(kDirectory, {{"sNotes<Enter><Tab>k", "action 3"}, {"sNotes<Enter><Tab>c", "not found"}});
}

// The text found is marked where the scan found it: with the search that ignores case
// and accents, "muller" marks "Müller" on the second line.
TEST(Search, TheTextFoundIsMarked) {
  auto p = std::make_unique<TestProgram>();
  WriteFile(p->File("vant.m"), Record({"Anna", "Ida M\x81ller-Lang"}));
  WriteFile(p->File("vant.d"), "");
  p->program.searchMatching = Matching::IgnoringCaseAndAccents;
  p->face.Type("s<Right>muller<Enter>");
  EXPECT_TRUE(p->Run());
  ASSERT_EQ(Where(*p), "review 1");
  ExpectColours(*p, 10, 17, 20, Colour::Black, Colour::LightGrey);
  ExpectColours(*p, 10, 21, 26, Colour::Black, Colour::Cyan);
  ExpectColours(*p, 10, 27, 64, Colour::Black, Colour::LightGrey);
  ExpectColours(*p, 9, 17, 64, Colour::Black, Colour::LightGrey);
}

TEST(Search, EachHitCoversThePreviousOne) {
  const std::vector<std::string> cards = {
      Record({"Anna Smith", "12 Mill Road", "Springfield", "", "", "", "", "Line 8"}),
      Record({"Bert Smith"}),
  };
  const auto p = RunOn(cards, "sSmith<Enter>c");
  ASSERT_EQ(Where(*p), "review 2");
  EXPECT_EQ(p->Row(9, 17, 48), Record({"Bert Smith"}).substr(0, 48));
  for (int row = 10; row <= 16; ++row) EXPECT_EQ(p->Row(row, 17, 48), std::string(48, ' ')) << row;
  // Only this hit's "Smith" is marked.
  ExpectColours(*p, 9, 17, 21, Colour::Black, Colour::LightGrey);
  ExpectColours(*p, 9, 22, 26, Colour::Black, Colour::Cyan);
  ExpectColours(*p, 9, 27, 64, Colour::Black, Colour::LightGrey);
  for (int row = 10; row <= 16; ++row) ExpectColours(*p, row, 17, 64, Colour::Black, Colour::LightGrey);
}

TEST(Search, TheReviewBar) {
  const auto p = RunOn(kDirectory, "sAnna<Enter>");
  ASSERT_EQ(Where(*p), "review 1");
  EXPECT_ROW(*p, 25, 1, "K)eep   C)ontinue   A)bort" + std::string(42, ' ') + "v1.0" + std::string(8, ' '));
  ExpectColours(*p, 25, 2, 8, Colour::Black, Colour::LightGrey);
  ExpectColours(*p, 25, 10, 20, Colour::Black, Colour::LightGrey);
  ExpectColours(*p, 25, 22, 80, Colour::Black, Colour::LightGrey);
  for (int column : {1, 9, 21}) ExpectColours(*p, 25, column, column, Colour::Red, Colour::LightGrey);
  EXPECT_FALSE(p->cursor().visible);
  EXPECT_EQ(p->cursor().row, 1);
  EXPECT_EQ(p->cursor().column, 1);
}

TEST(Search, TheActionBar) {
  const auto p = RunOn(kDirectory, "sAnna<Enter>k");
  ASSERT_EQ(Where(*p), "action 1");
  // The version label stands one column further left than in the review bar; column 80
  // is not written and keeps the review bar's blank.
  EXPECT_ROW(*p, 25, 1, "E)dit   D)elete   A)bort" + std::string(43, ' ') + "v1.0" + std::string(9, ' '));
  ExpectColours(*p, 25, 2, 8, Colour::Black, Colour::LightGrey);
  ExpectColours(*p, 25, 10, 18, Colour::Black, Colour::LightGrey);
  ExpectColours(*p, 25, 20, 80, Colour::Black, Colour::LightGrey);
  for (int column : {1, 9, 19}) ExpectColours(*p, 25, column, column, Colour::Red, Colour::LightGrey);
  EXPECT_FALSE(p->cursor().visible);
  EXPECT_EQ(p->cursor().row, 1);
  EXPECT_EQ(p->cursor().column, 1);
}

TEST(Search, TheKeyLoopsTakeTheirLettersInEitherCaseAndNothingElse) {
  ExpectEach(kDirectory, {
                             {"sAnna<Enter>a", "menu"},
                             {"sAnna<Enter>A", "menu"},
                             {"sAnna<Enter>K", "action 1"},
                             {"sAnna<Enter>kA", "menu"},
                             {"sAnna<Enter>ka", "menu"},
                             // The other bar's letters, other keys and extended keys are passed over.
                             {"sAnna<Enter>edx1 <Enter><Esc><F1><Up><Del>", "review 1"},
                             {"sAnna<Enter>kkc<Enter><Esc><F1><Down>", "action 1"},
                         });
  const auto p = RunOn(kDirectory, "sAnna<Enter>x<Enter><F1>kc<Esc><Tab>");
  EXPECT_EQ(p->face.tones(), 0);
}

// Keys typed ahead wait for the key loops: each answers the next question.
TEST(Search, KeysTypedAheadAnswerTheNextHits) {
  ExpectEach(kDirectory, {
                             {"s<Enter>cck", "action 5"},
                             {"ssmith<Enter>cka", "menu"},
                             {"s<Enter>cccca", "menu"},    // the last "a" ends "Not found" and reaches nobody
                             {"s<Enter>ccccs", "prompt"},  // the main menu takes the last key
                         });
}

// No (further) card holding the text: "Not found" on row 25 for a second and a half, or
// until a key, which the main menu then reads.
TEST(Search, NotFoundForAMomentThenTheMainMenu) {
  ExpectEach(kDirectory, {
                             {"sEmma<Enter>c", "not found"},
                             {"sEmma<Enter>c<tick>", "not found"},
                             {"sEmma<Enter>c<tick><tick>", "menu"},
                             {"sNobody<Enter><tick><tick><tick>", "not found"},  // told how, for longer
                             {"sNobody<Enter><tick><tick><tick><tick>", "menu"},
                             {"sNobody<Enter>s", "prompt"},
                         });
  const auto p = RunOn(kDirectory, "sEmma<Enter>c");
  EXPECT_ROW(*p, 25, 1, "Not found" + std::string(59, ' ') + "v1.0" + std::string(8, ' '));
  ExpectColours(*p, 25, 1, 9, Colour::Red, Colour::LightGrey);
  ExpectColours(*p, 25, 10, 80, Colour::Black, Colour::LightGrey);
  EXPECT_EQ(p->program.currentRecord, 7);  // one past the last record
  EXPECT_EQ(p->face.tones(), 0);
  const auto after = RunOn(kDirectory, "sEmma<Enter>c<tick><tick>");
  EXPECT_EQ(after->Row(9, 17, 48), std::string(48, ' '));  // the frame is empty again
}

// The first search of a run that finds no card says how to find any case; a later
// miss, a search that ran out after a card, and a search already in any case do not.
TEST(Search, AMissTellsOfIgnoreCaseOncePerRun) {
  const std::string told = "Not found (case counts; search = ignore-case in the settings finds any case)";
  const std::string plain = "Not found" + std::string(59, ' ') + "v1.0" + std::string(8, ' ');
  const struct {
    const char* keys;
    std::string bar;
  } cases[] = {
      {"svanderberg<Enter>", told + std::string(4, ' ')},  // typed "Vanderberg"; the card has "vanderberg"
      {"svanderberg<Enter>snobody<Enter>", plain},         // the second miss of the run
      {"sEmma<Enter>c", plain},                            // the run ran out after a card
      {"sEmma<Enter>csnobody<Enter>", told + std::string(4, ' ')},  // then no card at all
  };
  const std::vector<std::string> cards = {Record({"Pieter Berg", "pieter@vanderberg.example.nl"}),
                                          Record({"Emma SMITH"}), Record({"Anna Smith"})};
  for (const auto& c : cases) {
    const auto p = RunOn(cards, c.keys);
    EXPECT_EQ(p->Row(25), c.bar) << c.keys;
    ExpectColours(*p, 25, 1, 9, Colour::Red, Colour::LightGrey);
  }
  auto any = std::make_unique<TestProgram>();
  std::string bytes;
  for (const std::string& card : cards) bytes += card;
  WriteFile(any->File("vant.m"), bytes);
  WriteFile(any->File("vant.d"), "");
  any->program.searchMatching = Matching::IgnoringCaseAndAccents;
  any->face.Type("snobody<Enter>");
  EXPECT_TRUE(any->Run());
  EXPECT_EQ(any->Row(25), plain);
}

TEST(Search, NoCardsAtAll) {
  const auto p = RunOn({}, "sAnna<Enter>");
  EXPECT_EQ(Where(*p), "not found");
  EXPECT_EQ(p->program.currentRecord, 1);
}

TEST(Search, TheKeyLoopsAndNotFoundHideTheCursorAfterATick) {
  for (const char* keys : {"sAnna<Enter><tick>", "sAnna<Enter>k<tick>", "sNobody<Enter><tick>"}) {
    const auto p = RunOn(kDirectory, keys);
    EXPECT_NE(p->Row(1, 61), std::string(20, ' ')) << "the clock should have ticked";
    EXPECT_FALSE(p->cursor().visible) << keys;
    EXPECT_EQ(p->cursor().row, 1);
    EXPECT_EQ(p->cursor().column, 1);
  }
}

TEST(Search, EditThenF1RewritesOnlyTheCardFound) {
  const std::vector<std::string> cards = {Record({"Anna"}), Record({"Bert", "Old line 2"}), Record({"Carla"}),
                                          Record({"Deleted"})};
  const auto p = RunOn(cards, "sBert<Enter>ke<Down>New Line 2<Down><F1>", " 4 \r\n");
  EXPECT_EQ(Where(*p), "menu");
  EXPECT_EQ(ReadFile(p->File("vant.m")), cards[0] + Record({"Bert", "New Line 2"}) + cards[2] + cards[3]);
  EXPECT_EQ(p->program.storage.Count(), 4);
  EXPECT_EQ(p->program.editMode, EditMode::NewCard);
  // The free slot stays free.
  EXPECT_EQ(p->program.storage.freeSlots.entries(), (std::vector<int64_t>{4}));
  EXPECT_EQ(ReadFile(p->File("vant.d")), " 4 \r\n");
  EXPECT_ROW(*p, 23, 77, "***4");
}

TEST(Search, EditOpensTheFormOnTheCardFound) {
  const auto p = RunOn({Record({"Anna"}), Record({"Bert", "Line 2"})}, "sBert<Enter>ke");
  EXPECT_EQ(p->program.editMode, EditMode::FoundCard);
  EXPECT_EQ(p->program.currentRecord, 2);
  EXPECT_ROW(*p, 25, 1, "F1-Save   ESC-Abort");
  EXPECT_ROW(*p, 9, 17, "Bert ");
  EXPECT_ROW(*p, 10, 17, "Line 2 ");
}

TEST(Search, DeleteMarksTheRecordAndPushesItsNumber) {
  std::vector<std::string> cards = {Record({"Anna"}),
                                    Record({"Bert", "Line 2", "", "", "", "", "", "", "Back"}),
                                    Record({"Carla"}), Record({"Deleted"})};
  // Record 4 is on the list already; the new entry goes on top.
  const auto p = RunOn(cards, "sBert<Enter>kd<tick><tick><tick>", " 4 \r\n");
  EXPECT_EQ(Where(*p), "menu");
  const std::string marked = Record({"Deleted", "Line 2", "", "", "", "", "", "", "Back"});
  EXPECT_EQ(ReadFile(p->File("vant.m")), cards[0] + marked + cards[2] + cards[3]);
  EXPECT_EQ(p->program.storage.freeSlots.entries(), (std::vector<int64_t>{4, 2}));
  EXPECT_EQ(ReadFile(p->File("vant.d")), " 4 \r\n 2 \r\n");
  EXPECT_EQ(p->program.storage.Count(), 4);
  EXPECT_ROW(*p, 23, 77, "***4");
}

// After a delete, how to bring the card back on row 25 for a moment (a key ends it and
// reaches the main menu); then, when the trash's end was damaged, where that end went.
TEST(Search, ADeleteTellsHowToRestoreTheCard) {
  const std::vector<std::string> cards = {Record({"Anna"}), Record({"Bert"}), Record({"Carla"})};
  ExpectEach(cards, {
                        {"sBert<Enter>kd", "deleted 1"},
                        {"sBert<Enter>kd<tick>", "deleted 1"},
                        {"sBert<Enter>kd<tick><tick><tick>", "menu"},
                        {"sBert<Enter>kds", "prompt"},
                        {"sBert<Enter>kdsAnna<Enter>kd", "deleted 2"},
                    });
  struct Damaged {
    const char* keys;
    const char* where;
  };
  const Damaged damaged[] = {
      {"sBert<Enter>kd", "deleted 1"},
      {"sBert<Enter>kd<tick><tick><tick>", "damaged end moved"},
      {"sBert<Enter>kd<tick><tick><tick><tick><tick><tick>", "menu"},
  };
  for (const Damaged& d : damaged) {
    SCOPED_TRACE(d.keys);
    auto p = std::make_unique<TestProgram>();
    std::string bytes;
    for (const std::string& record : cards) bytes += record;
    WriteFile(p->File("vant.m"), bytes);
    WriteFile(p->File("vant.t"), "half an entry");
    p->face.Type(d.keys);
    EXPECT_TRUE(p->Run());
    EXPECT_EQ(Where(*p), d.where);
    EXPECT_EQ(ReadFile(p->File("vant.t.damaged")), "half an entry");
  }
}

TEST(Search, ADeletedCardIsNotFoundAgain) {
  const std::vector<std::string> cards = {Record({"Anna"}), Record({"Bert"}), Record({"Carla"})};
  ExpectEach(cards, {
                        {"sBert<Enter>kds<Enter>", "review 1"},
                        {"sBert<Enter>kds<Enter>c", "review 3"},
                        {"sBert<Enter>kdsBert<Enter>", "not found"},
                        // A new card takes the freed record; the search finds it there.
                        {"sBert<Enter>kdeDora<Down><F1>sDora<Enter>", "review 2"},
                    });
}

}  // namespace
}  // namespace norvella
