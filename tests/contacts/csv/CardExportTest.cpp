// Export: the exact CSV of a small card file (quoting, trailing spaces dropped, code page
// 437 as UTF-8, deleted cards left out or shown with --all), the files it refuses, and
// that it reads beside a holder of the lock without waiting and without writing.
#include <gtest/gtest.h>

#include "base/Failure.h"
#include "contacts/csv/CardExport.h"
#include "storage/CardFile.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

constexpr const char* kHeader =
    "record,front1,front2,front3,front4,front5,front6,front7,front8,"
    "back1,back2,back3,back4,back5,back6,back7,back8\r\n";

std::string Exported(const std::string& path, bool all) {
  std::string text;
  ExportCards(path, all, [&](std::string_view piece) { text += piece; });
  return text;
}

class CardExport : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(path, Record({"Smith, John", "12 \"Elm\" Road", "", "", "", "", "", "", "back of Smith"}) +
                        Record({std::string(kDeletedLine), "was here"}) +
                        Record({"  Caf\x82 \xAB price  ", "", "", "", "", "", "", "end line 8"}) +
                        Record({std::string(48, 'w'), "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                "Deleted is not line 1"}) +
                        Record({}));
  }
  TempFolder folder;
  std::string path = folder.File("vant.m");
};

TEST_F(CardExport, LiveCardsInRecordOrder) {
  EXPECT_EQ(Exported(path, false),
            std::string(kHeader) +
                "1,\"Smith, John\",\"12 \"\"Elm\"\" Road\",,,,,,,back of Smith,,,,,,,\r\n"
                "3,  Café ½ price,,,,,,,end line 8,,,,,,,,\r\n"
                "4," +
                std::string(48, 'w') +
                ",,,,,,,,,,,,,,,Deleted is not line 1\r\n"
                "5,,,,,,,,,,,,,,,,\r\n");
}

TEST_F(CardExport, AllShowsDeletedRecords) {
  const std::string all = Exported(path, true);
  EXPECT_NE(all.find("\r\n2,Deleted,was here,,,,,,,,,,,,,,\r\n3,"), std::string::npos) << all;
  int64_t count = ExportCards(path, true, [](std::string_view) {});
  EXPECT_EQ(count, 5);
  EXPECT_EQ(ExportCards(path, false, [](std::string_view) {}), 4);
}

TEST(CardExportFiles, EmptyAbsentAndDamaged) {
  TempFolder folder;
  const std::string path = folder.File("vant.m");
  EXPECT_EQ(FailureOf([&] { Exported(path, false); }), path + ": No such file or directory");
  EXPECT_FALSE(FileExists(path));  // export creates nothing
  WriteFile(path, "");
  EXPECT_EQ(Exported(path, true), kHeader);
  WriteFile(path, Record({"a"}) + "torn");
  EXPECT_NE(FailureOf([&] { Exported(path, false); }).find("772 bytes, is not a whole number"),
            std::string::npos);
}

// Many blocks' worth of records come out whole and in order.
TEST(CardExportFiles, LargeFileInOrder) {
  TempFolder folder;
  std::string bytes;
  for (int k = 1; k <= 1500; ++k) bytes += Record({"card " + std::to_string(k)});
  WriteFile(folder.File("vant.m"), bytes);
  const std::string text = Exported(folder.File("vant.m"), false);
  size_t at = std::string(kHeader).size();
  for (int k = 1; k <= 1500; ++k) {
    const std::string row = std::to_string(k) + ",card " + std::to_string(k) + ",,,,,,,,,,,,,,,\r\n";
    ASSERT_EQ(text.compare(at, row.size(), row), 0) << "record " << k;
    at += row.size();
  }
  EXPECT_EQ(at, text.size());
}

// More blocks than the workers hold at once, with deleted cards among them: every live
// card once, in record order; and a sink that fails part-way ends the export with its
// failure rather than leaving a worker waiting.
TEST(CardExportFiles, ManyBlocksInOrderAndASinkThatFails) {
  TempFolder folder;
  std::string bytes;
  constexpr int kRecords = 12 * 1024 + 7;
  for (int k = 1; k <= kRecords; ++k) {
    bytes += k % 97 == 0 ? Record({std::string(kDeletedLine)}) : Record({"card " + std::to_string(k), "a,b"});
  }
  WriteFile(folder.File("vant.m"), bytes);
  std::string expected = kHeader;
  for (int k = 1; k <= kRecords; ++k) {
    if (k % 97 != 0)
      expected += std::to_string(k) + ",card " + std::to_string(k) + ",\"a,b\",,,,,,,,,,,,,,\r\n";
  }
  EXPECT_TRUE(Exported(folder.File("vant.m"), false) == expected);

  int pieces = 0;
  EXPECT_EQ(FailureOf([&] {
              ExportCards(folder.File("vant.m"), false, [&](std::string_view) {
                if (++pieces == 4) throw Failure("standard output: Broken pipe");
              });
            }),
            "standard output: Broken pipe");
}

// While another holder keeps the lock (the running program), export reads at once and
// leaves the file alone; the holder still has its lock afterwards.
TEST_F(CardExport, WorksBesideTheLockHolder) {
  CardFile holder;
  holder.Open(path);
  const std::string before = ReadFile(path);
  EXPECT_NE(Exported(path, false).find("3,  Café ½ price"), std::string::npos);
  EXPECT_EQ(ReadFile(path), before);
  CardFile second;
  EXPECT_NE(FailureOf([&] { second.Open(path); }).find("in use by another copy"), std::string::npos);
}

}  // namespace
}  // namespace norvella::testing
