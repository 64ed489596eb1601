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

// A hit on the BACK shows the BACK with the text found in its own colour; Tab turns the
// card; a search that finds nothing says so on the bar row, then the main menu comes back.
TEST(SearchE2E, BackHitMarkedTabTurnsNotFound) {
  TmuxSession tmux;
  WriteFile(tmux.File("vant.m"), Record({"Pieter Berg", "", "", "", "", "", "", "", "Tel 089 123"}));
  WriteFile(tmux.File("vant.d"), "");
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  tmux.Text("s");
  ASSERT_TRUE(tmux.WaitFor("Search For:")) << tmux.Screen();
  tmux.Text("089");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("K)eep   C)ontinue   A)bort")) << tmux.Screen();
  EXPECT_NE(tmux.Rows()[7].find("BACK"), std::string::npos) << tmux.Screen();
  EXPECT_NE(tmux.Rows()[8].find("│ Tel 089 123"), std::string::npos) << tmux.Screen();
  // The pane's cells with their colours: black on cyan (SGR 30 and 46) for "089" alone.
  const std::string coloured = tmux.Tmux("capture-pane -p -e -t e2e");
  EXPECT_NE(coloured.find("46m089\x1b["), std::string::npos) << coloured;
  tmux.Keys({"Tab"});
  ASSERT_TRUE(tmux.WaitFor("│ Pieter Berg")) << tmux.Screen();
  EXPECT_NE(tmux.Rows()[7].find("FRONT"), std::string::npos) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("K)eep   C)ontinue   A)bort"), std::string::npos) << tmux.Screen();
  tmux.Text("c");
  ASSERT_TRUE(tmux.WaitFor("Not found")) << tmux.Screen();
  // A moment later, without a key, the main menu.
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch", std::chrono::seconds(5))) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Not found"), std::string::npos);
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
}

}  // namespace
}  // namespace norvella::e2e
