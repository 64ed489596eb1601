// The real program open in tmux all day while the commands that change the cards run
// beside it: it holds the card file's lock only while it saves or deletes, so print,
// restore, trash --empty and import go through at once, and its counter and its next
// save follow what they did. A new card folder is told on the bar.
#include <gtest/gtest.h>

#include "e2e/Cards.h"
#include "e2e/Commands.h"
#include "e2e/Tmux.h"

namespace norvella::e2e {
namespace {

TEST(BesideTheProgramE2E, PrintRestoreTrashAndImportRunBesideIt) {
  TmuxSession tmux;
  tmux.Line("clear; " + Quote(Binary()) + "; echo EXIT=$?");
  // A fresh folder: the bar tells where the new card files are, for a moment.
  // The shell's home is the test's folder, which the bar shows as "~".
  ASSERT_TRUE(tmux.WaitFor("New card files in ~\n")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch", std::chrono::seconds(5))) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "one", 1)) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "two", 2)) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "three", 3)) << tmux.Screen();
  tmux.Text("s");
  ASSERT_TRUE(tmux.WaitFor("Search For:")) << tmux.Screen();
  tmux.Text("Two");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("K)eep   C)ontinue   A)bort")) << tmux.Screen();
  tmux.Text("k");
  ASSERT_TRUE(tmux.WaitFor("E)dit   D)elete   A)bort")) << tmux.Screen();
  tmux.Text("d");
  ASSERT_TRUE(tmux.WaitFor("Deleted; norvella restore 1 brings it back")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();

  const Outcome printed = RunIn(tmux.folder(), "\"$NORVELLA\" print directory --output -");
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find("Three"), std::string::npos) << printed.out;

  const Outcome restored = RunIn(tmux.folder(), "\"$NORVELLA\" restore 1");
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), Record({"One"}) + Record({"Two"}) + Record({"Three"}));

  const Outcome emptied = RunIn(tmux.folder(), "\"$NORVELLA\" trash --empty");
  EXPECT_EQ(emptied.status, 0) << emptied.err;
  EXPECT_EQ(RunIn(tmux.folder(), "\"$NORVELLA\" trash").out, "");

  WriteFile(tmux.File("new.csv"), "front1\r\nFour\r\n");
  const Outcome imported = RunIn(tmux.folder(), "\"$NORVELLA\" import new.csv");
  EXPECT_EQ(imported.status, 0) << imported.err;
  // The menu's counter follows the file while it waits.
  EXPECT_TRUE(tmux.WaitFor("***4")) << tmux.Screen();

  // The program's next card goes after the imported one; the restored card is found.
  ASSERT_TRUE(EnterCard(tmux, "five", 5)) << tmux.Screen();
  tmux.Text("s");
  ASSERT_TRUE(tmux.WaitFor("Search For:")) << tmux.Screen();
  tmux.Text("Two");
  tmux.Keys({"Enter"});
  EXPECT_TRUE(tmux.WaitFor("K)eep   C)ontinue   A)bort")) << tmux.Screen();
  tmux.Text("a");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("vant.m")),
            Record({"One"}) + Record({"Two"}) + Record({"Three"}) + Record({"Four"}) + Record({"Five"}));
  EXPECT_EQ(ReadFile(tmux.File("vant.d")), "");
}

// Two copies open in one folder at once: each saves its own card, neither over the other's.
TEST(BesideTheProgramE2E, TwoCopiesInOneFolder) {
  TmuxSession first;
  TmuxSession second;
  ASSERT_TRUE(StartProgram(first)) << first.Screen();
  second.Line("cd " + Quote(first.folder()));
  ASSERT_TRUE(StartProgram(second)) << second.Screen();
  first.Text("e");
  ASSERT_TRUE(first.WaitFor("F1-Save")) << first.Screen();
  first.Text("alpha");
  ASSERT_TRUE(EnterCard(second, "beta", 1)) << second.Screen();
  first.Keys({"F1"});
  ASSERT_TRUE(first.WaitFor("***2")) << first.Screen();
  for (TmuxSession* tmux : {&first, &second}) {
    tmux->Text("q");
    ASSERT_TRUE(tmux->WaitFor("EXIT=0")) << tmux->Screen();
  }
  EXPECT_EQ(ReadFile(first.File("vant.m")), Record({"Beta"}) + Record({"Alpha"}));
}

}  // namespace
}  // namespace norvella::e2e
