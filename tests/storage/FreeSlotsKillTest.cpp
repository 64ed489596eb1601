// The free-slot list changed line by line, cut off by a kill at every write step: a save
// into the top freed record (the list's last line cut off), a delete (a line appended),
// and the first change to a list in another form (the file rewritten whole). The next
// start finds both files exactly as before the change or exactly as after it, and the
// list it loads names only marked records.
#include <gtest/gtest.h>

#include "base/WriteSteps.h"
#include "storage/Journal.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

// Eight cards, records 2, 5 and 7 deleted; the list as given.
void MakeFolder(const std::string& folder, const std::string& list) {
  WriteFile(folder + "/vant.m", CardFileBytes({"one", kDeletedLine, "three", "four", kDeletedLine, "six",
                                               kDeletedLine, "eight"}));
  WriteFile(folder + "/vant.d", list);
}

TEST(FreeSlotsKill, PushAndPopCutOffAtEveryStep) {
  auto saveNew = [](Storage& s) { SaveNewCard(s, MakeCard({"new card"})); };
  struct Case {
    const char* what;
    std::string list;
    std::function<void(Storage&)> change;
    std::string listAfter;
  };
  const Case cases[] = {
      {"a save into 7, the last line cut off", " 2 \r\n 5 \r\n 7 \r\n", saveNew, " 2 \r\n 5 \r\n"},
      {"a delete of 4, a line appended", " 2 \r\n 5 \r\n 7 \r\n", [](Storage& s) { DeleteCard(s, 4); },
       " 2 \r\n 5 \r\n 7 \r\n 4 \r\n"},
      {"a save into 7 from a list of other line ends", " 2\n 5\n 7\n", saveNew, " 2 \r\n 5 \r\n"},
      {"two deletes and a save, each on the line before", " 2 \r\n",
       [&](Storage& s) {
         DeleteCard(s, 3);
         DeleteCard(s, 8);
         saveNew(s);
       },
       " 2 \r\n 3 \r\n"},
  };
  int rounds = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder complete;
    MakeFolder(complete.path(), c.list);
    const int64_t total = ChangeInChild(complete.path(), c.change, -1);
    ASSERT_GT(total, 0);
    const DataFiles after = ReadDataFiles(complete.path());
    EXPECT_EQ(after.list, c.listAfter);
    for (int64_t n = 0; n < total; ++n) {
      SCOPED_TRACE("killed after " + std::to_string(n) + " of " + std::to_string(total) + " write steps");
      ++rounds;
      TempFolder folder;
      MakeFolder(folder.path(), c.list);
      const DataFiles before = ReadDataFiles(folder.path());
      EXPECT_EQ(ChangeInChild(folder.path(), c.change, n), -1);
      Storage next;
      OpenStorage(next, folder.path());
      const DataFiles found = ReadDataFiles(folder.path());
      // The changes of the last case are three: each one is whole or not begun.
      if (c.list == " 2 \r\n" && found != before && found != after) {
        EXPECT_TRUE(found.list == " 2 \r\n 3 \r\n" || found.list == " 2 \r\n 3 \r\n 8 \r\n") << found.list;
      } else {
        EXPECT_TRUE(found == before || found == after)
            << "cut off, the change is neither undone nor complete";
      }
      for (int64_t record : next.freeSlots.entries()) {
        Card card;
        next.cardFile.Read(record, card);
        EXPECT_EQ(card.Line(1), kDeletedLine) << "record " << record << " is on the list unmarked";
      }
      EXPECT_FALSE(FileExists(JournalPathFor(folder.File("vant.m"))));
    }
  }
  std::cout << "[ kill test ] " << rounds << " pushes and pops cut off\n";
}

}  // namespace
}  // namespace norvella::testing
