// Saves and deletes under the rollback journal, cut off by a kill at every write step
// (the write at the crash point left torn): the next start finds the files exactly as
// before the change or exactly as after it, so a record torn by a power cut is never
// left behind, and no journal stays.
#include <gtest/gtest.h>

#include "base/WriteSteps.h"
#include "storage/Journal.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

// Six cards, records 2 and 5 freed (on the list or not).
void MakeFolder(const std::string& folder, bool listed) {
  WriteFile(folder + "/vant.m", CardFileBytes({"one", kDeletedLine, "three", "four", kDeletedLine, "six"}));
  WriteFile(folder + "/vant.d", listed ? " 2 \r\n 5 \r\n" : "");
}

void SaveNew(Storage& state) {
  SaveNewCard(state, MakeCard({"new card", "its second line"}));
}

TEST(Journal, SavesAndDeletesCutOffAtEveryStep) {
  struct Case {
    const char* what;
    bool listed;
    std::function<void(Storage&)> change;
  };
  const Case cases[] = {
      {"a new card into freed record 5", true, SaveNew},
      {"a new card appended", false, SaveNew},
      {"an edit of record 3", true,
       [](Storage& s) { SaveCard(s, MakeCard({"three, edited"}), Target::Over(3)); }},
      {"a delete of record 4", true, [](Storage& s) { DeleteCard(s, 4); }},
  };
  int rounds = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder complete;
    MakeFolder(complete.path(), c.listed);
    const DataFiles before = ReadDataFiles(complete.path());
    const int64_t total = ChangeInChild(complete.path(), c.change, -1);
    ASSERT_GT(total, 0);
    const DataFiles after = ReadDataFiles(complete.path());
    for (int64_t n = 0; n < total; ++n) {
      SCOPED_TRACE("killed after " + std::to_string(n) + " of " + std::to_string(total) + " write steps");
      ++rounds;
      TempFolder folder;
      MakeFolder(folder.path(), c.listed);
      EXPECT_EQ(ChangeInChild(folder.path(), c.change, n), -1);
      Storage next;
      OpenStorage(next, folder.path());
      const DataFiles found = ReadDataFiles(folder.path());
      EXPECT_TRUE(found == before || found == after) << "cut off, the change is neither undone nor complete";
      EXPECT_FALSE(FileExists(JournalPathFor(folder.File("vant.m"))));
    }
  }
  std::cout << "[ kill test ] " << rounds << " saves and deletes cut off\n";
}

}  // namespace
}  // namespace norvella::testing
