// A card half typed when the terminal goes away: the program keeps it in
// norvella-recovered.csv, and `norvella import` brings it back as a card.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "e2e/Cards.h"
#include "e2e/Commands.h"
#include "e2e/Tmux.h"

namespace norvella::e2e {
namespace {

TEST(RecoveryE2E, AHalfTypedCardComesBackThroughImport) {
  for (const bool killSession : {false, true}) {
    SCOPED_TRACE(killSession ? "tmux kill-session" : "kill -HUP");
    TmuxSession tmux;
    ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
    ASSERT_TRUE(EnterCard(tmux, "saved before", 1)) << tmux.Screen();
    tmux.Text("e");
    ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
    tmux.Text("ada lovelace");
    tmux.Keys({"Down"});
    tmux.Text("analytical eng");  // the line under edit, not left
    ASSERT_TRUE(tmux.WaitFor("│ Analytical Eng")) << tmux.Screen();

    const std::string recovered = tmux.File("norvella-recovered.csv");
    if (killSession) {
      tmux.Tmux("kill-session -t e2e");
      // The file is created before its row is written and synced: wait for the whole row.
      auto complete = [&recovered] {
        const std::string text = std::filesystem::exists(recovered) ? ReadFile(recovered) : "";
        return text.find("Analytical Eng") != std::string::npos && text.ends_with("\n");
      };
      for (int wait = 0; wait < 250 && !complete(); ++wait) {
        TmuxSession::Pause(std::chrono::milliseconds(20));
      }
    } else {
      ::kill(tmux.ForegroundPid(), SIGHUP);
      ASSERT_TRUE(tmux.WaitFor("EXIT=129", std::chrono::seconds(3))) << tmux.Screen();
      const std::string screen = tmux.Screen();
      EXPECT_NE(screen.find("the card being typed was kept in"), std::string::npos) << screen;
    }
    ASSERT_TRUE(std::filesystem::exists(recovered));
    EXPECT_EQ(ReadFile(tmux.File("vant.m")), Record({"Saved Before"}));  // the half card was not saved

    const Outcome imported = RunIn(tmux.folder(), "\"$NORVELLA\" import norvella-recovered.csv");
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(ReadFile(tmux.File("vant.m")),
              Record({"Saved Before"}) + Record({"Ada Lovelace", "Analytical Eng"}));
  }
}

}  // namespace
}  // namespace norvella::e2e
