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
  struct Case {
    const char* what;
    bool killSession;
    bool bash;  // bash passes the hang-up on to the program before it ends, which gives it a second one
  };
  for (const Case& c : {Case{"kill -HUP", false, false}, Case{"tmux kill-session", true, false},
                        Case{"tmux kill-session under bash", true, true}}) {
    SCOPED_TRACE(c.what);
    const bool killSession = c.killSession;
    TmuxSession tmux;
    if (c.bash) {
      tmux.Line("exec bash --norc --noprofile -i");
      tmux.Line("PS1='bash$ '");
      ASSERT_TRUE(tmux.WaitFor("bash$")) << tmux.Screen();
    }
    ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
    ASSERT_TRUE(EnterCard(tmux, "saved before", 1)) << tmux.Screen();
    tmux.Text("e");
    ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
    tmux.Text("ada lovelace");
    tmux.Keys({"Down"});
    tmux.Text("analytical eng");  // the line under edit, not left
    ASSERT_TRUE(tmux.WaitFor("│ Analytical Eng")) << tmux.Screen();

    const std::string recovered = tmux.File("norvella-recovered.csv");
    const int pid = tmux.ForegroundPid();
    ASSERT_GT(pid, 0);
    if (killSession) {
      tmux.Tmux("kill-session -t e2e");
      // The card is written and synced by the time the program has ended.
      const std::string proc = "/proc/" + std::to_string(pid);
      for (int wait = 0; wait < 150 && std::filesystem::exists(proc); ++wait) {
        TmuxSession::Pause(std::chrono::milliseconds(20));
      }
      ASSERT_FALSE(std::filesystem::exists(proc)) << "the program did not end";
    } else {
      ::kill(pid, SIGHUP);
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
