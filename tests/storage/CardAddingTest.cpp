// Adding imported cards: each lands where SaveCard would have put it (checked against
// SaveCard itself on a copy of the same folder) and where Add said it would, the
// free-slot file follows, the lock keeps a second holder out, and a failure half way (a
// full disk, the file size limit) leaves both files exactly as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "base/Failure.h"
#include "storage/CardAdding.h"
#include "storage/CardFile.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

std::vector<Card> NewCards(int count) {
  std::vector<Card> cards;
  for (int k = 1; k <= count; ++k) {
    cards.push_back(
        MakeCard({"new " + std::to_string(k), "", "", "", "", "", "", "", "back " + std::to_string(k)}));
  }
  return cards;
}

// A folder of `count` cards with the given records deleted through DeleteCard, in order;
// the trash the deletes fill is removed, as import never touches it.
void MakeFolder(const std::string& folder, int count, const std::vector<int64_t>& deleted) {
  std::vector<std::string> lines;
  for (int k = 1; k <= count; ++k) lines.push_back("card " + std::to_string(k));
  WriteFile(folder + "/vant.m", CardFileBytes(lines));
  Storage state;
  OpenStorage(state, folder);
  for (int64_t record : deleted) {
    DeleteCard(state, record);
  }
  std::filesystem::remove(folder + "/vant.t");
}

size_t EntriesIn(const std::string& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(CardAdding, WhereSaveCardPutsNewCards) {
  struct Case {
    int count;
    std::vector<int64_t> deleted;
    const char* extraList;  // lines added to "vant.d" by hand, as a damaged list may hold
    int cards;
    std::vector<int64_t> records;
    const char* listAfter;
  };
  const Case cases[] = {
      {0, {}, "", 3, {1, 2, 3}, ""},
      {10, {4, 9}, "", 3, {9, 4, 11}, ""},
      {10, {4, 9, 2}, "", 2, {2, 9}, " 4 \r\n"},
      {10, {4, 9}, "", 1, {9}, " 4 \r\n"},
      {10, {7}, "", 0, {}, " 7 \r\n"},
      // An entry naming a live card, a repeated one and junk are passed over, as when
      // the program loads the list.
      {10, {4, 9}, " 5 \r\n 9 \r\njunk\r\n 99 \r\n", 3, {9, 4, 11}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " cards, " << c.cards << " added");
    TempFolder imported, saved;
    for (const TempFolder* folder : {&imported, &saved}) {
      if (c.count > 0) MakeFolder(folder->path(), c.count, c.deleted);
      if (*c.extraList) WriteFile(folder->File("vant.d"), ReadFile(folder->File("vant.d")) + c.extraList);
    }
    const std::vector<Card> cards = NewCards(c.cards);
    std::vector<int64_t> told;  // what each Add said, before the adding was finished
    AddedCards added;
    {
      CardAdder adder(imported.File("vant.m"), imported.File("vant.d"));
      for (const Card& card : cards) told.push_back(adder.Add(card));
      added = adder.Finish(true);
    }
    EXPECT_EQ(added.records, c.records);
    EXPECT_EQ(told, c.records);

    Storage state;
    OpenStorage(state, saved.path());
    for (const Card& card : cards) {
      SaveNewCard(state, card);
    }
    state.cardFile.Close();
    EXPECT_EQ(ReadFile(imported.File("vant.m")), ReadFile(saved.File("vant.m")));
    EXPECT_EQ(ReadFile(imported.File("vant.d")), c.listAfter);
    EXPECT_EQ(EntriesIn(imported.path()), 2u);  // no temporary file left behind
  }
}

TEST(CardAdding, RefusedWhileAnotherHolderHasTheLock) {
  TempFolder folder;
  MakeFolder(folder.path(), 5, {2});
  const std::string cards = ReadFile(folder.File("vant.m"));
  const std::string list = ReadFile(folder.File("vant.d"));
  {
    CardFile program;
    program.Open(folder.File("vant.m"));
    EXPECT_EQ(FailureOf([&] { AddCards(NewCards(2), folder.File("vant.m"), folder.File("vant.d")); }),
              folder.File("vant.m") + ": the cards in this folder are in use by another copy of NORVELLA");
    EXPECT_EQ(ReadFile(folder.File("vant.m")), cards);
    EXPECT_EQ(ReadFile(folder.File("vant.d")), list);
  }
  // The lock goes with its holder, and the same import then goes through.
  EXPECT_EQ(AddCards(NewCards(2), folder.File("vant.m"), folder.File("vant.d")).records,
            (std::vector<int64_t>{2, 6}));

  // A holder in another process is kept out just the same.
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CardFile program;
    program.Open(folder.File("vant.m"));
    char byte = 'r';
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(done[0], &byte, 1);
    ::_exit(0);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_NE(
      FailureOf([&] { AddCards(NewCards(1), folder.File("vant.m"), folder.File("vant.d")); }).find("in use"),
      std::string::npos);
  (void)!::write(done[1], &byte, 1);
  ::waitpid(child, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

// Fills what is left of the disk with a file of its own.
void FillDisk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

// On a full disk: the appends fail after freed records were already overwritten, or the
// cards all fit into freed records and the new list is what cannot be written. Either
// way both files are as before and nothing else is left in the folder.
TEST(CardAdding, FullDiskLeavesBothFilesAsTheyWere) {
  struct Case {
    std::vector<int64_t> deleted;
    int cards;
    bool withFiles;
  };
  const Case cases[] = {
      {{4, 9}, 5, true},     // two into freed records, then the append fails
      {{}, 3, true},         // the append fails at once
      {{2, 4, 9}, 2, true},  // every card fits, the shorter list cannot be written
      {{}, 3, false},        // an empty folder: the files made for the import go again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.deleted.size() << " freed, " << c.cards << " added");
    SmallDisk disk(64);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    if (c.withFiles) MakeFolder(disk.path(), 10, c.deleted);
    FillDisk(disk.path() + "/filler");
    const std::string cards = c.withFiles ? ReadFile(disk.path() + "/vant.m") : "";
    const std::string list = c.withFiles ? ReadFile(disk.path() + "/vant.d") : "";
    const std::string failure =
        FailureOf([&] { AddCards(NewCards(c.cards), disk.path() + "/vant.m", disk.path() + "/vant.d"); });
    EXPECT_NE(failure.find("No space left on device; the card file and the free-slot file are as they were"),
              std::string::npos)
        << failure;
    if (c.withFiles) {
      EXPECT_EQ(ReadFile(disk.path() + "/vant.m"), cards);
      EXPECT_EQ(ReadFile(disk.path() + "/vant.d"), list);
      EXPECT_EQ(EntriesIn(disk.path()), 3u);
    } else {
      EXPECT_EQ(EntriesIn(disk.path()), 1u);
    }
  }
}

// The import decides what it made only once it holds the lock: a card file that was
// there before (here empty, as another copy creates it) stays when the import fails,
// and only the free-slot file the import itself created goes again.
TEST(CardAdding, AFailedImportKeepsACardFileItDidNotCreate) {
  SmallDisk disk(64);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  WriteFile(disk.path() + "/vant.m", "");
  FillDisk(disk.path() + "/filler");
  const std::string failure =
      FailureOf([&] { AddCards(NewCards(3), disk.path() + "/vant.m", disk.path() + "/vant.d"); });
  EXPECT_NE(failure.find("No space left on device; the card file and the free-slot file are as they were"),
            std::string::npos)
      << failure;
  EXPECT_TRUE(FileExists(disk.path() + "/vant.m"));
  EXPECT_FALSE(FileExists(disk.path() + "/vant.d"));
  EXPECT_EQ(EntriesIn(disk.path()), 2u);
}

// Past the file size limit (EFBIG) in a child: two cards fit before the limit, the
// third does not; the parent finds both files as they were.
TEST(CardAdding, FileSizeLimitLeavesBothFilesAsTheyWere) {
  TempFolder folder;
  MakeFolder(folder.path(), 10, {4, 9});
  const std::string cards = ReadFile(folder.File("vant.m"));
  const std::string list = ReadFile(folder.File("vant.d"));
  const ChildOutcome outcome = RunInChild([&](int) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(cards.size() + 2 * kRecordSize);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
    AddCards(NewCards(5), folder.File("vant.m"), folder.File("vant.d"));
  });
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.report.find("File too large; the card file and the free-slot file are as they were"),
            std::string::npos)
      << outcome.report;
  EXPECT_EQ(ReadFile(folder.File("vant.m")), cards);
  EXPECT_EQ(ReadFile(folder.File("vant.d")), list);
}

// Updates in the same adding: a card the file held gets its new bytes at the end, and a
// card this adding added is replaced where it is, whether it is still held before the
// journal, in the block not yet written, or on the disk; the later update wins, and
// the adding abandoned puts every byte back.
TEST(CardAdding, UpdatesOfOldAndNewCardsUnderTheSameJournal) {
  struct Case {
    const char* what;
    int adds;                                               // new cards before the updates
    std::vector<std::pair<int64_t, int>> updates;           // record, the number of its new card
    std::vector<std::pair<int64_t, std::string>> expected;  // record, its first line after
  };
  // Ten cards, records 4 and 9 freed: the first new card takes 9, the second 4, then 11...
  const Case cases[] = {
      {"old cards only, no card added", 0, {{1, 1}, {10, 2}}, {{1, "upd 1"}, {10, "upd 2"}, {9, "Deleted"}}},
      {"an old card twice, the later wins", 1, {{3, 1}, {3, 2}}, {{3, "upd 2"}, {9, "new 1"}}},
      {"a new card still held", 1, {{9, 1}}, {{9, "upd 1"}, {4, "Deleted"}}},
      {"a freed record written, a block card",
       5,
       {{4, 1}, {13, 2}},
       {{4, "upd 1"}, {13, "upd 2"}, {11, "new 3"}}},
      {"an appended card already written",
       1500,
       {{11, 1}, {1000, 2}, {2, 3}},
       {{11, "upd 1"}, {1000, "upd 2"}, {2, "upd 3"}, {1001, "new 993"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool abandon : {false, true}) {
      TempFolder folder;
      MakeFolder(folder.path(), 10, {4, 9});
      const DataFiles before = ReadDataFiles(folder.path());
      {
        CardAdder adder(folder.File("vant.m"), folder.File("vant.d"));
        for (const Card& card : NewCards(c.adds)) adder.Add(card);
        for (const auto& [record, number] : c.updates)
          adder.Update(record, MakeCard({"upd " + std::to_string(number)}));
        if (abandon) {
          adder.Abandon();
        } else {
          adder.Finish();
        }
      }
      EXPECT_FALSE(FileExists(folder.File("vant.m-journal")));
      const std::string cards = ReadFile(folder.File("vant.m"));
      if (abandon) {
        EXPECT_TRUE(ReadDataFiles(folder.path()) == before) << "abandoned";
        continue;
      }
      EXPECT_EQ(cards.size(), static_cast<size_t>(std::max(10, 8 + c.adds)) * kRecordSize);
      for (const auto& [record, line] : c.expected) {
        EXPECT_EQ(cards.substr(static_cast<size_t>(record - 1) * kRecordSize, line.size()), line) << record;
      }
    }
  }
  // Only a record the file held or one the adding added can be updated.
  TempFolder folder;
  MakeFolder(folder.path(), 3, {});
  CardAdder adder(folder.File("vant.m"), folder.File("vant.d"));
  EXPECT_NE(FailureOf([&] { adder.Update(4, MakeCard({"x"})); }), "");
  EXPECT_NE(FailureOf([&] { adder.Update(0, MakeCard({"x"})); }), "");
}

}  // namespace
}  // namespace norvella::testing
