// Letters the cards cannot hold, typed in the real program: each is stored and shown as
// its nearest letter at once; only a character with none sounds the tone. Greek and
// Cyrillic names are stored in Latin letters as import spells them, and accented word
// starts get the code page's capitals.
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

TEST(TypingE2E, GreekCyrillicAndAccentedNames) {
  TmuxSession tmux;
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  tmux.Text("e");
  ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
  tmux.Bytes("Γιώργος Παπαδόπουλος");
  ASSERT_TRUE(tmux.WaitFor("│ Giorgos Papadopoulos ")) << tmux.Screen();
  tmux.Keys({"Down"});
  tmux.Bytes("ольга иванова");  // typed small: the word capitals as for Latin letters
  ASSERT_TRUE(tmux.WaitFor("│ Olga Ivanova ")) << tmux.Screen();
  tmux.Keys({"Down"});
  tmux.Bytes("ñuñez émilie");
  ASSERT_TRUE(tmux.WaitFor("│ Ñuñez Émilie ")) << tmux.Screen();
  tmux.Keys({"Down"});
  tmux.Bytes("ΘΕΟΔΩΡΟΣ Ж");  // a word in capitals takes back the small h of "Th"
  ASSERT_TRUE(tmux.WaitFor("│ THEODOROS Zh ")) << tmux.Screen();
  tmux.Keys({"F1"});
  ASSERT_TRUE(tmux.WaitFor("***1")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  // Code page 437: \xA5 is Ñ, \xA4 ñ, \x90 É.
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), Record({"Giorgos Papadopoulos", "Olga Ivanova",
                                                   "\xA5u\xA4"
                                                   "ez \x90milie",
                                                   "THEODOROS Zh"}));
}

}  // namespace
}  // namespace norvella::e2e
