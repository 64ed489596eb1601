// Import as it streams: the cards go to the file block by block while the rows are still
// being read, and a bad row met after the first blocks are written puts both files back
// byte for byte, with the message naming the row and the column; a good file adds every
// card where SaveCard would put it, freed records first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "cli/commands/ImportCommand.h"
#include "storage/CardAdding.h"
#include "storage/Journal.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

constexpr int kRows = 3000;  // nearly three blocks of cards

// Three cards, record 2 freed.
void MakeFolder(const std::string& folder) {
  WriteFile(folder + "/vant.m", CardFileBytes({"one", kDeletedLine, "three"}));
  WriteFile(folder + "/vant.d", " 2 \r\n");
}

std::string CsvOf(int rows, int badRow) {
  std::string text = "record,front1,back1\r\n";
  for (int row = 2; row <= rows + 1; ++row) {
    const std::string front = row == badRow ? std::string(60, 'x') : "card " + std::to_string(row);
    text += std::to_string(row) + "," + front + ",back of " + std::to_string(row) + "\r\n";
  }
  return text;
}

struct Outcome {
  int status = -1;
  std::string errors;
};

// Runs `norvella import FILE` in the card folder, in a child, its error output kept.
Outcome Import(const std::string& folder, const std::string& csvPath, const std::string& errorsPath) {
  const ChildOutcome child = RunInChild([&](int report) {
    const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errors < 0 || ::dup2(errors, STDERR_FILENO) < 0 || ::chdir(folder.c_str()) != 0) {
      throw std::runtime_error("cannot set the child up");
    }
    const int status = ImportCommand(csvPath);
    std::fflush(stderr);
    Report(report, std::to_string(status));
  });
  return {child.exitCode == 0 ? std::stoi(child.report) : -1, ReadFile(errorsPath)};
}

TEST(StreamingImport, ABadRowAfterTheFirstBlocksPutsTheFilesBack) {
  TempFolder folder;
  TempFolder sources;
  MakeFolder(folder.path());
  const std::string before = ReadFile(folder.File("vant.m"));
  WriteFile(sources.File("cards.csv"), CsvOf(kRows, 2990));
  const Outcome outcome = Import(folder.path(), sources.File("cards.csv"), sources.File("errors"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors, "norvella: " + sources.File("cards.csv") +
                                ": row 2990, column front1: the text is 60 characters long, and a card line "
                                "holds 48\nnorvella: nothing was imported\n");
  EXPECT_TRUE(ReadFile(folder.File("vant.m")) == before);
  EXPECT_EQ(ReadFile(folder.File("vant.d")), " 2 \r\n");
  EXPECT_FALSE(FileExists(JournalPathFor(folder.File("vant.m"))));

  // Into a folder that had no card files, a refused import leaves none behind.
  TempFolder empty;
  EXPECT_EQ(Import(empty.path(), sources.File("cards.csv"), sources.File("errors")).status, 1);
  EXPECT_FALSE(FileExists(empty.File("vant.m")));
  EXPECT_FALSE(FileExists(empty.File("vant.d")));
}

TEST(StreamingImport, AGoodFileFillsTheFreedRecordThenAppends) {
  TempFolder folder;
  TempFolder sources;
  MakeFolder(folder.path());
  WriteFile(sources.File("cards.csv"), CsvOf(kRows, -1));
  EXPECT_EQ(Import(folder.path(), sources.File("cards.csv"), sources.File("errors")).status, 0);
  std::vector<std::string> expected = {"one", "card 2", "three"};
  for (int row = 3; row <= kRows + 1; ++row) expected.push_back("card " + std::to_string(row));
  const std::string cards = ReadFile(folder.File("vant.m"));
  ASSERT_EQ(cards.size(), static_cast<size_t>(kRows + 2) * kRecordSize);
  for (size_t k = 0; k < expected.size(); ++k) {
    ASSERT_EQ(cards.substr(k * kRecordSize, kLineLength), MakeCard({expected[k]}).Line(1))
        << "record " << k + 1;
  }
  EXPECT_EQ(ReadFile(folder.File("vant.d")), "");
}

// The adder writes the cards as they come, before it is finished; abandoned, it puts
// the files back as they were.
TEST(StreamingImport, TheAdderWritesAsItGoesAndAbandonedPutsBack) {
  TempFolder folder;
  MakeFolder(folder.path());
  const std::string before = ReadFile(folder.File("vant.m"));
  {
    CardAdder adder(folder.File("vant.m"), folder.File("vant.d"));
    for (int k = 0; k < kRows; ++k) adder.Add(MakeCard({"card " + std::to_string(k)}));
    EXPECT_GE(ReadFile(folder.File("vant.m")).size(), before.size() + 2048 * kRecordSize);
    EXPECT_TRUE(FileExists(JournalPathFor(folder.File("vant.m"))));
    adder.Abandon();
  }
  EXPECT_TRUE(ReadFile(folder.File("vant.m")) == before);
  EXPECT_EQ(ReadFile(folder.File("vant.d")), " 2 \r\n");
  EXPECT_FALSE(FileExists(JournalPathFor(folder.File("vant.m"))));
}

}  // namespace
}  // namespace norvella::testing
