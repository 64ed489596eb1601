// Printing from the real program: the directory sorted by line 1 reaches vant.prn.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "e2e/Cards.h"

namespace norvella::e2e {
namespace {

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  ::localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

std::string DirectoryBlock(const std::string& line1) {
  std::string block = "\x0f";
  std::string front = line1;
  front.resize(48, ' ');
  block += front + std::string(48, ' ') + "\r\n";
  for (int row = 2; row <= 8; ++row) block += std::string(96, ' ') + "\r\n";
  return block + "\x12" + std::string(80, '-') + "\r\n";
}

TEST(PrintE2E, DirectorySortedByLineOneReachesThePrinterFile) {
  TmuxSession tmux;
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "zulu", 1)) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "alpha", 2)) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "mike", 3)) << tmux.Screen();

  tmux.Text("p");
  ASSERT_TRUE(tmux.WaitFor("D)irectory")) << tmux.Screen();
  tmux.Text("d");
  ASSERT_TRUE(tmux.WaitFor("Which line to sort by?")) << tmux.Screen();
  const std::string date = Today();
  tmux.Text("1");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();

  const std::string expected = std::string("\x1bG\x0eNORVELLA DIRECTORY\r\n") + date + "\r\n" + "\x14" +
                               std::string(80, '=') + "\r\n" + DirectoryBlock("Alpha") +
                               DirectoryBlock("Mike") + DirectoryBlock("Zulu") + "\x1bH\x0c";
  EXPECT_EQ(ReadFile(tmux.File("vant.prn")), expected);
}

// The menu's label runs send the cards' lines as they are; the cards with a line the
// label leaves out are named once the program has given the terminal back.
TEST(PrintE2E, CardsWithLinesBeyondTheLabelAreNamedAtTheEnd) {
  TmuxSession tmux;
  WriteFile(tmux.File("vant.m"), Record({"Seventh", "", "", "", "", "", "line 7"}) + Record({"Short"}) +
                                     Record({"Eighth", "", "", "", "", "", "", "line 8"}));
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  tmux.Text("p10");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("p20");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_NE(
      tmux.Screen().find("norvella: 3 cards had lines that the label leaves out: Seventh, Eighth, Eighth"),
      std::string::npos)
      << tmux.Screen();
  EXPECT_NE(ReadFile(tmux.File("vant.prn")).find("line 7"), std::string::npos)
      << "the 1\u00bd-inch label prints it";
}

TEST(PrintE2E, AFailingPrinterCommandEndsTheRunWithItsStatusAtTheMainMenu) {
  TmuxSession tmux;
  tmux.Line("NORVELLA_PRINTER='|exit 4' " + Quote(Binary()) + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "kept", 1)) << tmux.Screen();
  tmux.Text("p");
  ASSERT_TRUE(tmux.WaitFor("D)irectory")) << tmux.Screen();
  tmux.Text("d0");
  ASSERT_TRUE(tmux.WaitFor("printer command \"exit 4\": exit status 4")) << tmux.Screen();
  // A key ends the message at once; the main menu takes it.
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), Record({"Kept"}));
}

// A long run to a PDF says how far it is on the bar row while it runs, and at its end
// what it printed and where.
TEST(PrintE2E, ALongRunShowsHowFarItIsAndWhatItPrinted) {
  TmuxSession tmux;
  std::string cards;
  cards.reserve(200000 * 768);
  for (int k = 0; k < 200000; ++k)
    cards += Record({"Card " + std::to_string(k), "Street " + std::to_string(k)});
  WriteFile(tmux.File("vant.m"), cards);
  cards.clear();
  tmux.Line("NORVELLA_PRINTER=dir.pdf " + Quote(Binary()) + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("pd0");
  ASSERT_TRUE(tmux.WaitUntil(
      [](const std::string& screen) { return screen.find(" of 200,000 cards") != std::string::npos; },
      std::chrono::seconds(20)))
      << tmux.Screen();
  const std::vector<std::string> rows = tmux.Rows();
  EXPECT_TRUE(rows.back().starts_with("Printing ")) << rows.back();
  ASSERT_TRUE(
      tmux.WaitFor("Directory of 200,000 cards to " + tmux.File("dir.pdf"), std::chrono::seconds(120)))
      << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
}

// A short run says only what it printed and where: the default printer file.
TEST(PrintE2E, AShortRunNamesThePrinterFile) {
  TmuxSession tmux;
  WriteFile(tmux.File("vant.m"), Record({"One"}) + Record({"Deleted"}) + Record({"Two"}));
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  tmux.Text("pd0");
  ASSERT_TRUE(tmux.WaitFor("Directory of 2 cards to vant.prn")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
}

// While a printer command takes its time, the screen lives: the digit and " COMPILING..."
// show, then row 25 tells of the wait, the clock goes on; and a hang-up in that wait ends
// the program at once.
TEST(PrintE2E, APrinterCommandThatTakesItsTimeKeepsTheClockGoingAndAHangUpEndsTheWait) {
  for (const char* command : {"|cat > printed; sleep 30", "|sleep 30"}) {  // reading all, reading nothing
    SCOPED_TRACE(command);
    TmuxSession tmux;
    // More cards than a pipe holds in directory lines, so that "sleep 30" blocks the run.
    std::string cards;
    for (int n = 0; n < 150; ++n) cards += Record({"card " + std::to_string(n)});
    WriteFile(tmux.File("vant.m"), cards);
    tmux.Line("NORVELLA_PRINTER=" + Quote(command) + " " + Quote(Binary()) + "; echo EXIT=$?");
    ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
    tmux.Text("p");
    ASSERT_TRUE(tmux.WaitFor("D)irectory")) << tmux.Screen();
    tmux.Text("d0");
    ASSERT_TRUE(tmux.WaitFor("0 COMPILING...")) << tmux.Screen();
    // The title bar with the clock as it stands, then with the clock moved on.
    ASSERT_TRUE(tmux.WaitUntil([&](const std::string&) {
      return tmux.Rows().at(0).find(':') != std::string::npos;
    })) << tmux.Screen();
    const std::string titleBar = tmux.Rows().at(0);
    EXPECT_TRUE(tmux.WaitUntil([&](const std::string&) { return tmux.Rows().at(0) != titleBar; },
                               std::chrono::seconds(3)))
        << "the clock stood still: " << titleBar;
    EXPECT_TRUE(tmux.WaitFor("Waiting for the printer (ESC cancels)")) << tmux.Screen();

    const int pid = tmux.ForegroundPid();
    ASSERT_GT(pid, 0);
    const auto sent = std::chrono::steady_clock::now();
    ::kill(pid, SIGHUP);
    ASSERT_TRUE(tmux.WaitFor("EXIT=129", std::chrono::seconds(3))) << tmux.Screen();
    const auto took = std::chrono::steady_clock::now() - sent;
    std::printf("hang-up to the shell's prompt while waiting for \"%s\": %lld ms\n", command + 1,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_LT(took, std::chrono::seconds(1));
  }
}

// ESC in a wait the printer keeps up for ever gives the run up: the main menu comes back
// with a note, the program goes on and quits as usual, and nothing of the run is left
// running.
TEST(PrintE2E, EscGivesUpARunThePrinterKeepsWaiting) {
  for (const char* setting : {"fifo", "|sleep 30"}) {  // a FIFO nobody opens, a command that reads nothing
    SCOPED_TRACE(setting);
    TmuxSession tmux;
    std::string cards;
    for (int n = 0; n < 150; ++n) cards += Record({"card " + std::to_string(n)});
    WriteFile(tmux.File("vant.m"), cards);
    tmux.Line("mkfifo fifo; NORVELLA_PRINTER=" + Quote(setting) + " " + Quote(Binary()) + "; echo EXIT=$?");
    ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
    tmux.Text("p");
    ASSERT_TRUE(tmux.WaitFor("D)irectory")) << tmux.Screen();
    tmux.Text("d0");
    ASSERT_TRUE(tmux.WaitFor("Waiting for the printer (ESC cancels)")) << tmux.Screen();
    tmux.Keys({"Escape"});
    ASSERT_TRUE(tmux.WaitFor("Print run cancelled")) << tmux.Screen();
    EXPECT_TRUE(tmux.WaitFor("E)nter   S)earch", std::chrono::milliseconds(0))) << tmux.Screen();
    const int pid = tmux.ForegroundPid();
    ASSERT_GT(pid, 0);
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::string child;
    EXPECT_FALSE(children >> child) << "the printer command " << child << " is still running";
    tmux.Text("q");
    ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  }
}

}  // namespace
}  // namespace norvella::e2e
