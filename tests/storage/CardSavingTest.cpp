// Saving and deleting through the storage state: where a new card goes, what "vant.d"
// holds after each step, and that editing a found card touches nothing but its record.
#include <gtest/gtest.h>

#include "storage/CardSaving.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("card " + std::to_string(n));
  return lines;
}

// Delete 4 then 9, end the run and start again, then three new cards: they go to 9, to 4, and
// to the end; the count grows only with the third.
TEST(CardSaving, FreedRecordsAreReusedNewestFirst) {
  TempFolder folder;
  std::vector<std::string> lines = Numbered(10);
  std::string cards = CardFileBytes(lines);
  WriteFile(folder.File("vant.m"), cards);
  auto state = std::make_unique<Storage>();
  OpenStorage(*state, folder.path());
  ASSERT_EQ(state->Count(), 10);

  DeleteCard(*state, 4);
  EXPECT_EQ(ReadFile(folder.File("vant.d")), " 4 \r\n");
  DeleteCard(*state, 9);
  EXPECT_EQ(ReadFile(folder.File("vant.d")), " 4 \r\n 9 \r\n");
  // The mark replaces line 1 only; the rest of the card stays on disk.
  cards.replace(3 * 768, 48, kDeletedLine);
  cards.replace(8 * 768, 48, kDeletedLine);
  EXPECT_EQ(ReadFile(folder.File("vant.m")), cards);
  EXPECT_EQ(state->Count(), 10);

  // Started again without the list written back: every change is in "vant.d" already.
  state = std::make_unique<Storage>();
  OpenStorage(*state, folder.path());
  EXPECT_EQ(state->freeSlots.entries(), (std::vector<int64_t>{4, 9}));

  struct Step {
    const char* line1;
    int64_t record;
    int64_t cardCount;
    const char* freeSlotFile;
  };
  const Step steps[] = {
      {"first new", 9, 10, " 4 \r\n"}, {"second new", 4, 10, ""}, {"third new", 11, 11, ""}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line1);
    EXPECT_EQ(SaveNewCard(*state, MakeCard({s.line1, "second line"})), s.record);
    EXPECT_EQ(state->Count(), s.cardCount);
    EXPECT_EQ(ReadFile(folder.File("vant.d")), s.freeSlotFile);
    const std::string record = Record({s.line1, "second line"});
    if (s.record > 10) {
      cards += record;
    } else {
      cards.replace((s.record - 1) * 768, 768, record);
    }
    EXPECT_EQ(ReadFile(folder.File("vant.m")), cards);
  }
}

TEST(CardSaving, FirstCardOfAnEmptyFile) {
  TempFolder folder;
  Storage state;
  OpenStorage(state, folder.path());
  EXPECT_EQ(SaveNewCard(state, Card()), 1);  // F1 at once: a blank card
  EXPECT_EQ(state.Count(), 1);
  EXPECT_EQ(ReadFile(folder.File("vant.m")), std::string(768, ' '));
  EXPECT_EQ(ReadFile(folder.File("vant.d")), "");
}

// An edited card goes back over its own record; the count, the list and every other
// byte stay as they were, and the next card is a new one again.
TEST(CardSaving, EditRewritesOnlyItsRecord) {
  TempFolder folder;
  std::string cards = CardFileBytes(Numbered(5));
  WriteFile(folder.File("vant.m"), cards);
  Storage state;
  OpenStorage(state, folder.path());
  DeleteCard(state, 2);
  cards.replace(768, 48, kDeletedLine);
  const std::string freeSlotFile = ReadFile(folder.File("vant.d"));

  Card found;
  state.cardFile.Read(4, found);
  found.SetLine(16, "changed on the back");
  EXPECT_EQ(SaveCard(state, found, Target::Over(4)), 4);
  cards.replace(
      3 * 768, 768,
      Record({"card 4", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "changed on the back"}));
  EXPECT_EQ(ReadFile(folder.File("vant.m")), cards);
  EXPECT_EQ(ReadFile(folder.File("vant.d")), freeSlotFile);
  EXPECT_EQ(state.Count(), 5);
  EXPECT_EQ(state.freeSlots.entries(), (std::vector<int64_t>{2}));

  EXPECT_EQ(SaveNewCard(state, MakeCard({"a new card"})), 2);
  cards.replace(768, 768, Record({"a new card"}));
  EXPECT_EQ(ReadFile(folder.File("vant.m")), cards);
  EXPECT_EQ(ReadFile(folder.File("vant.d")), "");
}

}  // namespace
}  // namespace norvella::testing
