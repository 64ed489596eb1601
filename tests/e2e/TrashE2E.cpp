// The trash in the real program: a card deleted with D, one abandoned with ESC and one cut
// off by a hang-up while it was typed each show in `norvella trash`, and `restore` brings
// each back byte for byte.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "e2e/Cards.h"
#include "e2e/Commands.h"
#include "e2e/Tmux.h"

namespace norvella::e2e {
namespace {

// The card's own lines 1 and 2, then Down to line 9 on the BACK and its text.
void TypeCard(TmuxSession& tmux, const std::string& line1, const std::string& line2,
              const std::string& back) {
  tmux.Text(line1);
  tmux.Keys({"Down"});
  tmux.Text(line2);
  for (int k = 0; k < 7; ++k) tmux.Keys({"Down"});
  tmux.Text(back);
}

TEST(TrashE2E, DeletedAbandonedAndCutOffCardsComeBackWhole) {
  TmuxSession tmux;
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  const std::string deleted = Record({"Delete Me", "Second Line", "", "", "", "", "", "", "Back Line"});
  const std::string abandoned = Record({"Abandoned One", "Two", "", "", "", "", "", "", "On The Back"});
  const std::string cutOff = Record({"Cut Off", "While Typing", "", "", "", "", "", "", "Half Way"});

  tmux.Text("e");
  ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
  TypeCard(tmux, "delete me", "second line", "back line");
  ASSERT_TRUE(tmux.WaitFor("│ Back Line")) << tmux.Screen();
  tmux.Keys({"F1"});
  ASSERT_TRUE(tmux.WaitFor("***1")) << tmux.Screen();
  ASSERT_EQ(ReadFile(tmux.File("vant.m")), deleted);

  tmux.Text("s");
  ASSERT_TRUE(tmux.WaitFor("Search For:")) << tmux.Screen();
  tmux.Text("delete");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("K)eep   C)ontinue   A)bort")) << tmux.Screen();
  tmux.Text("k");
  ASSERT_TRUE(tmux.WaitFor("E)dit   D)elete   A)bort")) << tmux.Screen();
  tmux.Text("d");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("vant.m")),
            Record({"Deleted", "Second Line", "", "", "", "", "", "", "Back Line"}));

  tmux.Text("e");
  ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
  TypeCard(tmux, "abandoned one", "two", "on the back");
  tmux.Keys({"Down"});  // line 10, at its first position, where ESC abandons the card
  tmux.Keys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();

  tmux.Text("e");
  ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
  TypeCard(tmux, "cut off", "while typing", "half way");
  ASSERT_TRUE(tmux.WaitFor("│ Half Way")) << tmux.Screen();
  const int pid = tmux.ForegroundPid();
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGHUP);
  ASSERT_TRUE(tmux.WaitFor("EXIT=129", std::chrono::seconds(3))) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("norvella restore 3"), std::string::npos) << tmux.Screen();

  const Outcome listed = RunIn(tmux.folder(), "\"$NORVELLA\" trash");
  ASSERT_EQ(listed.status, 0) << listed.err;
  // Newest first; the time between the number and the way the card went.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"3  ", "  cut off          Cut Off\n"},
      {"2  ", "  abandoned        Abandoned One\n"},
      {"1  ", "  deleted          Delete Me\n"}};
  size_t at = 0;
  for (const auto& [number, rest] : expected) {
    ASSERT_EQ(listed.out.compare(at, number.size(), number), 0) << listed.out;
    const size_t end = listed.out.find('\n', at) + 1;
    ASSERT_EQ(listed.out.substr(end - rest.size(), rest.size()), rest) << listed.out;
    EXPECT_EQ(end - at, number.size() + 16 + rest.size()) << listed.out;  // "YYYY-MM-DD HH:MM"
    at = end;
  }
  EXPECT_EQ(at, listed.out.size()) << listed.out;

  // The deleted card goes back into its own freed record, the others after it.
  for (const char* number : {"1", "2", "3"}) {
    const Outcome restored = RunIn(tmux.folder(), std::string("\"$NORVELLA\" restore ") + number);
    EXPECT_EQ(restored.status, 0) << restored.err;
  }
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), deleted + abandoned + cutOff);
  EXPECT_EQ(ReadFile(tmux.File("vant.d")), "");
  EXPECT_EQ(RunIn(tmux.folder(), "\"$NORVELLA\" trash").out, "");
  const Outcome again = RunIn(tmux.folder(), "\"$NORVELLA\" restore 2");
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "norvella: restore: vant.t: entry 2 was restored already; nothing was restored\n");
}

// A damaged entry is named and passed over by the commands; the next delete in the
// program moves it (the trash's damaged end) to vant.t.damaged before its card goes in,
// and `trash --show` prints that card whole.
TEST(TrashE2E, ADamagedEntryIsPassedOverAndTheNextDeleteMovesItAside) {
  TmuxSession tmux;
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "one", 1)) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "two", 2)) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  std::string trash = std::string("NORVELLA TRASH 1") + std::string(1008, 'x');  // a checksum that fails
  WriteFile(tmux.File("vant.t"), trash);
  const std::string note =
      "norvella: trash: vant.t: entry 1 is damaged (its checksum does not match); passed over\n";
  struct Case {
    const char* command;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {"trash", 0, "", note},
      {"trash --show 1", 1, "",
       "norvella: trash: vant.t: entry 1 (bytes 0-1023) is damaged: its checksum does not match\n"},
      {"restore 1", 1, "",
       "norvella: restore: vant.t: entry 1 (bytes 0-1023) is damaged: its checksum does not match; nothing "
       "was restored\n"},
      {"trash --show 2", 1, "", "norvella: trash: vant.t: no entry 2; the trash holds 1 entry\n"},
      {"trash --show x", 2, "",
       "norvella: trash: --show wants the number \"norvella trash\" shows, not \"x\"\n"},
      {"trash --show 1 --empty", 2, "", "norvella: trash: --show does not go with --empty\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Outcome outcome = RunIn(tmux.folder(), std::string("\"$NORVELLA\" ") + c.command);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
  EXPECT_EQ(ReadFile(tmux.File("vant.t")), trash);

  tmux.Line("clear");
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  tmux.Text("s");
  ASSERT_TRUE(tmux.WaitFor("Search For:")) << tmux.Screen();
  tmux.Text("two");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("K)eep   C)ontinue   A)bort")) << tmux.Screen();
  tmux.Text("k");
  ASSERT_TRUE(tmux.WaitFor("E)dit   D)elete   A)bort")) << tmux.Screen();
  tmux.Text("d");
  ASSERT_TRUE(tmux.WaitFor("Deleted; norvella restore 1 brings it back")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("Damaged end of the trash moved to vant.t.damaged")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  // The damaged entry went aside whole; the card took its place as entry 1.
  EXPECT_EQ(ReadFile(tmux.File("vant.t.damaged")), trash);
  EXPECT_EQ(ReadFile(tmux.File("vant.t")).size(), 1024u);
  EXPECT_EQ(ReadFile(tmux.File("vant.m")).substr(768, 48), Record({"Deleted"}).substr(0, 48));
  const Outcome shown = RunIn(tmux.folder(), "\"$NORVELLA\" trash --show 1");
  EXPECT_EQ(shown.status, 0) << shown.err;
  const size_t firstLine = shown.out.find('\n');
  ASSERT_NE(firstLine, std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.substr(0, firstLine).find("Entry 1 of the trash, deleted "), 0u) << shown.out;
  EXPECT_NE(shown.out.find(", from record 2"), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.substr(firstLine + 1, 4), "Two\n") << shown.out;
  EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'), 9);
  const Outcome emptied = RunIn(tmux.folder(), "\"$NORVELLA\" trash --empty");
  EXPECT_EQ(emptied.status, 0) << emptied.err;
  EXPECT_EQ(ReadFile(tmux.File("vant.t")), "");
  EXPECT_EQ(ReadFile(tmux.File("vant.t.damaged")), trash);
}

}  // namespace
}  // namespace norvella::e2e
