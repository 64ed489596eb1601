// `norvella print` from a shell: the cards it picks and their order read back from the
// PDF with pdftotext, the directory's bytes beside the menu's run of the same cards, a
// job on a private print server, and the exit statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "e2e/Cards.h"
#include "e2e/Commands.h"
#include "printers/pdf/PdfTestSupport.h"
#include "support/PrivateCups.h"

namespace norvella::e2e {
namespace {

using testing::PrivateCups;

// Three live cards hold "Christmas" in that case, one more in lower case; a deleted card
// holds it too. "Ångström" runs to a seventh line.
std::string ChristmasCards() {
  return Record({"Mike Bryce", "Christmas card"}) + Record({"Alpha Shore"}) +
         Record({"Deleted", "Christmas"}) + Record({"Carol Christmas"}) +
         Record({"\x8fngstr\x94m", "Christmas", "", "", "", "", "Seventh line"}) +
         Record({"bob", "", "christmas list"});
}

// Each label of an Avery 5160 sheet (3 x 10 labels of 189 x 72 pt from (11.25, 36), 200.25
// pt across) with text, in the order cards fill it, as its lines joined by " / ".
std::vector<std::string> LabelTexts(const std::string& pdf) {
  std::map<int, std::map<double, std::string>> labels;  // slot, a line's top, its text
  for (const testing::Word& w : testing::WordsOf(pdf, 1)) {
    const int column = static_cast<int>(((w.xMin + w.xMax) / 2 - 11.25) / 200.25);
    const int row = static_cast<int>(((w.yMin + w.yMax) / 2 - 36) / 72);
    std::string& line = labels[row * 3 + column][std::round(w.yMin * 10) / 10];
    line += (line.empty() ? "" : " ") + w.text;
  }
  std::vector<std::string> texts;
  for (const auto& [slot, lines] : labels) {
    std::string text;
    for (const auto& [top, line] : lines) text += (text.empty() ? "" : " / ") + line;
    texts.push_back(text);
  }
  return texts;
}

TEST(PrintCommandE2E, LabelsForTheCardsFindListsInSortOrder) {
  struct Case {
    std::string options;
    std::vector<std::string> labels;  // each label's lines, as LabelTexts gives them
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"--match Christmas --sort 1",
       {"Carol Christmas", "Mike Bryce / Christmas card", "Ångström / Christmas"},
       0,
       "norvella: print: 3½ x 1 labels for 3 cards went to "},
      {"--match Christmas",
       {"Mike Bryce / Christmas card", "Carol Christmas", "Ångström / Christmas"},
       0,
       "norvella: print: 1 card had lines that the label leaves out: Ångström\n"},
      {"--match Christmas -i --sort 1",
       {"Carol Christmas", "Mike Bryce / Christmas card", "bob / christmas list", "Ångström / Christmas"},
       0,
       "norvella: print: 3½ x 1 labels for 4 cards went to "},
      {"--match Easter", {}, 1, "norvella: print: no card holds \"Easter\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Folder folder;
    WriteFile(folder.File("vant.m"), ChristmasCards());
    const Outcome run =
        RunIn(folder.path(), "$NORVELLA print labels " + c.options + " --labels 'Avery 5160' --output x.pdf");
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    if (c.status != 0) {
      EXPECT_FALSE(std::filesystem::exists(folder.File("x.pdf")));
      continue;
    }
    EXPECT_EQ(LabelTexts(folder.File("x.pdf")), c.labels);
  }
}

// The directory line 2 carries the date; the runs compared may straddle midnight.
std::string DateAside(std::string bytes) {
  const std::string heading = "DIRECTORY\r\n";
  const size_t at = bytes.find(heading);
  if (at != std::string::npos) bytes.replace(at + heading.size(), 10, "mm-dd-yyyy");
  return bytes;
}

// Each report, sorted by a line most cards leave blank (so the sort's random pivots decide
// their order), to standard output gives the bytes the menu's run sends to vant.prn in a
// program just started.
TEST(PrintCommandE2E, TheSameBytesAsTheMenusRun) {
  std::string cards;
  for (int k = 0; k < 12; ++k) cards += Record({"Card " + std::to_string(k), k % 4 == 0 ? "Zed" : ""});
  cards += Record({"Deleted"});
  const std::pair<const char*, const char*> reports[] = {
      {"d", "directory"}, {"1", "labels"}, {"2", "labels-large"}};
  for (const auto& [key, report] : reports) {
    SCOPED_TRACE(report);
    TmuxSession tmux;
    WriteFile(tmux.File("vant.m"), cards);
    ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
    tmux.Text(std::string("p") + key + "2");
    ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
    tmux.Text("q");
    ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
    const Outcome run =
        RunIn(tmux.File(""), "$NORVELLA print " + std::string(report) + " --sort 2 --output -");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string menu = ReadFile(tmux.File("vant.prn"));
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(DateAside(run.out), DateAside(menu));
  }
}

// A label run to a queue of a private print server: a PDF job asking for the roll, or
// for the sheet's paper.
TEST(PrintCommandE2E, AJobOnAPrintQueue) {
  struct Case {
    const char* options;
    const char* media;
  };
  const Case cases[] = {
      {"labels", "Custom.252x72"},
      {"labels-large", "Custom.252x108"},
      {"labels --labels 'Avery 5160'", "na_letter_8.5x11in"},
  };
  PrivateCups cups({"desk"});
  Folder folder;
  WriteFile(folder.File("vant.m"), ChristmasCards());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const size_t before = cups.Jobs("desk").size();
    const Outcome run = RunIn(folder.path(), "CUPS_SERVER=" + Quote(cups.Socket()) +
                                                 " CUPS_SERVERROOT=" + Quote(cups.Folder()) +
                                                 " $NORVELLA print " + c.options + " --output cups:desk");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("went to the print queue desk"), std::string::npos) << run.err;
    const std::vector<PrivateCups::Job> jobs = cups.Jobs("desk");
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(jobs.back().name, "NORVELLA labels");
    EXPECT_EQ(jobs.back().media, c.media);
    EXPECT_EQ(jobs.back().format, "application/pdf");
  }
}

// A run that takes its time shows the cards printed so far and a bar on a terminal,
// wiped when the run ends; standard error that is no terminal gets the summary alone.
// The printer command holds the run twice: the first hold lets the line fall due, the
// second keeps it on the screen.
TEST(PrintCommandE2E, AProgressLineOnATerminalOnly) {
  std::string cards;
  for (int k = 0; k < 3000; ++k) cards += Record({"Card " + std::to_string(k)});
  const std::string command =
      "$NORVELLA print directory --output '|sleep 0.5; head -c 200000 >/dev/null; sleep 2; cat >/dev/null'";

  TmuxSession tmux;
  WriteFile(tmux.File("vant.m"), cards);
  tmux.Line("NORVELLA=" + Quote(Binary()) + "; " + command + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor(" of 3000 cards [")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("cards ["), std::string::npos) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("norvella: print: the directory of 3000 cards went to"), std::string::npos)
      << tmux.Screen();

  Folder folder;
  WriteFile(folder.File("vant.m"), cards);
  const Outcome run = RunIn(folder.path(), command);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.err,
      "norvella: print: the directory of 3000 cards went to |sleep 0.5; head -c 200000 >/dev/null; sleep 2; "
      "cat >/dev/null\n");
}

TEST(PrintCommandE2E, ExitStatuses) {
  struct Case {
    const char* cards;  // "christmas", "none" (an empty card file), "absent" (no card file)
    const char* command;
    int status;
    const char* message;  // on standard error
  };
  const Case cases[] = {
      {"christmas", "print directory --output printed.prn", 0,
       "norvella: print: the directory of 5 cards went to "},
      {"christmas", "print labels --match Easter", 1, "norvella: print: no card holds \"Easter\""},
      {"none", "print directory", 1, "norvella: print: there are no cards to print"},
      {"absent", "print directory", 2, "norvella: "},
      {"christmas", "print", 2, "norvella: print needs an argument"},
      {"christmas", "print leaflets", 2, "norvella: print: \"leaflets\" is no report"},
      {"christmas", "print labels --sort 9", 2, "norvella: print: --sort 9: the sort line is 0"},
      {"christmas", "print directory --labels 'Avery 5160'", 2,
       "norvella: print: --labels and --start are for"},
      {"christmas", "print labels --labels 'Avery 99999' --output x.pdf", 2,
       "/x.pdf: NORVELLA_LABELS=\"Avery 99999\" is not a label template"},
      {"christmas", "print labels --labels 'Avery 5160' --output - ", 2,
       "norvella: print: --labels and --start are for a .pdf or cups: output; standard output gets"},
      {"christmas", "print labels --start 3 --output x.pdf", 2,
       "norvella: print: --start is a label of a sheet"},
      {"christmas", "print labels --output missing/folder/x.prn", 2,
       "/missing/folder/x.prn: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Folder folder;
    if (std::string(c.cards) != "absent")
      WriteFile(folder.File("vant.m"), std::string(c.cards) == "none" ? "" : ChristmasCards());
    const Outcome run = RunIn(folder.path(), "$NORVELLA " + std::string(c.command));
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace norvella::e2e
