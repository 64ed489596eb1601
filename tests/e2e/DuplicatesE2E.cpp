// Duplicates in the real program: the review's bar row telling how many other cards look
// like the one found, and the two commands, `duplicates` (its blocks and grep's exit
// statuses) and `merge` (its refusals, an overflow refused and forced, the card merged
// away in the trash whole).
#include <gtest/gtest.h>

#include "e2e/Cards.h"
#include "e2e/Commands.h"

namespace norvella::e2e {
namespace {

const std::string kBlank(48, ' ');

// Anna three times under other spellings and addresses; Carl once.
std::string FourCards() {
  return Record({"Anna Berg", "", "", "", "", "", "", "", "anna@example.org"}) + Record({"Berg, Anna"}) +
         Record({"Annie", "", "", "", "", "", "", "", "ANNA@example.org"}) + Record({"Carl Stone"});
}

TEST(DuplicatesE2E, TheReviewSaysHowManyMoreCardsLookLikeTheOneFound) {
  TmuxSession tmux;
  WriteFile(tmux.File("vant.m"), FourCards());
  WriteFile(tmux.File("vant.d"), "");
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  struct Case {
    const char* search;
    int continues;     // C pressed this often before the card in question
    const char* told;  // "" for a card alike to no other
  };
  const Case cases[] = {
      {"Berg", 0, "K)eep   C)ontinue   A)bort 2 more cards look like this one: norvella duplicates"},
      {"Berg", 1, "K)eep   C)ontinue   A)bort 1 more card looks like this one: norvella duplicates"},
      {"Carl", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search + std::string(" after ") + std::to_string(c.continues));
    tmux.Text("s");
    ASSERT_TRUE(tmux.WaitFor("Search For:")) << tmux.Screen();
    tmux.Text(c.search);
    tmux.Keys({"Enter"});
    for (int k = 0; k <= c.continues; ++k) {
      ASSERT_TRUE(tmux.WaitFor("K)eep   C)ontinue   A)bort")) << tmux.Screen();
      if (k < c.continues) {
        tmux.Text("c");
        ASSERT_TRUE(tmux.WaitFor("Berg, Anna")) << tmux.Screen();
      }
    }
    const std::string row = tmux.Rows()[24];
    if (*c.told != '\0') {
      EXPECT_EQ(row.substr(0, std::string(c.told).size()), c.told) << tmux.Screen();
    } else {
      EXPECT_EQ(row.find("look"), std::string::npos) << tmux.Screen();
      EXPECT_NE(row.find("v1.0"), std::string::npos) << tmux.Screen();
    }
    tmux.Text("a");
    ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  }
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
}

// Beside the running program `duplicates` reads the cards as they are, and `merge` changes
// them, since the program takes the card lock only for its own changes; the program's
// next search finds the merged card gone.
TEST(DuplicatesE2E, BesideARunningProgramDuplicatesReadsAndMergeMerges) {
  TmuxSession tmux;
  WriteFile(tmux.File("vant.m"), FourCards());
  WriteFile(tmux.File("vant.d"), "");
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("***4")) << tmux.Screen();
  const Outcome listed = RunIn(tmux.folder(), "$NORVELLA duplicates");
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("1 2\tsame name\n"), std::string::npos) << listed.out;
  const Outcome merged = RunIn(tmux.folder(), "$NORVELLA merge 1 2");
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(
      merged.err,
      "norvella: merge: record 2 merged into record 1 (0 lines moved); record 2 is entry 1 of the trash, "
      "\"norvella restore 1\" brings it back\n");
  const std::string after = ReadFile(tmux.File("vant.m"));
  ASSERT_EQ(after.size(), FourCards().size());
  EXPECT_EQ(after.substr(0, 768), FourCards().substr(0, 768));
  EXPECT_EQ(after.substr(768, 7), "Deleted");
  EXPECT_EQ(ReadFile(tmux.File("vant.d")), " 2 \r\n");
  // The program's search reads the file as it is now: the merged card is gone.
  tmux.Text("s");
  ASSERT_TRUE(tmux.WaitFor("Search For:")) << tmux.Screen();
  tmux.Text("Berg, Anna");
  tmux.Keys({"Enter"});
  EXPECT_TRUE(tmux.WaitFor("Not found")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
}

TEST(DuplicatesE2E, DuplicatesListsBlocksWithGrepsExitStatuses) {
  Folder folder;
  WriteFile(folder.File("vant.m"), FourCards());
  WriteFile(folder.File("vant.d"), "");
  const Outcome found = RunIn(folder.path(), "$NORVELLA duplicates");
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out,
            "1\tAnna Berg\n2\tBerg, Anna\n3\tAnnie\n"
            "1 2\tsame name\n1 3\tsame e-mail anna@example.org\n\n");
  EXPECT_EQ(found.err, "");

  WriteFile(folder.File("vant.m"), Record({"Anna Berg"}) + Record({"Anne Berg"}));
  const Outcome none = RunIn(folder.path(), "$NORVELLA duplicates");
  EXPECT_EQ(none.status, 1) << none.err;
  EXPECT_EQ(none.out, "");

  Folder empty;
  const Outcome failed = RunIn(empty.path(), "$NORVELLA duplicates");
  EXPECT_EQ(failed.status, 2);
  EXPECT_NE(failed.err.find("vant.m"), std::string::npos) << failed.err;
}

TEST(DuplicatesE2E, MergeRefusesWhatItCannotMergeAndChangesNothing) {
  Folder folder;
  const std::string cards = FourCards() + Record({"Deleted"});
  WriteFile(folder.File("vant.m"), cards);
  WriteFile(folder.File("vant.d"), " 5 \r\n");
  struct Case {
    const char* words;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"merge 2 2", 1, "norvella: merge: A and B are both record 2; a card is not merged into itself\n"},
      {"merge 1 5", 1, "norvella: merge: record 5 is free (its card was deleted); nothing was merged\n"},
      {"merge 9 1", 1,
       "norvella: merge: there is no record 9; the card file has 5 records; nothing was merged\n"},
      {"merge 1 x", 2,
       "norvella: merge: A and B are record numbers as \"norvella duplicates\" prints them, not \"x\"\n"},
      {"merge 1", 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    const Outcome outcome = RunIn(folder.path(), std::string("$NORVELLA ") + c.words);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    if (c.said != nullptr) {
      EXPECT_EQ(outcome.err, c.said);
    }
    EXPECT_EQ(ReadFile(folder.File("vant.m")), cards);
    EXPECT_FALSE(std::filesystem::exists(folder.File("vant.t")));
  }
}

TEST(DuplicatesE2E, AnOverflowIsRefusedAndForcedTheOtherCardStaysWholeInTheTrash) {
  Folder folder;
  const std::string a =
      Record({"Anna Berg", "Street 1", "Town", "", "", "", "", "", "b1", "b2", "b3", "b4", "b5", "b6", "b7"});
  const std::string b = Record({"Berg, Anna", "", "", "", "", "", "", "", "note one", "note two"});
  WriteFile(folder.File("vant.m"), a + b);
  WriteFile(folder.File("vant.d"), "");
  const Outcome refused = RunIn(folder.path(), "$NORVELLA merge 1 2");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(
      refused.err,
      "norvella: merge: record 1 has no blank line left for 1 line of record 2: \"note two\"; nothing was "
      "merged (--force merges without it, record 2 whole in the trash)\n");
  EXPECT_EQ(ReadFile(folder.File("vant.m")), a + b);

  const Outcome forced = RunIn(folder.path(), "$NORVELLA merge --force 1 2");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.err.find("left in the trash only: \"note two\""), std::string::npos) << forced.err;
  const std::string merged = ReadFile(folder.File("vant.m"));
  EXPECT_EQ(merged.substr(15 * 48, 48), Record({"note one"}).substr(0, 48));
  EXPECT_EQ(merged.substr(768, 48), Record({"Deleted"}).substr(0, 48));
  const Outcome shown = RunIn(folder.path(), "$NORVELLA trash --show 1");
  EXPECT_EQ(shown.status, 0) << shown.err;
  for (const char* line : {"Berg, Anna", "note one", "note two"})
    EXPECT_NE(shown.out.find(line), std::string::npos) << shown.out;
  const Outcome restored = RunIn(folder.path(), "$NORVELLA restore 1");
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(ReadFile(folder.File("vant.m")).substr(768), b);
  EXPECT_EQ(RunIn(folder.path(), "$NORVELLA duplicates").status, 0);
}

}  // namespace
}  // namespace norvella::e2e
