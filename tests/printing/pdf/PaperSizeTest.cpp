// The paper size as the system's paper library would find it, with the variables and
// both files under the test's control.
#include <gtest/gtest.h>

#include <optional>

#include "printing/pdf/PaperSize.h"
#include "printing/pdf/PdfTestSupport.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

// The whole name must match, apart from case and surrounding white space. An unknown name gives
// nothing here; falling back to A4 is left to UserPaperSize.
TEST(PaperSize, Names) {
  const std::pair<const char*, std::optional<PaperSize>> cases[] = {
      {"a4", A4Paper()},         {"A4", A4Paper()},         {"letter", LetterPaper()},
      {"Letter", LetterPaper()}, {"LETTER", LetterPaper()}, {" letter\n", LetterPaper()},
      {"legal", std::nullopt},   {"a4x", std::nullopt},     {"", std::nullopt},
  };
  for (const auto& [name, paper] : cases) EXPECT_EQ(PaperSizeNamed(name), paper) << '"' << name << '"';
  // A4 is 210 x 297 mm, and 210 * 72 / 25.4 = 595.276, hence the tolerance; Letter is exact in
  // points.
  EXPECT_NEAR(A4Paper().width, 595.28, 0.01);
  EXPECT_NEAR(A4Paper().height, 841.89, 0.01);
  EXPECT_EQ(LetterPaper().width, 612);
  EXPECT_EQ(LetterPaper().height, 792);
}

TEST(PaperSize, FromTheVariablesAndFiles) {
  struct Case {
    const char* name;
    const char* papersize;      // the variable, nullptr: unset
    const char* paperconfText;  // the file PAPERCONF names, nullptr: PAPERCONF unset
    const char* systemText;     // the system file, nullptr: no such file
    const char* expected;
  };
  // The first source that says something settles the matter, even with a paper that is not known:
  // "legal" gives A4 and not the letter of the system file.
  const Case cases[] = {
      {"the variable wins over the files", "letter", "a4\n", "a4\n", "Letter"},
      {"an empty variable counts as unset", "", nullptr, "letter\n", "Letter"},
      {"PAPERCONF's file before the system file", nullptr, "letter\n", "a4\n", "Letter"},
      {"comments and blank lines are passed over", nullptr, nullptr, "# the paper\n\n  letter  \n", "Letter"},
      {"the first word only", nullptr, nullptr, "Letter\ta4\n", "Letter"},
      {"the system file", nullptr, nullptr, "a4\n", "A4"},
      {"nothing says: A4", nullptr, nullptr, nullptr, "A4"},
      {"an empty system file: A4", nullptr, nullptr, "", "A4"},
      {"a paper we do not know: A4", "legal", nullptr, "letter\n", "A4"},
  };
  testing::TempFolder folder;
  for (const Case& c : cases) {
    const std::string paperconf = folder.File("paperconf");
    const std::string system = folder.File("papersize");
    // The folder serves all cases, so the file of the case before must go, or "no such file" would
    // not be tested.
    std::remove(system.c_str());
    if (c.paperconfText) testing::WriteFile(paperconf, c.paperconfText);
    if (c.systemText) testing::WriteFile(system, c.systemText);
    testing::ScopedVariable papersize("PAPERSIZE", c.papersize);
    // Unset when the case has no text, so a paperconf file left by an earlier case is not
    // consulted. Both variables are restored at the end of each round.
    testing::ScopedVariable conf("PAPERCONF", c.paperconfText ? paperconf.c_str() : nullptr);
    EXPECT_EQ(UserPaperSize(system).name, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace norvella
