// Which lines of a card then and now are the same line: the cases a sync has to tell
// apart before it can say which property a line's edit belongs to.
#include <gtest/gtest.h>

#include "contacts/sync/CardLineMatch.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

TEST(CardLineMatch, EditsMovesInsertionsAndClearedLines) {
  const Card then = MakeCard({"Anna Berg", "Main St 1", "Springfield, IL 62704", "", "", "", "", "",
                              "Tel. 555 0100", "anna@example.org", "Likes tea"});
  struct Case {
    const char* what;
    Card now;
    std::vector<std::pair<int, int>> from;  // (line now, line then) of the lines kept or edited
    std::vector<int> edited;                // lines now that are edits
  };
  const Case cases[] = {
      {"one line edited",
       MakeCard({"Anna Berg", "Main St 12", "Springfield, IL 62704", "", "", "", "", "", "Tel. 555 0100",
                 "anna@example.org", "Likes tea"}),
       {{1, 1}, {2, 2}, {3, 3}, {9, 9}, {10, 10}, {11, 11}},
       {2}},
      {"a line inserted above the address: the lines below are the same lines",
       MakeCard({"Anna Berg", "c/o Miller", "Main St 1", "Springfield, IL 62704", "", "", "", "",
                 "Tel. 555 0100", "anna@example.org", "Likes tea"}),
       {{1, 1}, {3, 2}, {4, 3}, {9, 9}, {10, 10}, {11, 11}},
       {}},
      {"a line cleared: gone, the rest kept",
       MakeCard({"Anna Berg", "Main St 1", "Springfield, IL 62704", "", "", "", "", "", "Tel. 555 0100", "",
                 "Likes tea"}),
       {{1, 1}, {2, 2}, {3, 3}, {9, 9}, {11, 11}},
       {}},
      {"lines swapped, and one moved to the other side",
       MakeCard({"Anna Berg", "Main St 1", "Springfield, IL 62704", "Likes tea", "", "", "", "",
                 "anna@example.org", "Tel. 555 0100"}),
       {{1, 1}, {2, 2}, {3, 3}, {4, 11}, {9, 10}, {10, 9}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LineMatching m = MatchCardLines(then, c.now);
    std::vector<std::pair<int, int>> from;
    std::vector<int> edited;
    for (int n = 1; n <= kCardLines; ++n) {
      if (m.edited[n]) edited.push_back(n);
      if (m.from[n] == 0) continue;
      from.emplace_back(n, m.from[n]);
      EXPECT_EQ(m.to[m.from[n]], n);
    }
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(edited, c.edited);
  }
}

}  // namespace
}  // namespace norvella::testing
