// The real reports, through the whole program on the headless face with a PDF port as
// its printer: P, the choice and the sort line, then the PDF the run leaves behind.
#include <gtest/gtest.h>

#include "base/Failure.h"
#include "base/Text.h"
#include "console/Console.h"
#include "printers/pdf/PdfPort.h"
#include "printers/pdf/PdfTestSupport.h"
#include "screens/MainScreen.h"
#include "screens/Program.h"
#include "support/HeadlessFace.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using namespace testing;

// The program with its printer rendering into cards.pdf (or `pdfName`) in its folder.
struct PdfProgram {
  explicit PdfProgram(const std::string& pdfName = "cards.pdf")
      : pdf(folder.File(pdfName)), printer(MakePdfPort(pdf)), console(face, *printer), program(console) {
    program.cardFileName = folder.File("vant.m");
    program.freeSlotFileName = folder.File("vant.d");
  }
  // Runs until the typed keys are used up.
  void Run(const std::string& keys) {
    face.Type(keys);
    try {
      RunProgram(program);
      ADD_FAILURE() << "the program ended by itself";
    } catch (const ScriptEnded&) {
    }
  }

  TempFolder folder;
  std::string pdf;
  HeadlessFace face;
  std::unique_ptr<PrinterPort> printer;
  Console console;
  Program program;
};

// Nine address cards in reverse order of their names, and a deleted card among them.
std::vector<std::string> AddressCards() {
  std::vector<std::string> cards;
  for (int k = 9; k >= 1; --k) {
    const std::string n = std::to_string(k);
    cards.push_back(
        CardOf({"Name " + n + " Müller", "Street " + n + "½", "Town " + n, "Phone " + n, "Line 5-" + n,
                "Line 6-" + n, "Line 7-" + n, "Line 8-" + n, "Back 9-" + n + " ╔═╗", "Back 10-" + n}));
    if (k == 5) cards.push_back(CardOf({"Deleted"}));
  }
  return cards;
}

std::string CardFile(const std::vector<std::string>& cards) {
  std::string file;
  for (const std::string& card : cards) file += card;
  return file;
}

TEST(PdfReports, Directory) {
  ScopedVariable papersize("PAPERSIZE", "a4");
  struct Case {
    const char* keys;
    int firstCard;  // the number in the name of the card listed first
  };
  for (const Case& c : {Case{"pd0", 9}, Case{"pd1", 1}}) {
    SCOPED_TRACE(c.keys);
    PdfProgram p;
    WriteFile(p.program.cardFileName, CardFile(AddressCards()));
    p.Run(c.keys);
    // The heading and seven blocks fill page 1; the other two cards go on page 2.
    EXPECT_EQ(PageSizes(p.pdf), std::vector<std::string>(2, "595 x 842"));
    const std::vector<std::string> page1 = SqueezedLines(p.pdf, 1);
    ASSERT_EQ(page1.size(), 3u + 7 * 9);
    EXPECT_EQ(page1[0], "NORVELLA DIRECTORY");
    EXPECT_EQ(page1[1], "06-14-1991");
    EXPECT_EQ(page1[2], std::string(80, '='));
    const std::string n = std::to_string(c.firstCard);
    EXPECT_EQ(page1[3], "Name " + n + " Müller Back 9-" + n + " ╔═╗");
    EXPECT_EQ(page1[4], "Street " + n + "½ Back 10-" + n);
    EXPECT_EQ(page1[10], "Line 8-" + n);
    EXPECT_EQ(page1[11], std::string(80, '-'));
    EXPECT_EQ(SqueezedLines(p.pdf, 2).size(), 2u * 9);
    for (int page = 1; page <= 2; ++page) {
      for (const std::string& line : SqueezedLines(p.pdf, page))
        EXPECT_EQ(line.find("Deleted"), std::string::npos);
    }
  }
}

TEST(PdfReports, LabelRuns) {
  struct Case {
    const char* keys;
    const char* size;
    const char* heading;
    int lines;
  };
  const Case cases[] = {{"p10", "252 x 72", "3½ by 1 labels", 6}, {"p22", "252 x 108", "3½ by 1½ labels", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PdfProgram p;
    const std::vector<std::string> cards = AddressCards();
    WriteFile(p.program.cardFileName, CardFile(cards));
    p.Run(c.keys);
    EXPECT_EQ(PageSizes(p.pdf), std::vector<std::string>(10, c.size)) << "the heading and nine labels";
    EXPECT_EQ(SqueezedLines(p.pdf, 1), (std::vector<std::string>{"NORVELLA", c.heading}));
    // File order for "p10" (card 9 first); "p22" sorts by line 2, "Street 1½" first.
    const std::string first = c.keys == std::string("p10") ? "9" : "1";
    std::vector<std::string> expected = {
        "Name " + first + " Müller", "Street " + first + "½", "Town " + first, "Phone " + first,
        "Line 5-" + first,           "Line 6-" + first};
    if (c.lines == 7) expected.push_back("Line 7-" + first);
    EXPECT_EQ(SqueezedLines(p.pdf, 2), expected);
  }
}

// A directory and then a label run in one session: the file holds the last run only.
TEST(PdfReports, EachRunReplacesThePdf) {
  PdfProgram p;
  WriteFile(p.program.cardFileName, CardFile(AddressCards()));
  p.Run("pd0p10");
  EXPECT_EQ(PageSizes(p.pdf), std::vector<std::string>(10, "252 x 72"));
  EXPECT_EQ(RunCommand("ls -A '" + p.folder.path() + "'").output, "cards.pdf\nvant.d\nvant.m\n");
}

// A PDF that cannot be written ends the run, not the program: the bar row names the
// file for five seconds, then the main menu comes back.
TEST(PdfReports, AFailingPdfEndsTheRunNamingTheFile) {
  for (const bool waited : {false, true}) {
    PdfProgram p("no-such-folder/cards.pdf");
    WriteFile(p.program.cardFileName, CardFile(AddressCards()));
    p.face.Type("pd0");
    if (waited) p.face.Advance(5000);
    p.Run("");
    const std::string bar(TrimRightSpaces(p.console.screen().RowText(25)));
    if (waited) {
      EXPECT_TRUE(bar.starts_with("E)nter   S)earch")) << bar;
      continue;
    }
    const std::string message = p.pdf + ": No such file or directory";
    EXPECT_EQ(bar, message.size() <= 80
                       ? message
                       : message.substr(0, 38) + "..." + message.substr(message.size() - 39));
    EXPECT_EQ(p.console.screen().At(25, 1).fore, Colour::Red);
  }
}

}  // namespace
}  // namespace norvella
