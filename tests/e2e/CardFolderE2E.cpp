// The card folder given by -C DIR or NORVELLA_DIR while the program is started in another
// folder: the cards and the default printer file land in the card folder, names the user
// typed (a CSV file, a relative NORVELLA_PRINTER) stay where the user is.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/Cards.h"

namespace norvella::e2e {
namespace {

// Prints the directory, unsorted, from the main menu.
bool PrintDirectory(TmuxSession& tmux) {
  tmux.Text("p");
  if (!tmux.WaitFor("D)irectory")) return false;
  tmux.Text("d0");
  return tmux.WaitFor("E)nter   S)earch");
}

TEST(CardFolderE2E, OptionAndEnvironmentFromAnotherFolder) {
  TmuxSession tmux;
  std::filesystem::create_directory(tmux.File("cards"));
  std::filesystem::create_directory(tmux.File("elsewhere"));
  const std::string program = Quote(Binary());
  tmux.Line("cd elsewhere");

  tmux.Line(program + " -C ../cards; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "smith", 1)) << tmux.Screen();
  ASSERT_TRUE(PrintDirectory(tmux)) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("cards/vant.m")), Record({"Smith"}));
  EXPECT_NE(ReadFile(tmux.File("cards/vant.prn")).find("Smith"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(tmux.File("elsewhere/vant.m")));

  // The environment names the same folder; a relative printer file is taken from here.
  tmux.Line("clear; NORVELLA_DIR=../cards NORVELLA_PRINTER=run.prn " + program + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("***1")) << tmux.Screen();
  ASSERT_TRUE(PrintDirectory(tmux)) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_NE(ReadFile(tmux.File("elsewhere/run.prn")).find("Smith"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(tmux.File("cards/run.prn")));

  // The subcommands: export through the environment, import of a file named from here
  // through the option, which wins over the environment.
  tmux.Line("clear; NORVELLA_DIR=../cards " + program + " export > out.csv; echo EXPORT=$?");
  ASSERT_TRUE(tmux.WaitFor("EXPORT=0")) << tmux.Screen();
  EXPECT_NE(ReadFile(tmux.File("elsewhere/out.csv")).find("\r\n1,Smith,"), std::string::npos);
  tmux.Line("NORVELLA_DIR=/nowhere " + program + " -C ../cards import out.csv; echo IMPORT=$?");
  ASSERT_TRUE(tmux.WaitFor("IMPORT=0")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("cards/vant.m")), Record({"Smith"}) + Record({"Smith"}));

  // Where there is no card file, export says where it looked and how to point elsewhere.
  tmux.Line("clear; " + program + " export; echo EXPORT=$?");
  ASSERT_TRUE(tmux.WaitFor("EXPORT=1")) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitFor("norvella: no card file (vant.m) in " + tmux.folder().substr(0, 20)))
      << tmux.Screen();
}

}  // namespace
}  // namespace norvella::e2e
