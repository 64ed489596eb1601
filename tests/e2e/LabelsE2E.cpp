// Sheet labels from the real program and the installed label template catalogue: the
// `labels` listing, a label run on sheets of Avery 5160, and an unknown template that
// ends the run with the nearest names and keeps the cards.
#include <gtest/gtest.h>

#include "e2e/Cards.h"
#include "e2e/Commands.h"
#include "e2e/Tmux.h"

namespace norvella::e2e {
namespace {

TEST(LabelsE2E, TheListing) {
  Folder folder;
  const Outcome listed = RunIn(folder.path(), "\"$NORVELLA\" labels AVERY 5160");
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.substr(0, listed.out.find('\n')),
            "TEMPLATE     LABEL (mm)       (inches)       PER SHEET  PAPER          DESCRIPTION");
  EXPECT_NE(listed.out.find(
                "\nAvery 5160   66.7 x 25.4      2.625 x 1.000  30         US-Letter      Address Labels\n"),
            std::string::npos)
      << listed.out;

  const Outcome none = RunIn(folder.path(), "\"$NORVELLA\" labels avery nosuchpart");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "norvella: no label template matches \"avery nosuchpart\"\n");
}

// Three cards on one Letter sheet from label 28: two on the first sheet, one on the next.
TEST(LabelsE2E, ALabelRunOnSheets) {
  TmuxSession tmux;
  WriteFile(tmux.File("vant.m"), Record({"Ada"}) + Record({"Bruno"}) + Record({"Clara"}));
  tmux.Line("NORVELLA_LABELS='avery 5160' NORVELLA_LABEL_START=29 NORVELLA_PRINTER=labels.pdf " +
            Quote(Binary()) + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("p");
  ASSERT_TRUE(tmux.WaitFor("D)irectory")) << tmux.Screen();
  tmux.Text("10");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  const Outcome info = RunIn(tmux.folder(), "pdfinfo labels.pdf");
  EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info.out;
  const Outcome first = RunIn(tmux.folder(), "pdftotext -f 1 -l 1 labels.pdf - | tr -s '\\n '");
  EXPECT_EQ(first.out, "Ada\nBruno\n\f") << first.err;
}

TEST(LabelsE2E, AnUnknownTemplateEndsTheRunAndTheProgramGoesOn) {
  TmuxSession tmux;
  WriteFile(tmux.File("vant.m"), Record({"Kept"}));
  tmux.Line("NORVELLA_LABELS='Avery 5161x' NORVELLA_PRINTER=labels.pdf " + Quote(Binary()) +
            " 2>err; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("p");
  ASSERT_TRUE(tmux.WaitFor("D)irectory")) << tmux.Screen();
  tmux.Text("20");
  // The bar row keeps the message's beginning and end; the whole of it comes at the end.
  ASSERT_TRUE(tmux.WaitFor("(norvella labels WORD... lists them)")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("E)nter   S)earch")) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("err")),
            "norvella: " + tmux.File("labels.pdf") +
                ": NORVELLA_LABELS=\"Avery 5161x\" is not a label template; the nearest "
                "are Avery 5161, Avery 7161, Avery 5160, Avery 5162, Avery 5163 (norvella "
                "labels WORD... lists them)\n");
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), Record({"Kept"}));
  EXPECT_FALSE(std::filesystem::exists(tmux.File("labels.pdf")));
}

}  // namespace
}  // namespace norvella::e2e
