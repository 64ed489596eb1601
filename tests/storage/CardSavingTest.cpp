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

void SaveNew(CardState& state, std::string_view line1) {
  state.editMode = EditMode::NewCard;
  state.currentCard = MakeCard({line1, "second line"});
  SaveCard(state);
}

// Delete 4 then 9, end the run and start again, then three new cards: they go to 9, to 4, and
// to the end; the count grows only with the third.
TEST(CardSaving, FreedRecordsAreReusedNewestFirst) {
  TempFolder folder;
  std::vector<std::string> lines = Numbered(10);
  std::string cards = CardFileBytes(lines);
  WriteFile(folder.File("vant.m"), cards);
  auto state = std::make_unique<CardState>();
  OpenStorage(*state, folder.path());
  ASSERT_EQ(state->cardCount, 10);

  Delete(*state, 4);
  EXPECT_EQ(ReadFile(folder.File("vant.d")), " 4 \r\n");
  Delete(*state, 9);
  EXPECT_EQ(ReadFile(folder.File("vant.d")), " 4 \r\n 9 \r\n");
  // The mark replaces line 1 only; the rest of the card stays on disk.
  cards.replace(3 * 768, 48, kDeletedLine);
  cards.replace(8 * 768, 48, kDeletedLine);
  EXPECT_EQ(ReadFile(folder.File("vant.m")), cards);
  EXPECT_EQ(state->cardCount, 10);

  // Started again without the list written back: every change is in "vant.d" already.
  state = std::make_unique<CardState>();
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
    SaveNew(*state, s.line1);
    EXPECT_EQ(state->cardCount, s.cardCount);
    EXPECT_EQ(state->editMode, EditMode::NewCard);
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
  CardState state;
  OpenStorage(state, folder.path());
  state.editMode = EditMode::NewCard;
  SaveCard(state);  // F1 at once: a blank card
  EXPECT_EQ(state.cardCount, 1);
  EXPECT_EQ(ReadFile(folder.File("vant.m")), std::string(768, ' '));
  EXPECT_EQ(ReadFile(folder.File("vant.d")), "");
}

// An edited card goes back over its own record; the count, the list and every other
// byte stay as they were, and the next card is a new one again.
TEST(CardSaving, EditRewritesOnlyItsRecord) {
  TempFolder folder;
  std::string cards = CardFileBytes(Numbered(5));
  WriteFile(folder.File("vant.m"), cards);
  CardState state;
  OpenStorage(state, folder.path());
  Delete(state, 2);
  cards.replace(768, 48, kDeletedLine);
  const std::string freeSlotFile = ReadFile(folder.File("vant.d"));

  state.currentRecord = 4;
  state.cardFile.Read(4, state.currentCard);
  state.editMode = EditMode::FoundCard;
  state.currentCard.SetLine(16, "changed on the back");
  SaveCard(state);
  cards.replace(
      3 * 768, 768,
      Record({"card 4", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "changed on the back"}));
  EXPECT_EQ(ReadFile(folder.File("vant.m")), cards);
  EXPECT_EQ(ReadFile(folder.File("vant.d")), freeSlotFile);
  EXPECT_EQ(state.cardCount, 5);
  EXPECT_EQ(state.freeSlots.entries(), (std::vector<int64_t>{2}));
  EXPECT_EQ(state.editMode, EditMode::NewCard);

  state.currentCard = MakeCard({"a new card"});
  SaveCard(state);
  cards.replace(768, 768, Record({"a new card"}));
  EXPECT_EQ(ReadFile(folder.File("vant.m")), cards);
  EXPECT_EQ(ReadFile(folder.File("vant.d")), "");
}

}  // namespace
}  // namespace norvella::testing
