// The print menu's screens and key loops through the whole program, the compile pass
// behind the sort line, and the tick going on while a run compiles, sorts and prints.
#include <gtest/gtest.h>

#include "base/Cp437.h"
#include "reports/PrintTestSupport.h"
#include "reports/ReportOrder.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::CardFileOf;
using testing::ExpectColours;
using testing::FixtureCards;
using testing::Labels;
using testing::PrintRig;
using testing::Record;
using testing::TestProgram;
using testing::WriteFile;

// Byte AB is the one-half sign in code page 437. Row returns such raw bytes, while EXPECT_ROW
// takes the sign as ordinary text. The parts add up to the whole row: 35 + 33 + 4 + 8 = 80.
const std::string kPrintBar = std::string("D)irectory   1) 3\xab x 1   2) 3\xab x 1\xab") +
                              std::string(33, ' ') + "v1.0" + std::string(8, ' ');
// The question takes 22 columns, so one blank in column 23 parts it from the answer at 24.
const std::string kQuestion = "Which line to sort by?" + std::string(58, ' ');

TEST(PrintMenu, TheBarItsHotKeysAndTheHiddenCursor) {
  TestProgram p;
  p.face.Type("p");
  ASSERT_TRUE(p.Run());
  EXPECT_EQ(p.Row(25), kPrintBar);
  EXPECT_ROW(p, 25, 1, "D)irectory   1) 3½ x 1   2) 3½ x 1½");
  const Screen& s = p.console.screen();
  for (int column = 1; column <= 80; ++column) {
    const bool hot = column == 1 || column == 14 || column == 26;
    ExpectColours(s, 25, column, column, hot ? Colour::Red : Colour::Black, Colour::LightGrey);
  }
  // Red stays in force after the bar is drawn, and the sort question that follows comes out in it.
  EXPECT_EQ(p.program.foreColor, Colour::Red);
  EXPECT_EQ(p.program.backColor, Colour::LightGrey);
  EXPECT_FALSE(p.cursor().visible);
  EXPECT_EQ(p.cursor().row, 1);
  EXPECT_EQ(p.cursor().column, 1);
}

TEST(PrintMenu, TheChoiceLoopDropsEveryOtherKeySilently) {
  TestProgram p;
  // The q that would quit at the main menu is dropped here, and so are 0 and 3, which are digits
  // but no choices.
  p.face.Type("px0q3<Esc><F1><Up><Enter><x82> ");
  ASSERT_TRUE(p.Run());
  EXPECT_EQ(p.Row(25), kPrintBar);
  EXPECT_EQ(p.face.tones(), 0);
  EXPECT_TRUE(p.printer.runs.empty());
  EXPECT_FALSE(p.cursor().visible);
}

TEST(PrintMenu, EachChoiceInEitherCaseSendsItsReport) {
  struct Case {
    const char* key;
    const char* choice;
    PrintKind kind;
  };
  const Case cases[] = {{"d", "D", PrintKind::Directory},
                        {"D", "D", PrintKind::Directory},
                        {"1", "1", PrintKind::Labels1Inch},
                        {"2", "2", PrintKind::Labels1HalfInch}};
  for (const Case& c : cases) {
    TestProgram p;
    // The 0 answers the sort question with file order, so the report goes out at once. The card
    // file is empty, and a run still reaches the printer.
    p.face.Type(std::string("p") + c.key + "0");
    ASSERT_TRUE(p.Run());
    ASSERT_EQ(p.printer.runs.size(), 1u) << c.key;
    EXPECT_EQ(p.printer.runs[0].kind, c.kind) << c.key;
    EXPECT_EQ(p.program.print.printChoice, c.choice);
  }
}

TEST(PrintMenu, TheSortQuestionWaitsWithTheCursorAtColumn24) {
  TestProgram p;
  // The answers are 0 to 8, so 9 is dropped like the letters and the question goes on waiting.
  p.face.Type("pd9x<Esc><Up>a");
  ASSERT_TRUE(p.Run());
  EXPECT_EQ(p.Row(25), kQuestion);
  ExpectColours(p.console.screen(), 25, 1, 80, Colour::Red, Colour::LightGrey);
  // The question itself is red. Black is set for the answer, which is echoed in that colour at
  // column 24.
  EXPECT_EQ(p.program.foreColor, Colour::Black);
  EXPECT_TRUE(p.cursor().visible);
  EXPECT_EQ(p.cursor().row, 25);
  EXPECT_EQ(p.cursor().column, 24);
  EXPECT_EQ(p.face.tones(), 0);
  EXPECT_TRUE(p.printer.runs.empty());
}

TEST(PrintMenu, CompilingStandsOnRow25WhileTheReportGoesOut) {
  for (const char* digit : {"0", "1", "8"}) {
    SCOPED_TRACE(digit);
    PrintRig rig;
    rig.WriteCards(FixtureCards());
    rig.face.Type(std::string("p2") + digit);
    ASSERT_TRUE(rig.Run());
    ASSERT_EQ(rig.printer.atBegin.size(), 1u);
    ASSERT_EQ(rig.printer.atEnd.size(), 1u);
    // The screen is captured as the run begins and as it ends, so the message must stand through
    // the whole report, even for 0, where nothing is sorted.
    for (const Screen* s : {&rig.printer.atBegin[0], &rig.printer.atEnd[0]}) {
      // The digit and the 13 characters after it take columns 24 to 37, and the question's own
      // blanks go on from offset 37, which is column 38.
      EXPECT_EQ(s->RowText(25), kQuestion.substr(0, 23) + digit + " COMPILING..." + kQuestion.substr(37));
      ExpectColours(*s, 25, 1, 23, Colour::Red, Colour::LightGrey);
      ExpectColours(*s, 25, 24, 37, Colour::Black, Colour::LightGrey);
      ExpectColours(*s, 25, 38, 80, Colour::Red, Colour::LightGrey);
      EXPECT_FALSE(s->cursor().visible);
      EXPECT_EQ(s->cursor().row, 1);
      EXPECT_EQ(s->cursor().column, 1);
    }
    // Then the line that says what was printed and where, in black.
    const std::string closing = "3\xAB x 1\xAB labels of 4 cards to the capture";
    EXPECT_EQ(rig.console.screen().RowText(25), closing + std::string(80 - closing.size(), ' '));
    ExpectColours(rig.console.screen(), 25, 1, 80, Colour::Black, Colour::LightGrey);
  }
}

TEST(PrintMenu, FileOrderLeavesTheSortArraysAlone) {
  TestProgram p;
  WriteFile(p.File("vant.m"), CardFileOf(FixtureCards()));
  p.face.Type("p10");
  ASSERT_TRUE(p.Run());
  EXPECT_EQ(p.program.print.sortLine, 0);
  // Zero is an entry that no compile pass has filled; the five fixture cards would have taken
  // entries 1 to 5.
  for (int k = 0; k <= 5; ++k) EXPECT_EQ(p.program.print.sortRecords[k], 0);
  EXPECT_EQ(p.program.print.sortKeys[1], std::string(48, ' '));  // as start-up made it
}

TEST(PrintMenu, TheCompilePassTakesTheWholeLineOfEveryRecord) {
  TestProgram p;
  WriteFile(p.File("vant.m"), CardFileOf(FixtureCards()));
  p.face.Type("p13");  // line 3: "Springfield", "Gone" (deleted), blank, blank, blank
  ASSERT_TRUE(p.Run());
  EXPECT_EQ(p.program.print.sortLine, 3);
  std::vector<std::string> keys;
  for (int k = 1; k <= 5; ++k) keys.emplace_back(p.program.print.sortKeys[k]);
  // Sorted here so that the check does not depend on the order in which the run leaves the keys.
  // The deleted card's "Gone" must be among them, since the pass reads every record and the
  // deleted ones are left out of the report later.
  std::sort(keys.begin(), keys.end());
  const std::string blank(48, ' ');
  EXPECT_EQ(keys, (std::vector<std::string>{blank, blank, blank, "Gone" + std::string(44, ' '),
                                            "Springfield" + std::string(37, ' ')}));
  // Cards count from 1, so 2001 entries have room for the keys of 2000 cards.
  EXPECT_EQ(p.program.print.sortKeys.size(), 2001u);
}

TEST(PrintMenu, MoreCardsThanTheArraysHoldSortByKeyThenRecord) {
  // 2500 cards in 1024-record blocks and a short one; line 1 takes seven values, one blank.
  std::vector<std::string> records;
  for (int n = 1; n <= 2500; ++n) {
    // Card 1 gets 5, card 2 gets 10 % 7 = 3 and card 7 gets 0, a blank line. Some 357 cards share
    // each value, so the order among equal keys is put to the test.
    const int value = (n * 5) % 7;
    records.push_back(
        Record({value == 0 ? "" : "Name " + std::to_string(value), "Card " + std::to_string(n)}));
  }
  // Index 1233 is card 1234. Its key takes part in the sort, but the card must not be printed.
  records[1233] = Record({"Deleted", "Card 1234"});
  TestProgram p;
  WriteFile(p.File("vant.m"), CardFileOf(records));
  p.face.Type("p11");
  ASSERT_TRUE(p.Run());
  std::vector<int> order(2500);
  for (int n = 0; n < 2500; ++n) order[n] = n;
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return records[a].substr(0, 48) < records[b].substr(0, 48); });
  std::vector<std::string> expected;
  for (int index : order) {
    if (index != 1233) expected.push_back(records[index]);
  }
  ASSERT_EQ(p.printer.runs.size(), 1u);
  EXPECT_TRUE(p.printer.runs[0].bytes == Labels('1', expected));
  // The record numbers keep their larger size, 2500 cards and entry 0, while the keys shrink back.
  EXPECT_EQ(p.program.print.sortRecords.size(), 2501u);
  EXPECT_EQ(p.program.print.sortKeys.size(), 2001u);  // the keys beyond the first size given back
}

TEST(PrintMenu, TheTickGoesOnThroughTheCompilePassTheSortAndThePrinting) {
  // 2000 cards with line 8 blank: the sort meets its slowest case. The rig's clock moves
  // one second at every look, so each step boundary the run reaches serves a tick.
  std::vector<std::string> records(2000, Record({"Same", "", "", "", "", "", "", ""}));
  PrintRig rig;
  rig.WriteCards(records);
  rig.face.Type("pd8");
  int compileTicks = 0, sortTicks = 0, printTicks = 0, progressShown = 0;
  std::string clockDuringRun;
  std::string lastProgress;
  // Called each time the face is shown the screen, so every count below is of screens that went
  // out during the run.
  rig.face.onPresent = [&] {
    const std::string bar(rig.console.screen().RowText(25));
    // Half a second into the run, the bar row says how far it is.
    const bool progress = bar.starts_with("Printing ");
    if (progress) {
      ++progressShown;
      lastProgress = bar.substr(0, bar.find("cards") + 5);
    }
    // Offset 24 is column 25, just after the digit. A screen with neither text, such as a menu or
    // the closing line, is not part of the run and is not counted.
    if (bar.substr(24, 13) != " COMPILING..." && !progress) return;
    // Printing is asked about first, because the last card's entry is also filled by then and
    // would count these screens as sorting.
    if (!rig.printer.runs.empty()) {
      ++printTicks;
      clockDuringRun = rig.console.screen().RowText(1).substr(60);
    } else if (rig.program.print.sortRecords[2000] == 0) {  // the compile pass has not reached the last card
      ++compileTicks;
    } else {
      ++sortTicks;
    }
  };
  rig.face.RunOn(1000);
  ASSERT_TRUE(rig.Run());
  EXPECT_GE(compileTicks, 1);
  // With every key blank the record number decides each comparison, and 2000 cards form 2000 x
  // 1999 / 2 = 1,999,000 pairs.
  EXPECT_GE(sortTicks, 100);  // some two million comparisons
  EXPECT_GE(printTicks, 1000);
  EXPECT_GE(progressShown, 20);  // each look at the clock finds a quarter second gone
  // The count is not shown again for the last 16 cards, after which the closing line takes the
  // row.
  EXPECT_EQ(lastProgress, "Printing 1,984 of 2,000 cards");
  EXPECT_EQ(clockDuringRun, "06-14-91  9:05:07 am");
  ASSERT_EQ(rig.printer.runs.size(), 1u);
  // Compares the length alone; the tests above check the order and content of a sorted report.
  EXPECT_EQ(rig.printer.runs[0].bytes.size(), testing::Directory("06-14-1991", records).size());
}

}  // namespace
}  // namespace norvella
