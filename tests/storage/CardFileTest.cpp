// The card file on its own: record numbers map to byte ranges exactly, block reads for
// the scans, the length check of a damaged file and the lock against a second copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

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

}  // namespace
}  // namespace norvella::testing
