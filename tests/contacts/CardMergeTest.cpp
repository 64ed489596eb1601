// The lines one card brings onto another when they are merged: what counts as a line the
// card holds already, where a new one goes, and the lines that find no room.
#include <gtest/gtest.h>

#include "base/Text.h"
#include "contacts/CardMerge.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

std::vector<std::string> Lines(const Card& card) {
  std::vector<std::string> lines;
  for (int n = 1; n <= kCardLines; ++n) lines.emplace_back(TrimRightSpaces(card.Line(n)));
  return lines;
}

TEST(CardMerge, LinesGoToTheFirstBlankLineOfTheirSideElseTheBack) {
  struct Case {
    const char* what;
    Card into, from;
    std::vector<std::string> lines;  // the merged card's sixteen
    int moved;
  };
  const Case cases[] = {
      {"a line A holds in another spelling stays once; a new one goes below A's own",
       MakeCard({"Anna M\x81ller", "Hauptstr. 5", "", "", "", "", "", "", "Tel. +49 30 1234567"}),
       MakeCard({"M\x81LLER, ANNA", "hauptstr.  5", "10115 Berlin", "", "", "", "", "", "030 1234567",
                 "ANNA@example.org", "anna@example.org"}),
       {"Anna M\x81ller", "Hauptstr. 5", "10115 Berlin", "", "", "", "", "", "Tel. +49 30 1234567",
        "ANNA@example.org", "", "", "", "", "", ""},
       2},
      {"A's blank FRONT line 1 takes B's name; a full FRONT sends B's line to the BACK",
       MakeCard({"", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "b9"}),
       MakeCard({"Bo Berg", "Other street 1"}),
       {"Bo Berg", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "b9", "Other street 1", "", "", "", "", "", ""},
       2},
      {"a different name is a line like any other",
       MakeCard({"Anna Berg"}),
       MakeCard({"Annie Berg"}),
       {"Anna Berg", "Annie Berg", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MergedLines merged = MergeCardLines(c.into, c.from);
    EXPECT_EQ(Lines(merged.card), c.lines);
    EXPECT_EQ(merged.moved, c.moved);
    EXPECT_TRUE(merged.leftOver.empty());
  }
}

// A full BACK takes nothing more; a FRONT line that finds the FRONT full goes there too,
// and what is left is named in UTF-8, in B's order.
TEST(CardMerge, LinesWithoutRoomAreNamed) {
  const Card into =
      MakeCard({"Anna", "f2", "f3", "f4", "f5", "f6", "f7", "", "b1", "b2", "b3", "b4", "b5", "b6", "b7"});
  const Card from = MakeCard({"Anna",
                              "Stra\xe1"
                              "e 1",
                              "city", "", "", "", "", "", "note one", "note two"});
  const MergedLines merged = MergeCardLines(into, from);
  EXPECT_EQ(TrimRightSpaces(merged.card.Line(8)),
            "Stra\xe1"
            "e 1");
  EXPECT_EQ(TrimRightSpaces(merged.card.Line(16)), "city");
  EXPECT_EQ(merged.moved, 2);
  EXPECT_EQ(merged.leftOver, (std::vector<std::string>{"note one", "note two"}));
  // Nothing of A's moved or changed.
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(merged.card.Line(n), into.Line(n));
  for (int n = 9; n <= 15; ++n) EXPECT_EQ(merged.card.Line(n), into.Line(n));
}

}  // namespace
}  // namespace norvella::testing
