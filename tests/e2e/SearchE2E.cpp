// Searching in the real program: find a card, keep it, delete it.
#include <gtest/gtest.h>

#include "e2e/Cards.h"

namespace norvella::e2e {
namespace {

TEST(SearchE2E, FindKeepAndDeleteACard) {
  TmuxSession tmux;
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "alpha one", 1)) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "beta two", 2)) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "gamma three", 3)) << tmux.Screen();

  tmux.Text("s");
  ASSERT_TRUE(tmux.WaitFor("Search For:")) << tmux.Screen();
  tmux.Text("two");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("K)eep   C)ontinue   A)bort")) << tmux.Screen();
  EXPECT_NE(tmux.Rows()[8].find("│ Beta Two"), std::string::npos) << tmux.Screen();
  tmux.Text("k");
  ASSERT_TRUE(tmux.WaitFor("E)dit   D)elete   A)bort")) << tmux.Screen();
  tmux.Text("d");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("***3"), std::string::npos);
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();

  std::string deleted = Record({"Deleted"});
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), Record({"Alpha One"}) + deleted + Record({"Gamma Three"}));
  EXPECT_EQ(ReadFile(tmux.File("vant.d")), " 2 \r\n");
}

}  // namespace
}  // namespace norvella::e2e
