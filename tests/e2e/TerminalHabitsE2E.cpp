// The program in the terminal a user already has: a window of 80 x 24 and the resize to
// 25 rows and back, Ctrl+S for terminals that take F1, Ctrl+Z and the shell's fg,
// NO_COLOR, and a terminal that cannot draw a screen at all.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/Cards.h"

namespace norvella::e2e {
namespace {

TEST(TerminalHabitsE2E, EntersFindsAndPrintsIn80x24) {
  TmuxSession tmux("tmux-256color", 80, 24);
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  {
    const auto rows = tmux.Rows();
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[0].substr(0, 18), "Olmark Data Crafts");
    EXPECT_NE(rows[22].find("***0"), std::string::npos) << tmux.Screen();    // the counter on row 23
    EXPECT_EQ(rows[23].substr(0, 33), "E)nter   S)earch   P)rint   Q)uit");  // the bar on the last row
  }
  ASSERT_TRUE(EnterCard(tmux, "smith", 1)) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "jones", 2)) << tmux.Screen();

  tmux.Text("s");
  ASSERT_TRUE(tmux.WaitFor("Search For:")) << tmux.Screen();
  // The cursor stands in the search field on the last row.
  EXPECT_EQ(tmux.Tmux("display-message -p -t e2e '#{cursor_y}'"), "23\n");
  tmux.Text("jon");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("K)eep   C)ontinue   A)bort")) << tmux.Screen();
  EXPECT_NE(tmux.Rows()[8].find("│ Jones"), std::string::npos) << tmux.Screen();
  EXPECT_EQ(tmux.Rows()[23].substr(0, 26), "K)eep   C)ontinue   A)bort");
  tmux.Text("a");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();

  // Growing to 25 rows brings the rule back; shrinking again leaves it out.
  tmux.Tmux("resize-window -t e2e -x 80 -y 25");
  ASSERT_TRUE(tmux.WaitUntil([&](const std::string&) {
    const auto rows = tmux.Rows();
    return rows.size() == 25 && rows[23].starts_with("────") && rows[24].starts_with("E)nter");
  })) << tmux.Screen();
  tmux.Tmux("resize-window -t e2e -x 80 -y 24");
  ASSERT_TRUE(tmux.WaitUntil([&](const std::string&) {
    const auto rows = tmux.Rows();
    return rows.size() == 24 && rows[22].find("***2") != std::string::npos && rows[23].starts_with("E)nter");
  })) << tmux.Screen();

  tmux.Text("p");
  ASSERT_TRUE(tmux.WaitFor("D)irectory")) << tmux.Screen();
  tmux.Text("d");
  ASSERT_TRUE(tmux.WaitFor("Which line to sort by?")) << tmux.Screen();
  tmux.Text("1");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  const std::string printed = ReadFile(tmux.File("vant.prn"));
  EXPECT_NE(printed.find("Jones"), std::string::npos);
  EXPECT_LT(printed.find("Jones"), printed.find("Smith"));
}

TEST(TerminalHabitsE2E, CtrlSSavesTheCard) {
  TmuxSession tmux;
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  tmux.Text("e");
  ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
  tmux.Text("smith");
  tmux.Keys({"Down"});
  tmux.Text("jones");  // the line under edit is saved as it stands
  tmux.Keys({"C-s"});
  ASSERT_TRUE(tmux.WaitFor("***1")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), Record({"Smith", "Jones"}));
}

// Ctrl+Z in the middle of a card: the shell's prompt and settings are back, and after
// fg the screen is whole again and what is typed lands in the same card. Ctrl+C is a key
// the program ignores, as it ignores every key it does not name.
TEST(TerminalHabitsE2E, CtrlZSuspendsAndFgGoesOnInTheCard) {
  TmuxSession tmux;
  tmux.Line(Quote(Binary()));  // alone: a list would go on to its next command at the stop
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("e");
  ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
  tmux.Text("before");
  tmux.Keys({"C-c"});
  tmux.Keys({"C-z"});
  ASSERT_TRUE(tmux.WaitUntil([](const std::string& s) { return s.find("F1-Save") == std::string::npos; }))
      << tmux.Screen();
  tmux.Line("stty -a | tr ' ;' '\\n\\n' | grep -x -e echo -e icanon | tr '\\n' ' '; echo");
  ASSERT_TRUE(tmux.WaitFor("icanon echo")) << tmux.Screen();
  tmux.Line("jobs");
  ASSERT_TRUE(tmux.WaitFor("Stopped")) << tmux.Screen();
  tmux.Line("fg");
  ASSERT_TRUE(tmux.WaitFor("F1-Save   ESC-Abort")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("Olmark Data Crafts")) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitFor("│ Before")) << tmux.Screen();
  tmux.Text(" after");
  tmux.Keys({"F1"});
  ASSERT_TRUE(tmux.WaitFor("***1")) << tmux.Screen();
  const int pid = tmux.ForegroundPid();
  tmux.Text("q");
  ASSERT_TRUE(TmuxSession::WaitUntilEnded(pid)) << tmux.Screen();
  tmux.Line("echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), Record({"Before After"}));
}

// NO_COLOR: the same screen, drawn without a single colour: the raw bytes the program
// sent into the pane carry no SGR colour parameter, and the title bar is in reverse video.
TEST(TerminalHabitsE2E, NoColorKeepsTheTerminalsOwnColours) {
  TmuxSession tmux;
  const std::string raw = tmux.File("raw.out");
  tmux.Tmux("pipe-pane -o -t e2e " + Quote("cat >> " + Quote(raw)));
  tmux.Line("NO_COLOR=1 " + Quote(Binary()) + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "smith", 1)) << tmux.Screen();
  const std::string styled = tmux.Tmux("capture-pane -e -p -t e2e");
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  tmux.Tmux("pipe-pane -t e2e");

  const std::string bytes = ReadFile(raw);
  ASSERT_NE(bytes.find("Olmark Data Crafts"), std::string::npos);
  int sequences = 0;
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    const size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    ++sequences;
    const std::string parameters = bytes.substr(at + 2, end - at - 2);
    std::istringstream split(parameters);
    for (std::string p; std::getline(split, p, ';');) {
      const int n = p.empty() ? 0 : std::stoi(p);
      EXPECT_FALSE((n >= 30 && n <= 49) || (n >= 90 && n <= 107)) << "SGR " << parameters;
    }
  }
  EXPECT_GT(sequences, 0);
  // The title bar starts in reverse video; the frame's shading outside the card does not.
  const size_t title = styled.find("Olmark Data Crafts");
  ASSERT_NE(title, std::string::npos) << styled;
  const std::string before = styled.substr(0, title);
  EXPECT_NE(before.find("\x1b[7m"), std::string::npos) << before;
  EXPECT_EQ(before.find("\x1b[3"), std::string::npos) << before;
}

TEST(TerminalHabitsE2E, ATerminalThatCannotPlaceTheCursorGetsAMessage) {
  TmuxSession tmux;
  tmux.Line("TERM=dumb " + Quote(Binary()) + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("EXIT=1")) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitFor("norvella: this terminal (TERM=dumb) cannot place the cursor")) << tmux.Screen();
  tmux.Line("stty -a | tr ' ;' '\\n\\n' | grep -x -e echo -e icanon | tr '\\n' ' '; echo");
  EXPECT_TRUE(tmux.WaitFor("icanon echo")) << tmux.Screen();  // the terminal was never taken
}

}  // namespace
}  // namespace norvella::e2e
