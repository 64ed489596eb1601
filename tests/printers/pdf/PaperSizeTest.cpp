// The paper size as the system's paper library finds it, with PAPERSIZE and the file
// PAPERCONF names under the test's control (the system's own file is never read: every
// case sets one of the two).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "base/Failure.h"
#include "printers/pdf/PaperSize.h"
#include "printers/pdf/PdfTestSupport.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

TEST(PaperSize, Names) {
  struct Case {
    const char* name;
    const char* canonical;  // nullptr: not a paper
    double width, height;
  };
  const Case cases[] = {
      {"a4", "a4", 595.276, 841.89},  {"A4", "a4", 595.276, 841.89},
      {"Letter", "letter", 612, 792}, {"legal", "legal", 612, 1008},
      {"A5", "a5", 419.528, 595.276}, {"executive", "executive", 522, 756},
      {"a4x", nullptr, 0, 0},         {"", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<PaperSize> paper = PaperSizeNamed(c.name);
    if (c.canonical == nullptr) {
      EXPECT_FALSE(paper) << '"' << c.name << '"';
      continue;
    }
    ASSERT_TRUE(paper) << c.name;
    EXPECT_EQ(paper->name, c.canonical);
    EXPECT_NEAR(paper->width, c.width, 0.01) << c.name;
    EXPECT_NEAR(paper->height, c.height, 0.01) << c.name;
  }
}

TEST(PaperSize, FromTheVariableAndTheFile) {
  struct Case {
    const char* name;
    const char* papersize;      // the variable, nullptr: unset
    const char* paperconfText;  // the file PAPERCONF names
    const char* expected;       // nullptr: the run fails
  };
  const Case cases[] = {
      {"the variable wins over the file", "letter", "a4\n", "letter"},
      {"any name the library knows", "Legal", "a4\n", "legal"},
      {"the file when the variable is unset", nullptr, "a5\n", "a5"},
      {"comments and blank lines are passed over", nullptr, "# the paper\n\n  letter  \n", "letter"},
      {"the first word only", nullptr, "Letter\ta4\n", "letter"},
      {"a paper the library does not know", "leter", "a4\n", nullptr},
      {"nor in the file", nullptr, "a4x\n", nullptr},
  };
  testing::TempFolder folder;
  const std::string paperconf = folder.File("paperconf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteFile(paperconf, c.paperconfText);
    testing::ScopedVariable papersize("PAPERSIZE", c.papersize);
    testing::ScopedVariable conf("PAPERCONF", paperconf.c_str());
    if (c.expected) {
      EXPECT_EQ(UserPaperSize().name, c.expected);
    } else {
      try {
        UserPaperSize();
        ADD_FAILURE() << "no failure";
      } catch (const Failure& failure) {
        const std::string name = c.papersize ? c.papersize : "a4x";
        EXPECT_NE(std::string(failure.what()).find("\"" + name + "\" is not one the paper library knows"),
                  std::string::npos)
            << failure.what();
      }
    }
  }
}

}  // namespace
}  // namespace norvella
