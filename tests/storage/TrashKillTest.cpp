// A delete into the trash, a merge (which deletes one card) and a restore from it, cut
// off by a kill at every write step: the next start finds the card live or in the trash,
// never neither and never both, and the three files (card file, free-slot list, trash)
// exactly as before or as after. A delete into a trash with a damaged end may also stop
// once the end is moved aside: the damaged bytes are then in vant.t.damaged, never in
// neither file.
#include <gtest/gtest.h>

#include "storage/Journal.h"
#include "storage/StorageTestSupport.h"
#include "storage/TrashFile.h"

namespace norvella::testing {
namespace {

// Four cards, record 3 deleted earlier and in the trash; the card under test is record 2.
void MakeFolder(const std::string& folder) {
  WriteFile(folder + "/vant.m", CardFileBytes({"one", "two", kDeletedLine, "four"}));
  WriteFile(folder + "/vant.d", " 3 \r\n");
  TrashEntry earlier;
  earlier.card = MakeCard({"three", "its line 2"});
  earlier.time = 1'700'000'000;
  earlier.record = 3;
  WriteFile(folder + "/vant.t", EncodeTrashEntry(earlier));
}

struct Found {
  bool live = false;  // the card "two" is a live record
  int inTrash = 0;    // entries not restored holding it
  std::string cards, list, trash;
};

Found Look(const std::string& folder, const Card& card) {
  Storage storage;
  OpenStorage(storage, folder);  // rolls a left journal back
  Found found;
  for (int64_t record = 1; record <= storage.Count(); ++record) {
    Card held;
    storage.cardFile.Read(record, held);
    if (held == card) found.live = true;
  }
  for (const NumberedTrashEntry& numbered : ReadTrash(folder + "/vant.t")) {
    if (!numbered.entry.restored && numbered.entry.card == card) ++found.inTrash;
  }
  found.cards = ReadFile(folder + "/vant.m");
  found.list = ReadFile(folder + "/vant.d");
  found.trash = ReadFile(folder + "/vant.t");
  return found;
}

TEST(TrashKill, ADeleteAndARestoreCutOffAtEveryStepLoseNoCard) {
  const Card two = MakeCard({"two"});
  struct Case {
    const char* what;
    std::function<void(Storage&)> change;
  };
  const Case cases[] = {
      {"a delete of record 2", [](Storage& s) { DeleteCard(s, 2); }},
      {"a delete by sync", [](Storage& s) { DeleteCard(s, 2, TrashHow::DeletedBySync); }},
      {"a merge of record 2 into record 1",
       [](Storage& s) {
         MergeCard(s, 1, MakeCard({"one", "two's line"}), 2);
       }},
      {"a restore of entry 1 into freed record 3",
       [](Storage& s) {
         SaveCard(s, MakeCard({"three", "its line 2"}), Target::Restored(1));
       }},
  };
  int rounds = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool restore = c.what[2] == 'r';
    const Card card = restore ? MakeCard({"three", "its line 2"}) : two;
    TempFolder complete;
    MakeFolder(complete.path());
    const Found before = Look(complete.path(), card);
    const int64_t total = ChangeInChild(complete.path(), c.change, -1);
    ASSERT_GT(total, 0);
    const Found after = Look(complete.path(), card);
    ASSERT_NE(before.live, after.live);
    ASSERT_EQ(before.inTrash + after.inTrash, 1);
    for (int64_t n = 0; n < total; ++n) {
      SCOPED_TRACE("killed after " + std::to_string(n) + " of " + std::to_string(total) + " write steps");
      ++rounds;
      TempFolder folder;
      MakeFolder(folder.path());
      EXPECT_EQ(ChangeInChild(folder.path(), c.change, n), -1);
      const Found found = Look(folder.path(), card);
      EXPECT_EQ(found.live + found.inTrash, 1) << "live " << found.live << ", in the trash " << found.inTrash;
      const bool asBefore =
          found.cards == before.cards && found.list == before.list && found.trash == before.trash;
      const bool asAfter =
          found.cards == after.cards && found.list == after.list && found.trash == after.trash;
      EXPECT_TRUE(asBefore || asAfter) << "cut off, the change is neither undone nor complete";
      EXPECT_FALSE(FileExists(JournalPathFor(folder.File("vant.m"))));
    }
  }
  std::cout << "[ kill test ] " << rounds << " trash changes cut off\n";
}

// The damaged ends a delete meets: moved to vant.t.damaged, synced, before the trash is
// cut back; killed at every step, the card is live or in the trash and the damaged bytes
// are in the trash or in vant.t.damaged (or both), never lost.
TEST(TrashKill, ADeleteBehindADamagedEndCutOffAtEveryStepLosesNothing) {
  const Card two = MakeCard({"two"});
  TrashEntry other;
  other.card = MakeCard({"other"});
  std::string flipped = EncodeTrashEntry(other);
  flipped[700] = '!';
  const std::string ends[] = {EncodeTrashEntry(other).substr(0, 333), flipped + "cut"};
  int rounds = 0;
  for (const std::string& end : ends) {
    SCOPED_TRACE(std::to_string(end.size()) + " damaged bytes at the end");
    const auto make = [&](const std::string& folder) {
      MakeFolder(folder);
      WriteFile(folder + "/vant.t", ReadFile(folder + "/vant.t") + end);
      WriteFile(folder + "/vant.t.damaged", "kept earlier\n");
    };
    const auto change = [](Storage& s) { DeleteCard(s, 2); };
    TempFolder complete;
    make(complete.path());
    const Found before = Look(complete.path(), two);
    const std::string soundTrash = before.trash.substr(0, 1024);
    const int64_t total = ChangeInChild(complete.path(), change, -1);
    ASSERT_GT(total, 0);
    const Found after = Look(complete.path(), two);
    ASSERT_TRUE(after.live == false && after.inTrash == 1);
    EXPECT_EQ(ReadFile(complete.File("vant.t.damaged")), "kept earlier\n" + end);
    for (int64_t n = 0; n < total; ++n) {
      SCOPED_TRACE("killed after " + std::to_string(n) + " of " + std::to_string(total) + " write steps");
      ++rounds;
      TempFolder folder;
      make(folder.path());
      EXPECT_EQ(ChangeInChild(folder.path(), change, n), -1);
      const Found found = Look(folder.path(), two);
      EXPECT_EQ(found.live + found.inTrash, 1) << "live " << found.live << ", in the trash " << found.inTrash;
      const bool asBefore = found.cards == before.cards && found.list == before.list;
      const bool asAfter =
          found.cards == after.cards && found.list == after.list && found.trash == after.trash;
      EXPECT_TRUE((asBefore && (found.trash == before.trash || found.trash == soundTrash)) || asAfter)
          << "cut off, the change is neither undone nor complete";
      const std::string kept = ReadFile(folder.File("vant.t.damaged"));
      EXPECT_EQ(kept.rfind("kept earlier\n", 0), 0u) << "what vant.t.damaged held is gone";
      const bool inTrash = found.trash == before.trash;
      const bool inKept = kept.find(end) != std::string::npos;
      EXPECT_TRUE(inTrash || inKept) << "the damaged bytes are in neither file";
      EXPECT_FALSE(FileExists(JournalPathFor(folder.File("vant.m"))));
    }
  }
  std::cout << "[ kill test ] " << rounds << " deletes behind a damaged end cut off\n";
}

}  // namespace
}  // namespace norvella::testing
