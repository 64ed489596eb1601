// Printing from the real program straight to a print queue of a private print server:
// a directory and a label run reach the queue as PDF jobs with their names and media,
// and a queue the server does not know ends the run with the server's message.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "e2e/Cards.h"
#include "printers/pdf/PdfTestSupport.h"
#include "support/PrivateCups.h"

namespace norvella::e2e {
namespace {

using testing::PrivateCups;

// The program with its printer on `queue`, a client of the private server only.
std::string CommandFor(const PrivateCups& cups, const std::string& queue) {
  return "CUPS_SERVER=" + Quote(cups.Socket()) + " CUPS_SERVERROOT=" + Quote(cups.Folder()) +
         " PAPERSIZE=letter NORVELLA_PRINTER=" + Quote("cups:" + queue) + " " + Quote(Binary()) +
         "; echo EXIT=$?";
}

TEST(CupsE2E, ADirectoryAndALabelRunReachTheQueueAsPdfJobs) {
  PrivateCups cups({"desk"});
  TmuxSession tmux;
  tmux.Line(CommandFor(cups, "desk"));
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "zulu", 1)) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "alpha", 2)) << tmux.Screen();
  tmux.Text("pd1");
  ASSERT_TRUE(tmux.WaitUntil([&](const std::string&) { return cups.Jobs("desk").size() == 1; }))
      << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("p20");
  ASSERT_TRUE(tmux.WaitUntil([&](const std::string&) { return cups.Jobs("desk").size() == 2; }))
      << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();

  const std::vector<PrivateCups::Job> jobs = cups.Jobs("desk");
  EXPECT_EQ(jobs[0].name, "NORVELLA directory");
  EXPECT_EQ(jobs[0].media, "na_letter_8.5x11in");
  EXPECT_EQ(jobs[0].format, "application/pdf");
  const std::string directory = cups.DocumentOf(jobs[0].id);
  EXPECT_EQ(testing::PageSizes(directory), std::vector<std::string>{"612 x 792"});
  const std::vector<std::string> lines = testing::SqueezedLines(directory, 1);
  ASSERT_EQ(lines.size(), 3u + 2 * 2) << "the heading; each card's line and its rule";
  EXPECT_EQ(lines[0], "NORVELLA DIRECTORY");
  EXPECT_EQ(lines[3], "Alpha");
  EXPECT_EQ(lines[5], "Zulu");

  EXPECT_EQ(jobs[1].name, "NORVELLA labels");
  EXPECT_EQ(jobs[1].media, "Custom.252x108");
  EXPECT_EQ(jobs[1].format, "application/pdf");
  const std::string labels = cups.DocumentOf(jobs[1].id);
  EXPECT_EQ(testing::PageSizes(labels), std::vector<std::string>(3, "252 x 108"))
      << "the heading and two labels";
  EXPECT_EQ(testing::SqueezedLines(labels, 1), (std::vector<std::string>{"NORVELLA", "3½ by 1½ labels"}));
  EXPECT_EQ(testing::SqueezedLines(labels, 2), std::vector<std::string>{"Zulu"});
  EXPECT_EQ(testing::SqueezedLines(labels, 3), std::vector<std::string>{"Alpha"});
}

// An unknown queue ends the run, not the program: the server's message on the bar row,
// then the main menu; the program goes on until Q.
TEST(CupsE2E, AnUnknownQueueEndsTheRunWithTheServersMessageAtTheMainMenu) {
  PrivateCups cups({"desk"});
  TmuxSession tmux;
  tmux.Line(CommandFor(cups, "nowhere"));
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "kept", 1)) << tmux.Screen();
  tmux.Text("p10");
  ASSERT_TRUE(tmux.WaitFor("CUPS queue \"nowhere\": The printer or class does not exist.")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("norvella: CUPS queue \"nowhere\": The printer or class does not exist."),
            std::string::npos)
      << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), Record({"Kept"}));
  EXPECT_TRUE(cups.Jobs("desk").empty());
}

// A run ended by SIGTERM while it renders leaves nothing of the cards in the temporary
// folder and sends no job.
TEST(CupsE2E, ARunEndedBySignalLeavesNoRunFolder) {
  PrivateCups cups({"desk"});
  TmuxSession tmux;
  std::string cards;
  for (int k = 0; k < 20000; ++k) cards += Record({"Card " + std::to_string(k)});
  WriteFile(tmux.File("vant.m"), cards);
  const std::string temp = tmux.File("temp");
  std::filesystem::create_directory(temp);
  tmux.Line("TMPDIR=" + Quote(temp) + " " + CommandFor(cups, "desk"));
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("pd0");
  const auto runFolders = [&] {
    return std::distance(std::filesystem::directory_iterator(temp), std::filesystem::directory_iterator());
  };
  ASSERT_TRUE(tmux.WaitUntil([&](const std::string&) { return runFolders() == 1; })) << tmux.Screen();
  ::kill(tmux.ForegroundPid(), SIGTERM);
  ASSERT_TRUE(tmux.WaitFor("EXIT=143")) << tmux.Screen();
  EXPECT_TRUE(cups.Jobs("desk").empty()) << "the run ended before it was sent";
  EXPECT_EQ(runFolders(), 0);
}

}  // namespace
}  // namespace norvella::e2e
