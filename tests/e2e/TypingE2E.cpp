// Letters the cards cannot hold, typed in the real program: each is stored and shown as
// its nearest letter at once; only a character with none sounds the tone.
#include <gtest/gtest.h>

#include "e2e/Cards.h"

namespace norvella::e2e {
namespace {

TEST(TypingE2E, NoLetterDropped) {
  TmuxSession tmux;
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  tmux.Text("e");
  ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
  // As the terminal sends them: "Łukasz Dvořák" in UTF-8 (á is in the code page).
  tmux.Bytes("\xc5\x81ukasz Dvo\xc5\x99\xc3\xa1k");
  ASSERT_TRUE(tmux.WaitFor("│ Lukasz Dvorák ")) << tmux.Screen();
  tmux.Keys({"Down"});
  tmux.Bytes("Nguy\xe1\xbb\x85n V\xc4\x83n An \xf0\x9f\x98\x80!");  // the emoji has no near letter
  ASSERT_TRUE(tmux.WaitFor("│ Nguyen Van An ! ")) << tmux.Screen();
  tmux.Keys({"F1"});
  ASSERT_TRUE(tmux.WaitFor("***1")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), Record({"Lukasz Dvor\xa0k", "Nguyen Van An !"}));
}

}  // namespace
}  // namespace norvella::e2e
