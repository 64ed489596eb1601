// An import killed part-way, the way kill -9 or a power cut stops it: a child process
// runs the import with a crash point after N write steps (the write at the crash point
// is left torn), for every N from the first step to past the last. After each kill the
// next open must find the two files exactly as before the import or exactly as the
// complete import leaves them, with no journal left and the program able to start.
// A rollback that is itself killed is finished by the open after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/WriteSteps.h"
#include "contacts/csv/CardExport.h"
#include "storage/CardAdding.h"
#include "storage/Journal.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

void Put(const std::string& folder, const DataFiles& files) {
  WriteFile(folder + "/vant.m", files.cards);
  WriteFile(folder + "/vant.d", files.list);
}

std::vector<Card> NewCards(int count) {
  std::vector<Card> cards;
  for (int k = 1; k <= count; ++k) cards.push_back(MakeCard({"imported " + std::to_string(k), "line 2"}));
  return cards;
}

// Ten cards with records 4 and 9 freed: an import takes those two, then appends.
DataFiles Before() {
  std::vector<std::string> lines;
  for (int k = 1; k <= 10; ++k)
    lines.push_back(k == 4 || k == 9 ? kDeletedLine : "card " + std::to_string(k));
  return {CardFileBytes(lines), " 4 \r\n 9 \r\n", ""};
}

// Records to give new bytes in the same adding, each with its new card.
using Updates = std::vector<std::pair<int64_t, Card>>;

// Runs the import in a child that dies after `steps` write steps (none when negative);
// returns the steps the import took when it ran to its end, -1 when it was killed.
// `updates` are made after the cards are added.
int64_t ImportInChild(const std::string& folder, const std::vector<Card>& cards, int64_t steps,
                      const Updates& updates = {}) {
  const ChildOutcome outcome = RunInChild([&](int report) {
    const int64_t start = WriteStepsDone();
    if (steps >= 0) CrashAfterWriteSteps(steps);
    CardAdder adder(folder + "/vant.m", folder + "/vant.d");
    for (const Card& card : cards) adder.Add(card);
    for (const auto& [record, card] : updates) adder.Update(record, card);
    adder.Finish();
    Report(report, std::to_string(WriteStepsDone() - start));
  });
  if (outcome.exitCode != 0) return -1;
  return std::stoll(outcome.report);
}

// The next start: opens both files as the program does, in a child that dies after
// `steps` write steps of its own (none when negative). Returns the recovery line, or
// "killed".
std::string OpenInChild(const std::string& folder, int64_t steps) {
  const ChildOutcome outcome = RunInChild([&](int report) {
    if (steps >= 0) CrashAfterWriteSteps(steps);
    Storage state;
    OpenStorage(state, folder);
    Report(report, state.cardFile.recoveryNote());
  });
  if (outcome.exitCode == -1) return "killed";
  EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
  return outcome.report;
}

// Killed at every step, an import that adds (into freed records, then on the end) and,
// in the second round, updates cards the file held (their old bytes put into a wider
// journal before the first is written) and cards it added itself.
TEST(ImportKill, EveryCutLeavesAllOfTheImportOrNone) {
  // 600 cards: two into freed records, then two blocks on the end.
  const std::vector<Card> cards = NewCards(600);
  const Updates updates = {{1, MakeCard({"card 1 updated"})},
                           {10, MakeCard({"card 10 updated"})},
                           {9, MakeCard({"imported 1 updated"})},
                           {300, MakeCard({"imported 291 updated"})}};
  for (const bool updating : {false, true}) {
    SCOPED_TRACE(updating ? "adding and updating" : "adding");
    TempFolder complete;
    Put(complete.path(), Before());
    const int64_t total = ImportInChild(complete.path(), cards, -1, updating ? updates : Updates{});
    ASSERT_GT(total, 5);
    const DataFiles after = ReadDataFiles(complete.path());
    ASSERT_NE(after, Before());

    int rounds = 0, rolledBack = 0, completed = 0;
    for (int64_t n = 0; n <= total; ++n) {
      SCOPED_TRACE("killed after " + std::to_string(n) + " of " + std::to_string(total) + " write steps");
      TempFolder folder;
      Put(folder.path(), Before());
      const bool finished = ImportInChild(folder.path(), cards, n, updating ? updates : Updates{}) >= 0;
      EXPECT_EQ(finished, n >= total);
      // Whatever the kill left, the next start (itself killed once at each of its first
      // steps, then left to finish) ends with one of the two states.
      for (int64_t m = 0;; ++m) {
        ++rounds;
        const std::string note = OpenInChild(folder.path(), m < 3 ? m : -1);
        if (note == "killed") continue;
        const DataFiles found = ReadDataFiles(folder.path());
        EXPECT_TRUE(found == Before() || found == after) << "the import is neither undone nor complete";
        if (found == Before()) ++rolledBack;
        if (found == after) ++completed;
        EXPECT_FALSE(FileExists(JournalPathFor(folder.File("vant.m"))));
        break;
      }
      // And the start after that is a plain one.
      EXPECT_EQ(OpenInChild(folder.path(), -1), "");
    }
    EXPECT_GT(rolledBack, 0);
    EXPECT_GT(completed, 0);
    if (updating) {
      for (const auto& [record, card] : updates) {
        EXPECT_EQ(after.cards.substr(static_cast<size_t>(record - 1) * kRecordSize, kRecordSize),
                  std::string(card.bytes.data(), kRecordSize))
            << record;
      }
    }
    std::cout << "[ kill test ] " << total << " write steps per import, " << total + 1 << " cuts, " << rounds
              << " starts after them: " << rolledBack << " rolled back, " << completed << " complete\n";
  }
}

// A kill in the middle of writing the journal leaves one that is not whole: the next
// start removes it without touching the files, and says so in one line.
TEST(ImportKill, AJournalCutShortIsRemovedAndTheFilesAreUntouched) {
  TempFolder folder;
  Put(folder.path(), Before());
  // The open's sync of the folder is the first step, the journal's one write the second;
  // the crash point tears it.
  EXPECT_EQ(ImportInChild(folder.path(), NewCards(3), 1), -1);
  ASSERT_TRUE(FileExists(JournalPathFor(folder.File("vant.m"))));
  EXPECT_EQ(OpenInChild(folder.path(), -1),
            JournalPathFor(folder.File("vant.m")) +
                ": a journal cut off before its change began was removed; the "
                "cards are as they were");
  EXPECT_EQ(ReadDataFiles(folder.path()), Before());
}

// Export and a later import roll back a journal left behind before they read, and say
// so in one line.
TEST(ImportKill, ExportAndImportRollBackALeftJournalFirst) {
  TempFolder clean;
  Put(clean.path(), Before());
  std::string expected;
  ExportCards(clean.File("vant.m"), true, [&](std::string_view piece) { expected += piece; });
  const std::string rolledBack =
      ": a change that was cut off was rolled back from vant.m-journal; the cards are as "
      "they were before it";

  TempFolder folder;
  Put(folder.path(), Before());
  ASSERT_EQ(ImportInChild(folder.path(), NewCards(600), 5), -1);  // the cards half written
  std::string exported, note;
  ExportCards(
      folder.File("vant.m"), true, [&](std::string_view piece) { exported += piece; }, &note);
  EXPECT_EQ(note, folder.File("vant.m") + rolledBack);
  EXPECT_TRUE(exported == expected);
  EXPECT_EQ(ReadDataFiles(folder.path()), Before());

  ASSERT_EQ(ImportInChild(folder.path(), NewCards(600), 7), -1);
  const AddedCards added = AddCards(NewCards(1), folder.File("vant.m"), folder.File("vant.d"), &note);
  EXPECT_EQ(note, folder.File("vant.m") + rolledBack);
  EXPECT_EQ(added.records, std::vector<int64_t>{9});
}

// A journal longer than any change of this card file could write (a sparse file of a
// terabyte here) is refused at the open without being read, and the files stay.
TEST(ImportKill, AJournalLongerThanAnyChangeIsRefusedUnread) {
  TempFolder folder;
  Put(folder.path(), Before());
  const std::string journal = JournalPathFor(folder.File("vant.m"));
  WriteFile(journal, "NORVELLA JOURNAL 1\n");
  ASSERT_EQ(::truncate(journal.c_str(), int64_t{1} << 40), 0);
  Storage state;
  EXPECT_EQ(FailureOf([&] { OpenStorage(state, folder.path()); }),
            journal +
                ": its length, 1099511627776 bytes, is more than a journal of vant.m can be; the file is "
                "left as it is");
  EXPECT_EQ(ReadDataFiles(folder.path()), Before());
}

}  // namespace
}  // namespace norvella::testing
