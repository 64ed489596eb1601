// The card file on its own: record numbers map to byte ranges exactly, block reads for
// the scans, the length check of a damaged file and the lock against a second copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "base/Failure.h"
#include "storage/CardFile.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

TEST(CardFile, NoFilesMakesBothEmpty) {
  TempFolder folder;
  Storage state;
  OpenStorage(state, folder.path());
  EXPECT_EQ(state.Count(), 0);
  EXPECT_EQ(state.freeSlots.freeCount(), 0);
  ASSERT_TRUE(FileExists(folder.File("vant.m")));
  ASSERT_TRUE(FileExists(folder.File("vant.d")));
  EXPECT_EQ(ReadFile(folder.File("vant.m")), "");
  EXPECT_EQ(ReadFile(folder.File("vant.d")), "");
}

// Each write replaces exactly its own 768 bytes, appending only at Count()+1, and lines
// keep their trailing spaces.
TEST(CardFile, WriteRewritesExactlyItsRecord) {
  const std::vector<std::string> five = {"one", "two", "three", "four", "five"};
  struct Case {
    int64_t record;
    int64_t countAfter;
  };
  const Case cases[] = {{1, 5}, {3, 5}, {5, 5}, {6, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    TempFolder folder;
    WriteFile(folder.File("vant.m"), CardFileBytes(five));
    CardFile file;
    file.Open(folder.File("vant.m"));
    ASSERT_EQ(file.Count(), 5);
    const Card card = MakeCard({"ab", "", "Mary Smith", std::string(48, 'x')});
    file.Write(c.record, card);
    EXPECT_EQ(file.Count(), c.countAfter);
    std::string expected = CardFileBytes(five);
    const std::string record = Record({"ab", "", "Mary Smith", std::string(48, 'x')});
    if (c.record == 6) {
      expected += record;
    } else {
      expected.replace((c.record - 1) * 768, 768, record);
    }
    EXPECT_EQ(ReadFile(folder.File("vant.m")), expected);
    Card back;
    file.Read(c.record, back);
    EXPECT_EQ(back, card);
  }
}

TEST(CardFile, RecordsOutsideTheFileFail) {
  TempFolder folder;
  WriteFile(folder.File("vant.m"), CardFileBytes({"one", "two"}));
  CardFile file;
  file.Open(folder.File("vant.m"));
  Card card;
  for (int64_t n : {0, -1, 3}) {
    EXPECT_NE(FailureOf([&] { file.Read(n, card); }).find("no record " + std::to_string(n)),
              std::string::npos);
  }
  for (int64_t n : {0, 4}) {
    EXPECT_NE(FailureOf([&] { file.Write(n, card); }).find("record " + std::to_string(n)), std::string::npos);
  }
  EXPECT_EQ(ReadFile(folder.File("vant.m")), CardFileBytes({"one", "two"}));
}

TEST(CardFile, ReadBlockStopsAtTheEnd) {
  TempFolder folder;
  const std::vector<std::string> lines = {"r1", "r2", "r3", "r4", "r5"};
  const std::string bytes = CardFileBytes(lines);
  WriteFile(folder.File("vant.m"), bytes);
  CardFile file;
  file.Open(folder.File("vant.m"));
  struct Case {
    int64_t first, count, got;
  };
  const Case cases[] = {{1, 5, 5}, {2, 3, 3}, {4, 10, 2}, {5, 1, 1}, {6, 4, 0}, {1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << "+" << c.count);
    std::vector<char> buffer(static_cast<size_t>(std::max<int64_t>(c.count, 1)) * 768, '?');
    ASSERT_EQ(file.ReadBlock(c.first, c.count, buffer.data()), c.got);
    EXPECT_EQ(std::string(buffer.data(), c.got * 768), bytes.substr((c.first - 1) * 768, c.got * 768));
  }
}

// A damaged length stops the open with the file's name and length and touches nothing,
// and the lock is not kept.
TEST(CardFile, LengthNotWholeRecordsIsRefused) {
  for (size_t length : {1, 767, 769, 1000, 768 * 3 + 5}) {
    SCOPED_TRACE(length);
    TempFolder folder;
    const std::string bytes(length, 'q');
    WriteFile(folder.File("vant.m"), bytes);
    CardFile file;
    const std::string path = folder.File("vant.m");
    EXPECT_EQ(FailureOf([&] { file.Open(path); }),
              path + ": its length, " + std::to_string(length) +
                  " bytes, is not a whole number of 768-byte cards; the file is left as it is");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_FALSE(FileExists(folder.File("vant.d")));
    // Mended by hand, the same process opens it.
    WriteFile(path, CardFileBytes({"kept"}));
    file.Open(path);
    EXPECT_EQ(file.Count(), 1);
  }
}

TEST(CardFile, SecondOpenInOneProcessIsRefused) {
  TempFolder folder;
  const std::string path = folder.File("vant.m");
  WriteFile(path, CardFileBytes({"one"}));
  CardFile first, second;
  first.Open(path);
  EXPECT_EQ(FailureOf([&] { second.Open(path); }),
            path + ": the cards in this folder are in use by another copy of NORVELLA");
  EXPECT_FALSE(second.IsOpen());
  first.Close();
  second.Open(path);
  EXPECT_EQ(second.Count(), 1);
}

// A real second process: while a child holds the cards this process cannot open them,
// and once the child is killed with SIGKILL the lock is gone with it.
TEST(CardFile, LockOfAKilledCopyVanishes) {
  TempFolder folder;
  const std::string path = folder.File("vant.m");
  WriteFile(path, CardFileBytes({"one", "two"}));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    CardFile holder;
    try {
      holder.Open(path);
    } catch (...) {
      ::_exit(1);
    }
    Report(ready[1], "open");
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char word[4] = {};
  ASSERT_EQ(::read(ready[0], word, 4), 4);
  ::close(ready[0]);

  CardFile second;
  EXPECT_EQ(FailureOf([&] { second.Open(path); }),
            path + ": the cards in this folder are in use by another copy of NORVELLA");
  EXPECT_EQ(ReadFile(path), CardFileBytes({"one", "two"}));
  EXPECT_FALSE(FileExists(folder.File("vant.d")));

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  second.Open(path);
  EXPECT_EQ(second.Count(), 2);
}

// A holder that lets the lock go between changes: another open goes through, and Lock
// waits for a holder up to its wait, then says the cards are busy.
TEST(CardFile, UnlockLetsAnotherOpenAndLockWaitsForIt) {
  TempFolder folder;
  const std::string path = folder.File("vant.m");
  WriteFile(path, CardFileBytes({"one"}));
  CardFile program, command;
  program.Open(path);
  EXPECT_TRUE(program.locked());
  program.Unlock();
  EXPECT_FALSE(program.locked());
  command.Open(path);
  EXPECT_EQ(FailureOf([&] { program.Lock(0); }),
            path + ": the cards in this folder are in use by another copy of NORVELLA");
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(FailureOf([&] { program.Lock(60); }),
            path + ": another run of NORVELLA (a sync, an import) is changing the cards; try again");
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(60));
  EXPECT_FALSE(program.locked());
  command.Close();
  program.Lock(60);
  EXPECT_TRUE(program.locked());
  // Taken again while held, it stays held; a command is refused until Unlock.
  program.Lock(0);
  EXPECT_NE(FailureOf([&] { command.Open(path); }), "");
  program.Unlock();
  command.Open(path);
}

// What Lock finds when it takes the lock again after another run: the file the name
// points at now, a journal left by a run that was cut off rolled back, and a length that
// is not whole refused with the lock let go.
TEST(CardFile, LockSettlesWhatAnotherRunLeft) {
  struct Case {
    const char* what;
    std::function<void(const TempFolder&)> meanwhile;
    std::string cards;    // the card file after Lock; "" with a failure
    const char* failure;  // the end of Lock's failure, nullptr for none
    bool anew;            // whether Lock opened the file the name points at now
  };
  const Case cases[] = {
      {"the file replaced",
       [](const TempFolder& f) {
         WriteFile(f.File("vant.m.new"), CardFileBytes({"one", "two"}));
         ::rename(f.File("vant.m.new").c_str(), f.File("vant.m").c_str());
       },
       CardFileBytes({"one", "two"}), nullptr, true},
      {"a save cut off after its record",
       [](const TempFolder& f) {
         ChangeInChild(
             f.path(), [](Storage& s) { SaveNewCard(s, MakeCard({"half"})); }, 3);
       },
       CardFileBytes({"one"}), nullptr, false},
      {"a torn append",
       [](const TempFolder& f) { WriteFile(f.File("vant.m"), CardFileBytes({"one"}) + "x"); }, "",
       "769 bytes, is not a whole number of 768-byte cards; the file is left as it is", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string path = folder.File("vant.m");
    WriteFile(path, CardFileBytes({"one"}));
    WriteFile(folder.File("vant.d"), "");
    CardFile program;
    program.Open(path);
    program.Unlock();
    c.meanwhile(folder);
    bool anew = false;
    const std::string failure = FailureOf([&] { anew = program.Lock(0); });
    if (c.failure != nullptr) {
      EXPECT_TRUE(failure.ends_with(c.failure)) << failure;
      EXPECT_FALSE(program.locked());
      CardFile command;
      EXPECT_EQ(FailureOf([&] { command.Open(path); }).find("in use"), std::string::npos);
      continue;
    }
    EXPECT_EQ(failure, "");
    EXPECT_EQ(anew, c.anew);
    EXPECT_EQ(ReadFile(path), c.cards);
    EXPECT_EQ(program.Count() * 768, static_cast<int64_t>(c.cards.size()));
    EXPECT_FALSE(FileExists(folder.File("vant.m-journal")));
    program.Unlock();
  }
}

}  // namespace
}  // namespace norvella::testing
