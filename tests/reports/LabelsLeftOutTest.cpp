// The cards a label run names for lines its labels leave out: FRONT line 7 on the
// 1-inch label, line 8 on both; a line of spaces is no loss. The printed bytes do not
// change for them.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/Console.h"
#include "reports/Labels.h"
#include "reports/PrintTestSupport.h"
#include "support/HeadlessFace.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::Record;

TEST(LabelsLeftOut, CardsWithLinesBeyondTheLabel) {
  const std::string cards = Record({"Seven", "", "", "", "", "", "line seven"}) +      // line 7
                            Record({"Eight", "", "", "", "", "", "", "line eight"}) +  // line 8
                            Record({"Deleted", "", "", "", "", "", "gone"}) +          // deleted: never named
                            Record({"  \x8fngstr\x94m  ", "", "", "", "", "", "     "}) +  // spaces only
                            Record({"", "Second Line First", "", "", "", "", "x"});        // named by line 2
  struct Case {
    const char* choice;
    std::vector<std::string> named;
  };
  const Case cases[] = {
      {"1", {"Seven", "Eight", "Second Line First"}},
      {"2", {"Eight"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    testing::TempFolder folder;
    testing::WriteFile(folder.File("vant.m"), cards);
    CardFile file;
    file.Open(folder.File("vant.m"));
    HeadlessFace face;
    CapturePort port;
    Console console(face, port);
    console.SetPrinterWidth(132);
    PrintState print;
    print.printChoice = c.choice;
    console.BeginPrintRun(PrintKind::Labels1Inch);
    EXPECT_EQ(PrintLabels(console, file, print).leftOut, c.named);
    console.EndPrintRun();
    ASSERT_EQ(port.runs.size(), 1u);
    const std::vector<std::string> live = {Record({"Seven", "", "", "", "", "", "line seven"}),
                                           Record({"Eight", "", "", "", "", "", "", "line eight"}),
                                           Record({"  \x8fngstr\x94m  ", "", "", "", "", "", "     "}),
                                           Record({"", "Second Line First", "", "", "", "", "x"})};
    EXPECT_EQ(port.runs[0].bytes, testing::Labels(c.choice[0], live));
  }
}

TEST(LabelsLeftOut, CardName) {
  const std::pair<std::string, const char*> cases[] = {
      {Record({"  \x8fngstr\x94m & Co  "}), "Ångström & Co"},
      {Record({"", "   ", "Line 3"}), "Line 3"},
      {Record({"", "", "", "", "", "", "", "", "Back only"}), "(a blank card)"},
  };
  for (const auto& [record, name] : cases) {
    Card card;
    std::copy(record.begin(), record.end(), card.bytes.begin());
    EXPECT_EQ(CardName(card), name);
  }
}

}  // namespace
}  // namespace norvella
