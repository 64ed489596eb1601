// Typing a card in the real program, through the key sequences real terminals send.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/Tmux.h"

namespace norvella::e2e {
namespace {

std::string Padded(std::string line) {
  line.resize(48, ' ');
  return line;
}

std::string Record(std::vector<std::string> lines) {
  std::string record;
  for (auto& line : lines) record += Padded(line);
  record.resize(768, ' ');
  return record;
}

// How each terminal sends the editing keys.
struct KeySet {
  const char* term;
  bool raw;  // send the bytes below instead of tmux key names
  const char* home;
  const char* end;
  const char* ctrlLeft;
  const char* ctrlRight;
  const char* ins;
  const char* del;
  const char* f1;
};

class CardEntryE2E : public ::testing::TestWithParam<KeySet> {
 protected:
  void Key(TmuxSession& tmux, const char* name, const char* bytes) {
    if (GetParam().raw) {
      tmux.Bytes(bytes);
    } else {
      tmux.Keys({name});
    }
  }
};

TEST_P(CardEntryE2E, TypeMoveAndSaveACard) {
  const KeySet& k = GetParam();
  TmuxSession tmux(k.term);
  tmux.Line(Quote(Binary()) + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("E)nter")) << tmux.Screen();
  tmux.Text("e");
  ASSERT_TRUE(tmux.WaitFor("F1-Save   ESC-Abort")) << tmux.Screen();
  tmux.Text("smith jones");
  ASSERT_TRUE(tmux.WaitFor("│ Smith Jones")) << tmux.Screen();
  Key(tmux, "Home", k.home);
  Key(tmux, "C-Right", k.ctrlRight);  // onto the J
  Key(tmux, "DC", k.del);             // "Smith ones"
  tmux.Text("J");                     // overwrites the o: "Smith Jnes"
  ASSERT_TRUE(tmux.WaitFor("Smith Jnes")) << tmux.Screen();
  Key(tmux, "End", k.end);          // the last position of the field
  Key(tmux, "C-Left", k.ctrlLeft);  // back to the start of "Jnes"
  Key(tmux, "IC", k.ins);           // insert mode
  tmux.Text("Dr. ");
  ASSERT_TRUE(tmux.WaitFor("Smith Dr. Jnes")) << tmux.Screen();
  tmux.Keys({"Down"});
  tmux.Text("42 main street");
  ASSERT_TRUE(tmux.WaitFor("42 Main Street")) << tmux.Screen();
  Key(tmux, "F1", k.f1);  // saves the line being edited too
  ASSERT_TRUE(tmux.WaitFor("***1")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), Record({"Smith Dr. Jnes", "42 Main Street"}));
  EXPECT_EQ(ReadFile(tmux.File("vant.d")), "");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, CardEntryE2E,
    ::testing::Values(KeySet{"tmux-256color", false, "", "", "", "", "", "", ""},
                      KeySet{"xterm-256color", false, "", "", "", "", "", "", ""},
                      // The bytes xterm, GNOME Terminal and kitty send, whatever TERM says.
                      KeySet{"xterm-256color", true, "\x1b[H", "\x1b[F", "\x1b[1;5D", "\x1b[1;5C", "\x1b[2~",
                             "\x1b[3~", "\x1bOP"},
                      // The Linux console's and rxvt's own forms.
                      KeySet{"screen-256color", true, "\x1b[1~", "\x1b[4~", "\x1bOd", "\x1bOc", "\x1b[2~",
                             "\x1b[3~", "\x1b[[A"}),
    [](const auto& info) {
      std::string name = std::string(info.param.term) + (info.param.raw ? "_raw" : "_names");
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

// Only F1 itself saves: F1 with Shift, Ctrl or Alt, and the other function keys, as tmux
// and other terminals send them, leave the form open with the card as typed.
TEST(CardEntryKeys, OnlyF1ItselfSaves) {
  TmuxSession tmux;
  tmux.Line(Quote(Binary()) + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("E)nter")) << tmux.Screen();
  tmux.Text("e");
  ASSERT_TRUE(tmux.WaitFor("F1-Save   ESC-Abort")) << tmux.Screen();
  tmux.Text("kept");
  ASSERT_TRUE(tmux.WaitFor("│ Kept")) << tmux.Screen();
  for (const char* key : {"S-F1", "C-F1", "M-F1", "F11", "F12", "S-F12"}) tmux.Keys({key});
  tmux.Bytes("\x1b[11^\x1b[25~\x1b[1;9P");  // rxvt's Ctrl+F1, the Linux console's Shift+F1, Meta+F1
  tmux.Text("!");                           // after all of them, still typing into the line
  ASSERT_TRUE(tmux.WaitFor("│ Kept!")) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitFor("F1-Save   ESC-Abort")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), "");
  tmux.Keys({"F1"});
  ASSERT_TRUE(tmux.WaitFor("***1")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), Record({"Kept!"}));
}

// Typing one character costs the terminal only the cells that changed.
TEST(CardEntryBytes, TypingALineSendsFewBytesPerCharacter) {
  TmuxSession tmux;
  tmux.Line(Quote(Binary()));
  ASSERT_TRUE(tmux.WaitFor("E)nter")) << tmux.Screen();
  tmux.Text("e");
  ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
  const std::string log = tmux.File("output.log");
  tmux.Tmux("pipe-pane -t e2e -o " + Quote("cat > " + Quote(log)));
  const std::string line = "the quick brown fox jumps over a lazy do";  // 40 characters
  std::string expected;
  for (size_t i = 0; i < line.size(); ++i) {
    tmux.Text(std::string(1, line[i]));
    expected += (i == 0 || line[i - 1] == ' ') && line[i] >= 'a' && line[i] <= 'z'
                    ? static_cast<char>(line[i] - 32)
                    : line[i];
    ASSERT_TRUE(tmux.WaitFor("│ " + expected)) << tmux.Screen();
  }
  tmux.Tmux("pipe-pane -t e2e");
  TmuxSession::Pause(std::chrono::milliseconds(200));
  const size_t bytes = ReadFile(log).size();
  const double perCharacter = static_cast<double>(bytes) / line.size();
  std::printf("terminal output while typing %zu characters: %zu bytes, %.2f bytes per character\n",
              line.size(), bytes, perCharacter);
  EXPECT_LE(perCharacter, 16.0);
  tmux.Keys({"Escape"});
  tmux.Keys({"Home"});
  tmux.Keys({"Escape"});
  tmux.Text("q");
}

}  // namespace
}  // namespace norvella::e2e
