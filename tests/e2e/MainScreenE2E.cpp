// The real program in tmux: the main screen, the ticking clock, Q, the idle cost.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>

#include "e2e/Tmux.h"

namespace norvella::e2e {
namespace {

// What a process has used so far: CPU time in nanoseconds (from its scheduler statistics,
// finer than clock ticks) and the times it went to sleep of its own accord.
struct Activity {
  int64_t cpuNs = 0;
  int64_t sleeps = 0;
};

Activity ActivityOf(int pid) {
  Activity activity;
  const std::string folder = "/proc/" + std::to_string(pid);
  std::istringstream(ReadFile(folder + "/schedstat")) >> activity.cpuNs;
  std::istringstream status(ReadFile(folder + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) activity.sleeps = std::stoll(line.substr(24));
  }
  return activity;
}

TEST(MainScreenE2E, ShowsTheFrameTicksAndQuitsToAUsableShell) {
  TmuxSession tmux;
  tmux.Line(Quote(Binary()) + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch   P)rint   Q)uit")) << tmux.Screen();
  const auto rows = tmux.Rows();
  ASSERT_GE(rows.size(), 25u) << tmux.Screen();
  EXPECT_EQ(rows[0].substr(0, 18), "Olmark Data Crafts");
  EXPECT_NE(rows[0].find("N O R V E L L A"), std::string::npos);
  EXPECT_NE(rows[6].find("╔═╤═"), std::string::npos) << tmux.Screen();
  EXPECT_NE(rows[7].find("─═≡FRONT≡═─"), std::string::npos) << tmux.Screen();
  EXPECT_NE(rows[8].find("║1│"), std::string::npos);
  EXPECT_NE(rows[16].find("╚═╧═"), std::string::npos);
  EXPECT_NE(rows[22].find("***0"), std::string::npos) << tmux.Screen();
  EXPECT_NE(rows[24].find("v1.0"), std::string::npos);

  // The clock appears and changes within two seconds.
  ASSERT_TRUE(tmux.WaitUntil(
      [](const std::string& s) {
        return s.find(" am") != std::string::npos || s.find(" pm") != std::string::npos;
      },
      std::chrono::seconds(3)))
      << tmux.Screen();
  const std::string first = tmux.Rows()[0].substr(0);
  EXPECT_TRUE(tmux.WaitUntil([&](const std::string& s) { return s.substr(0, s.find('\n')) != first; },
                             std::chrono::milliseconds(2200)))
      << "the clock did not change:\n"
      << first;

  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), "");
  EXPECT_EQ(ReadFile(tmux.File("vant.d")), "");
  // The terminal is as it was: a line typed at the prompt echoes and runs.
  tmux.Line("stty -a | tr ' ;' '\\n\\n' | grep -x -e echo -e icanon -e icrnl | tr '\\n' ' '; echo");
  EXPECT_TRUE(tmux.WaitFor("icrnl icanon echo")) << tmux.Screen();
}

TEST(MainScreenE2E, WaitingAtTheMainMenuCostsAlmostNoCpu) {
  TmuxSession tmux;
  tmux.Line(Quote(Binary()));
  ASSERT_TRUE(tmux.WaitFor("E)nter")) << tmux.Screen();
  const int pid = tmux.ForegroundPid();
  ASSERT_GT(pid, 0);
  const Activity before = ActivityOf(pid);
  const auto start = std::chrono::steady_clock::now();
  TmuxSession::Pause(std::chrono::milliseconds(1500));
  const Activity after = ActivityOf(pid);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double percent = 100.0 * static_cast<double>(after.cpuNs - before.cpuNs) / 1e9 / seconds;
  const double wakeUps = static_cast<double>(after.sleeps - before.sleeps) / seconds;
  std::printf("idle at the main menu: %.3f%% of one core, %.1f wake-ups a second over %.1f s\n", percent,
              wakeUps, seconds);
  // The tick wakes the program once a second; a loop that looks for keys by polling would
  // wake it hundreds of times, on a fast machine or a slow one alike.
  EXPECT_LE(wakeUps, 4.0);
  EXPECT_LE(percent, 1.0);
  tmux.Text("q");
}

TEST(MainScreenE2E, ATooSmallTerminalGetsAMessageAndTheScreenComesBackWhenItGrows) {
  TmuxSession tmux("tmux-256color", 80, 23);
  tmux.Line(Quote(Binary()) + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("80 x 24 (this one is 80 x 23)")) << tmux.Screen();
  tmux.Tmux("resize-window -t e2e -x 100 -y 30");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  const auto rows = tmux.Rows();
  // Centred: 10 columns and 2 rows to the left of and above the screen.
  ASSERT_GE(rows.size(), 27u);
  EXPECT_EQ(rows[2].find("Olmark Data Crafts"), 10u) << tmux.Screen();
  tmux.Text("q");
  EXPECT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
}

TEST(MainScreenE2E, HangUpRestoresTheTerminalAndKeepsTheFiles) {
  TmuxSession tmux;
  tmux.Line(Quote(Binary()) + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("E)nter")) << tmux.Screen();
  const int pid = tmux.ForegroundPid();
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGTERM);
  ASSERT_TRUE(tmux.WaitFor("EXIT=143")) << tmux.Screen();
  tmux.Line("stty -a | tr ' ;' '\\n\\n' | grep -x -e echo -e icanon | tr '\\n' ' '; echo");
  EXPECT_TRUE(tmux.WaitFor("icanon echo")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("vant.d")), "");
}

TEST(MainScreenE2E, AStoppedRunGivesTheTerminalBackAndTakesItAgainInTheForeground) {
  TmuxSession tmux;
  tmux.Line(Quote(Binary()));
  ASSERT_TRUE(tmux.WaitFor("E)nter")) << tmux.Screen();
  const int pid = tmux.ForegroundPid();
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGTSTP);
  // The shell has its prompt and its own settings back while the program is stopped.
  ASSERT_TRUE(tmux.WaitUntil([](const std::string& s) { return s.find("E)nter") == std::string::npos; }))
      << tmux.Screen();
  tmux.Line("stty -a | tr ' ;' '\\n\\n' | grep -x -e echo -e icanon | tr '\\n' ' '; echo");
  ASSERT_TRUE(tmux.WaitFor("icanon echo")) << tmux.Screen();
  tmux.Line("fg");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("e");  // raw mode again: the key arrives at once
  ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
  tmux.Keys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(TmuxSession::WaitUntilEnded(pid)) << tmux.Screen();
  tmux.Line("echo EXIT=$?");
  EXPECT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
}

}  // namespace
}  // namespace norvella::e2e
