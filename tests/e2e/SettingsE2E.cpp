// The settings file, the environment and the command line in the real program: the
// capitals, the search, the sort and the card folder from the file, then overridden; a bad
// file stops the program and every subcommand with its line named.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "e2e/Cards.h"
#include "e2e/Commands.h"
#include "support/LocaleFolder.h"

namespace norvella::e2e {
namespace {

// The pane's HOME is the session's folder, so its settings file is the test's own.
void WriteSettings(TmuxSession& tmux, const std::string& text) {
  std::filesystem::create_directories(tmux.File(".config/norvella"));
  WriteFile(tmux.File(".config/norvella/config"), text);
}

TEST(SettingsE2E, FileThenEnvironmentThenCommandLine) {
  TmuxSession tmux;
  std::filesystem::create_directory(tmux.File("cards"));
  WriteSettings(tmux, "# where and how\ndir = ~/cards\n\ncapitals = off\n");
  const std::string program = Quote(Binary());

  // From the file: the card folder and letters as typed.
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "hans.mueller@web.de", 1)) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("cards/vant.m")), Record({"hans.mueller@web.de"}));
  EXPECT_FALSE(std::filesystem::exists(tmux.File("vant.m")));

  // The environment over the file: smart capitals take the H back as the @ is typed.
  tmux.Line("clear; NORVELLA_CAPITALS=smart " + program + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("***1")) << tmux.Screen();
  tmux.Text("e");
  ASSERT_TRUE(tmux.WaitFor("F1-Save")) << tmux.Screen();
  tmux.Text("hans.mueller");
  ASSERT_TRUE(tmux.WaitFor("│ Hans.mueller ")) << tmux.Screen();
  tmux.Text("@");
  ASSERT_TRUE(tmux.WaitFor("│ hans.mueller@ ")) << tmux.Screen();
  tmux.Text("web.de");
  tmux.Keys({"Down"});
  tmux.Text("van der berg");
  tmux.Keys({"Down"});
  tmux.Keys({"F1"});
  ASSERT_TRUE(tmux.WaitFor("***2")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();

  // The command line over both: -C over dir, --set over NORVELLA_CAPITALS.
  std::filesystem::create_directory(tmux.File("other"));
  tmux.Line("clear; NORVELLA_CAPITALS=off " + program + " -C other --set capitals=words; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "van der berg", 1)) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("cards/vant.m")),
            Record({"hans.mueller@web.de"}) + Record({"hans.mueller@web.de", "Van Der Berg"}));
  EXPECT_EQ(ReadFile(tmux.File("other/vant.m")), Record({"Van Der Berg"}));
}

TEST(SettingsE2E, IgnoreCaseSearchFindsLowerCaseAndAccents) {
  TmuxSession tmux;
  WriteFile(tmux.File("vant.m"), Record({"Pieter van der Berg"}) + Record({"Anna M\x81ller"}));
  WriteFile(tmux.File("vant.d"), "");
  WriteSettings(tmux, "search = ignore-case\n");
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  // Typed with words capitals, as "Van Der" and "Muller": found all the same.
  for (const char* text : {"van der", "muller"}) {
    SCOPED_TRACE(text);
    tmux.Text("s");
    ASSERT_TRUE(tmux.WaitFor("Search For:")) << tmux.Screen();
    tmux.Text(text);
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("K)eep   C)ontinue   A)bort")) << tmux.Screen();
    EXPECT_TRUE(tmux.WaitFor(text[0] == 'v' ? "│ Pieter van der Berg" : "│ Anna Müller")) << tmux.Screen();
    tmux.Text("a");
    ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  }
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
}

TEST(SettingsE2E, LocaleSortPutsAngstromWithTheAs) {
  TmuxSession tmux;
  const std::string locales = testing::LocaleFolder("de_DE.UTF-8");
  ASSERT_FALSE(locales.empty()) << "localedef could not compile de_DE.UTF-8 (Debian package locales)";
  // Code page 437: \x8F is Å, \x94 ö.
  WriteFile(tmux.File("vant.m"), Record({"Yvind"}) + Record({"\x8Fngstr\x94m"}) + Record({"Zoe"}) +
                                     Record({"Adam"}) + Record({"Berg"}));
  WriteFile(tmux.File("vant.d"), "");
  WriteSettings(tmux, "sort = locale\n");
  tmux.Line("LOCPATH=" + Quote(locales) + " LC_ALL=de_DE.UTF-8 " + Quote(Binary()) + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("p");
  ASSERT_TRUE(tmux.WaitFor("D)irectory")) << tmux.Screen();
  tmux.Text("d1");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  const std::string printed = ReadFile(tmux.File("vant.prn"));
  std::vector<size_t> at;
  for (const char* name : {"Adam", "\x8Fngstr\x94m", "Berg", "Yvind", "Zoe"})
    at.push_back(printed.find(name));
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && at.back() != std::string::npos) << printed;
}

// The settings file as people write it, read by a command: words in any case, comments
// after values and quoted values taken; a number the run could not use, and a file that
// is a FIFO, refused at once with the file named.
TEST(SettingsE2E, TheFileAsPeopleWriteIt) {
  Folder cards;
  WriteFile(cards.File("vant.m"), Record({"Pieter Berg"}));
  WriteFile(cards.File("vant.d"), "");
  Folder config;
  std::filesystem::create_directories(config.File("norvella"));
  const std::string file = config.File("norvella/config");
  const struct {
    const char* text;  // nullptr: the file is a FIFO
    int status;
    std::string err;
  } cases[] = {
      {"capitals = Off\nsearch = Ignore-Case\n", 0, ""},
      {"capitals = smart   # addresses stay small\n", 0, ""},
      {"printer = \"|lpr -P #2\"  # the second queue\n", 0, ""},
      {"label-font-size = 0x10\n", 2,
       "norvella: " + file + ":1: label-font-size: \"0x10\" is not a size in points from 6 to 72\n"},
      {nullptr, 2, "norvella: " + file + ": not a regular file (a FIFO)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "a FIFO");
    std::filesystem::remove(file);
    if (c.text) {
      WriteFile(file, c.text);
    } else {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    }
    const auto start = std::chrono::steady_clock::now();
    // A run that waits on the FIFO is ended by timeout (status 124) rather than hang the test.
    const Outcome found =
        RunIn(cards.path(), "XDG_CONFIG_HOME=" + Quote(config.path()) + " timeout 20 $NORVELLA find Berg");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(found.status, c.status) << found.err;
    EXPECT_EQ(found.err, c.err);
    if (c.status == 0) {
      EXPECT_NE(found.out.find("Pieter Berg"), std::string::npos) << found.out;
    }
  }
}

TEST(SettingsE2E, BadFileStopsEveryCommandWithItsLine) {
  TmuxSession tmux;
  WriteSettings(tmux, "capitals = off\nsearch = fuzzy\n");
  const std::string file = tmux.File(".config/norvella/config");
  tmux.Line(Quote(Binary()) + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("EXIT=2")) << tmux.Screen();
  // The whole message, which the pane wraps, is read from export's below.
  EXPECT_NE(tmux.Screen().find("/norvella/config:2: search: \"fuzzy\""), std::string::npos) << tmux.Screen();
  EXPECT_FALSE(std::filesystem::exists(tmux.File("vant.m")));  // the program did not start

  // Every subcommand reads the same file; --help names it and lists every key.
  Folder folder;
  const std::string home = "HOME=" + Quote(tmux.folder()) + " XDG_CONFIG_HOME= ";
  const Outcome exported = RunIn(folder.path(), home + "$NORVELLA export");
  EXPECT_EQ(exported.status, 2);
  EXPECT_EQ(exported.err, "norvella: " + file + ":2: search: \"fuzzy\" is not one of exact, ignore-case\n");
  WriteSettings(tmux, "");
  const Outcome help = RunIn(folder.path(), home + "$NORVELLA --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find(file), std::string::npos) << help.out;
  for (const char* key : {"dir ", "printer ", "labels ", "label-start ", "capitals = words|smart|off",
                          "search = exact|ignore-case", "sort = bytes|locale", "vdir-version = 3.0|4.0",
                          "NORVELLA_LABEL_START, default 1"})
    EXPECT_NE(help.out.find(key), std::string::npos) << key;
}

}  // namespace
}  // namespace norvella::e2e
