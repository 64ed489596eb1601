// Print runs sent straight to a print queue: the whole program on the headless face
// with its printer on a queue of a private print server, then what the server holds:
// each job's name, media and format as the server reports them, and its document read
// with pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/Failure.h"
#include "base/Text.h"
#include "console/Console.h"
#include "printers/cups/CupsPort.h"
#include "printers/pdf/PdfTestSupport.h"
#include "screens/MainScreen.h"
#include "screens/Program.h"
#include "support/HeadlessFace.h"
#include "support/PrivateCups.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using namespace testing;

// The program with its printer on `queue` ("" for the default queue).
// A message as the bar row shows it: one longer than the row keeps its first 38 and
// last 39 characters.
std::string OnTheBar(const std::string& message) {
  return message.size() <= 80 ? message : message.substr(0, 38) + "..." + message.substr(message.size() - 39);
}

struct CupsProgram {
  explicit CupsProgram(const std::string& queue)
      : printer(MakeCupsPort(queue)), console(face, *printer), program(console) {
    program.cardFileName = folder.File("vant.m");
    program.freeSlotFileName = folder.File("vant.d");
    WriteFile(program.cardFileName, Cards());
  }
  static std::string Cards() {
    std::string file;
    for (int k = 3; k >= 1; --k) {
      const std::string n = std::to_string(k);
      file +=
          CardOf({"Name " + n, "Street " + n + "½", "Town " + n, "", "", "", "Line 7-" + n, "", "Back " + n});
    }
    return file + CardOf({"Deleted"});
  }
  // Types the keys and runs until they are used up; the printer's failure the bar row
  // shows in red, if any (the program goes on).
  std::string Run(const std::string& keys) {
    face.Type(keys);
    try {
      RunProgram(program);
      ADD_FAILURE() << "the program ended by itself";
    } catch (const ScriptEnded&) {
    }
    if (console.screen().At(25, 1).fore != Colour::Red) return "";
    return std::string(TrimRightSpaces(console.screen().RowText(25)));
  }

  TempFolder folder;
  HeadlessFace face;
  std::unique_ptr<PrinterPort> printer;
  Console console;
  Program program;
};

// A private server with two queues, and a client that sees only it: no user or system
// client settings, no default named by the environment, run folders in a folder of
// the test's own.
class CupsPrinting : public ::testing::Test {
 protected:
  std::vector<std::string> RunFolders() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
      names.push_back(entry.path().string());
    return names;
  }

  PrivateCups cups{{"office", "labels"}};
  TempFolder temp;
  ScopedVariable server{"CUPS_SERVER", cups.Socket().c_str()};
  ScopedVariable serverRoot{"CUPS_SERVERROOT", cups.Folder().c_str()};
  ScopedVariable home{"HOME", temp.path().c_str()};
  ScopedVariable printerVariable{"PRINTER", nullptr};
  ScopedVariable lpdest{"LPDEST", nullptr};
  ScopedVariable tmpdir{"TMPDIR", temp.path().c_str()};
};

TEST_F(CupsPrinting, TheDirectoryIsAPdfJobOnTheUsersPaper) {
  struct Case {
    const char* paper;
    const char* size;
    const char* media;
  };
  const Case cases[] = {{"a4", "595 x 842", "iso_a4_210x297mm"},
                        {"letter", "612 x 792", "na_letter_8.5x11in"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    ScopedVariable papersize("PAPERSIZE", c.paper);
    CupsProgram p("office");
    ASSERT_EQ(p.Run("pd1"), "");
    const std::vector<PrivateCups::Job> jobs = cups.Jobs("office");
    ASSERT_FALSE(jobs.empty());
    const PrivateCups::Job& job = jobs.back();
    EXPECT_EQ(job.name, "NORVELLA directory");
    EXPECT_EQ(job.media, c.media);
    EXPECT_EQ(job.format, "application/pdf");
    const std::string document = cups.DocumentOf(job.id);
    EXPECT_EQ(PageSizes(document), std::vector<std::string>{c.size});
    const std::vector<std::string> lines = SqueezedLines(document, 1);
    ASSERT_EQ(lines.size(), 3u + 3 * 5) << "the heading; four lines and a rule for each card";
    EXPECT_EQ(lines[0], "NORVELLA DIRECTORY");
    EXPECT_EQ(lines[3], "Name 1 Back 1");
    EXPECT_EQ(lines[4], "Street 1½");
    EXPECT_EQ(lines[7], std::string(80, '-'));
    EXPECT_EQ(lines[13], "Name 3 Back 3");
    EXPECT_TRUE(RunFolders().empty()) << "the run's PDF is removed once submitted";
    // The bar row names the job the print system took.
    EXPECT_EQ(std::string(TrimRightSpaces(p.console.screen().RowText(25))),
              "Directory of 3 cards sent to CUPS queue \"office\" as job " + std::to_string(job.id));
  }
  EXPECT_EQ(cups.Jobs("office").size(), 2u);
}

TEST_F(CupsPrinting, LabelRunsAskForTheirRoll) {
  struct Case {
    const char* keys;
    const char* size;
    const char* media;
    size_t lines;  // card lines on a label
  };
  const Case cases[] = {{"p10", "252 x 72", "Custom.252x72", 3}, {"p20", "252 x 108", "Custom.252x108", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    CupsProgram p("labels");
    ASSERT_EQ(p.Run(c.keys), "");
    const PrivateCups::Job job = cups.Jobs("labels").back();
    EXPECT_EQ(job.name, "NORVELLA labels");
    EXPECT_EQ(job.media, c.media);
    EXPECT_EQ(job.format, "application/pdf");
    const std::string document = cups.DocumentOf(job.id);
    EXPECT_EQ(PageSizes(document), std::vector<std::string>(4, c.size)) << "the heading and three labels";
    std::vector<std::string> expected = {"Name 3", "Street 3½", "Town 3", "Line 7-3"};
    expected.resize(c.lines);
    EXPECT_EQ(SqueezedLines(document, 2), expected);
  }
  EXPECT_TRUE(cups.Jobs("office").empty());
}

// On sheets of a template from the installed catalogue the job asks for the sheet's
// paper; the heading label is left out, so three cards take one sheet.
TEST_F(CupsPrinting, LabelSheetsAskForTheSheetsPaper) {
  struct Case {
    const char* labels;
    const char* size;
    const char* media;
    const char* firstRow;  // the line that starts the first row of labels
  };
  const Case cases[] = {{"Avery 5160", "612 x 792", "na_letter_8.5x11in", "Name 3 Name 2 Name 1"},
                        {"Avery L7163", "595 x 842", "iso_a4_210x297mm", "Name 3 Name 2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels);
    ScopedVariable labels("NORVELLA_LABELS", c.labels);
    CupsProgram p("labels");
    ASSERT_EQ(p.Run("p10"), "");
    const PrivateCups::Job job = cups.Jobs("labels").back();
    EXPECT_EQ(job.name, "NORVELLA labels");
    EXPECT_EQ(job.media, c.media);
    EXPECT_EQ(job.format, "application/pdf");
    const std::string document = cups.DocumentOf(job.id);
    EXPECT_EQ(PageSizes(document), std::vector<std::string>{c.size});
    const std::vector<std::string> lines = SqueezedLines(document, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.firstRow) << "the heading label is left out";
  }
}

TEST_F(CupsPrinting, AnEmptyQueueNameMeansTheDefaultQueue) {
  cups.SetDefault("labels");
  CupsProgram p("");
  ASSERT_EQ(p.Run("pd0"), "");
  ASSERT_EQ(cups.Jobs("labels").size(), 1u);
  EXPECT_EQ(cups.Jobs("labels")[0].name, "NORVELLA directory");
  EXPECT_TRUE(cups.Jobs("office").empty());
}

// A job the print system refuses ends the run with its message; the card files stay as
// they were, no job is left anywhere and the run's PDF is gone.
TEST_F(CupsPrinting, ARefusedJobEndsTheRunWithThePrintSystemsMessage) {
  const std::string marker = temp.path() + "/touched";
  cups.Reject("labels");
  struct Case {
    std::string queue;
    std::string message;
  };
  const Case cases[] = {
      {"nowhere", "CUPS queue \"nowhere\": The printer or class does not exist."},
      {"labels", "CUPS queue \"labels\": Destination \"labels\" is not accepting jobs."},  // the job refused
      {"", "the CUPS default queue: No default destination."},
      // A name from the setting is shown, never obeyed, by the terminal.
      {"x\x1b[2Jy", "CUPS queue \"x\\x1B[2Jy\": The printer or class does not exist."},
      // The name reaches the print system as a name, never a shell.
      {"x$(touch " + marker + ")",
       "CUPS queue \"x$(touch " + marker + ")\": The printer or class does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    CupsProgram p(c.queue);
    WriteFile(p.program.freeSlotFileName, " 4 \r\n");
    EXPECT_EQ(p.Run("pd0"), OnTheBar(c.message));
    EXPECT_EQ(ReadFile(p.program.cardFileName), CupsProgram::Cards());
    EXPECT_EQ(ReadFile(p.program.freeSlotFileName), " 4 \r\n");
    EXPECT_TRUE(RunFolders().empty());
  }
  EXPECT_FALSE(FileExists(marker));
  EXPECT_TRUE(cups.Jobs("office").empty());
  EXPECT_TRUE(cups.Jobs("labels").empty());
}

TEST_F(CupsPrinting, NoServerEndsTheRun) {
  ScopedVariable down("CUPS_SERVER", (temp.path() + "/none.sock").c_str());
  CupsProgram p("office");
  const std::string message =
      "CUPS queue \"office\": cannot reach the print server at " + temp.path() + "/none.sock (Host is down)";
  ASSERT_GT(message.size(), 80u);  // its middle is left out on the bar row, its end kept
  EXPECT_EQ(p.Run("pd0"), OnTheBar(message));
  EXPECT_EQ(ReadFile(p.program.cardFileName), CupsProgram::Cards());
  EXPECT_TRUE(RunFolders().empty());
}

TEST(CupsQueueIn, ReadsTheQueueFromThePrinterSetting) {
  EXPECT_EQ(CupsQueueIn("cups:office"), "office");
  EXPECT_EQ(CupsQueueIn("cups:"), "");
  EXPECT_EQ(CupsQueueIn("cups.pdf"), std::nullopt);
  EXPECT_EQ(CupsQueueIn("|lp"), std::nullopt);
  EXPECT_EQ(CupsQueueIn(""), std::nullopt);
}

}  // namespace
}  // namespace norvella
