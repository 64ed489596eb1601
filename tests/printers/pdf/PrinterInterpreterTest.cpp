// The printer stream interpreted into forms of positioned glyph runs. Forms are written
// as "[line x width text]" runs ("*" after the width: double strike), forms parted by " | ".
#include <gtest/gtest.h>

#include "printers/pdf/PdfTestSupport.h"
#include "printers/pdf/PrinterInterpreter.h"

namespace norvella {
namespace {

using testing::CardOf;
using testing::DirectoryStream;
using testing::LabelStream;
using testing::LineOf;

// Positions and widths print as the interpreter gives them: a cell is 12 units at 10 per inch, so
// a unit is 1/120 inch, and a condensed cell is 7. A heavy double-width "A" at the start of a form
// reads "[0 0 24* A]".
std::string Picture(const std::vector<PrintedForm>& forms) {
  std::string out;
  for (const PrintedForm& form : forms) {
    if (!out.empty()) out += " | ";
    std::string runs;
    for (const GlyphRun& run : form.runs) {
      if (!runs.empty()) runs += " ";
      runs += "[";
      runs += std::to_string(run.line) + " " + std::to_string(run.x) + " " + std::to_string(run.cellWidth);
      runs += run.heavy ? "* " : " ";
      runs += run.codes + "]";
    }
    out += runs;
  }
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  // Most cases use 66, far more lines than they print; a form of 3 lets a few line ends reach the
  // page break.
  int linesPerForm;
  const char* picture;
};

TEST(PrinterInterpreter, CodesAndForms) {
  // Literals are broken after codes such as \x0e because A, B and C are hex digits and would be
  // read into the escape. The NUL case joins std::string pieces of given length, since a plain
  // literal would end at the NUL.
  const Case cases[] = {
      {"plain text at 10 per inch", "AB", 66, "[0 0 12 AB]"},
      {"CR LF starts the next line at the margin", "AB\r\nC", 66, "[0 0 12 AB] [1 0 12 C]"},
      {"LF alone keeps the print position", "AB\nC", 66, "[0 0 12 AB] [1 24 12 C]"},
      {"CR alone prints over the same line", "AB\rCD", 66, "[0 0 12 AB] [0 0 12 CD]"},
      {"SO doubles the width until the line ends",
       "\x0e"
       "AB\r\nC",
       66, "[0 0 24 AB] [1 0 12 C]"},
      {"DC4 cancels double width within the line",
       "\x0e"
       "A\x14"
       "B",
       66, "[0 0 24 A] [0 24 12 B]"},
      {"SI condenses, DC2 goes back to 10 per inch",
       "\x0f"
       "AB\x12"
       "C",
       66, "[0 0 7 AB] [0 14 12 C]"},
      {"condensed double width",
       "\x0f\x0e"
       "A\r\nB",
       66, "[0 0 14 A] [1 0 7 B]"},
      {"condensed holds across lines",
       "\x0f"
       "A\r\n\r\nB",
       66, "[0 0 7 A] [2 0 7 B]"},
      {"ESC G and ESC H switch double strike",
       "\x1bG"
       "A\x1bH"
       "B",
       66, "[0 0 12* A] [0 12 12 B]"},
      {"another ESC sequence is ignored with its byte",
       "\x1b"
       "EA\x1b@B",
       66, "[0 0 12 AB]"},
      {"ESC as the last byte", "A\x1b", 66, "[0 0 12 A]"},
      {"other control codes print nothing and do not move",
       std::string("A\x08\x09\x07\x0b\x11\x13", 7) + std::string(1, '\0') + "B", 66, "[0 0 12 AB]"},
      {"codes 127-255 are glyphs", "\x7f\xab\xc9\xff", 66, "[0 0 12 \x7f\xab\xc9\xff]"},
      {"nothing printed, no form", "", 66, ""},
      {"a full form goes on to the next", "1\r\n2\r\n3\r\n4", 3,
       "[0 0 12 1] [1 0 12 2] [2 0 12 3] | [0 0 12 4]"},
      {"FF ejects and returns the print head",
       "AB\x0c"
       "C",
       66, "[0 0 12 AB] | [0 0 12 C]"},
      {"FF ends double width, keeps condensed and double strike",
       "\x1bG\x0f\x0e"
       "A\x0c"
       "B",
       66, "[0 0 14* A] | [0 0 7* B]"},
      {"the advance after the last line makes no form", "A\r\n\r\n\r\n", 3, "[0 0 12 A]"},
      {"the final FF makes no form", "A\x1bH\x0c", 66, "[0 0 12 A]"},
      {"a form that gets only codes is left out",
       "A\x0c\x12\x1bH\r\n\x0c"
       "B",
       66, "[0 0 12 A] | [0 0 12 B]"},
      {"spaces are printed characters: the form is kept", "A\x0c   ", 66, "[0 0 12 A] | [0 0 12    ]"},
  };
  for (const Case& c : cases) {
    // The case name goes into the message, and EXPECT lets the remaining cases run after a
    // mismatch.
    EXPECT_EQ(Picture(InterpretPrinterStream(c.bytes, c.linesPerForm)), c.picture) << c.name;
  }
}

std::vector<std::string> NumberedCards(int count) {
  std::vector<std::string> cards;
  for (int k = 1; k <= count; ++k) {
    std::vector<std::string> lines;
    // Each line carries its card and line number, so a line that is swapped, lost or printed on
    // the wrong side fails the comparison.
    for (int i = 1; i <= 16; ++i) lines.push_back("card " + std::to_string(k) + " line " + std::to_string(i));
    cards.push_back(CardOf(lines));
  }
  return cards;
}

// The heading and seven card blocks fill the first 66 lines; the eighth card starts page 2.
TEST(PrinterInterpreter, DirectoryFillsPagesOf66Lines) {
  const std::vector<std::string> cards = NumberedCards(8);
  const auto forms = InterpretPrinterStream(DirectoryStream("06-14-1991", cards), 66);
  // ASSERT stops the test here, because the checks below index into both forms.
  ASSERT_EQ(forms.size(), 2u);

  const std::vector<GlyphRun>& first = forms[0].runs;
  ASSERT_EQ(first.size(), 3u + 7 * 9);
  EXPECT_EQ(first[0], (GlyphRun{0, 0, 24, true, "NORVELLA DIRECTORY"}));
  EXPECT_EQ(first[1], (GlyphRun{1, 0, 12, true, "06-14-1991"}));
  EXPECT_EQ(first[2], (GlyphRun{2, 0, 12, true, std::string(80, '=')}));
  for (int k = 0; k < 7; ++k) {
    for (int i = 1; i <= 8; ++i) {
      // Three heading runs come first, then nine for each card. The last text line, k = 6 and i =
      // 8, is run 3 + 54 + 7 = 64, and the rule after it is run 65, the last of the 66 lines.
      const GlyphRun& run = first[3 + k * 9 + i - 1];
      // FRONT line i in cells 1-48 and BACK line i in cells 49-96 of one condensed line.
      EXPECT_EQ(run,
                (GlyphRun{3 + k * 9 + i - 1, 0, 7, true, LineOf(cards[k], i) + LineOf(cards[k], i + 8)}));
    }
    EXPECT_EQ(first[3 + k * 9 + 8], (GlyphRun{3 + k * 9 + 8, 0, 12, true, std::string(80, '-')}));
  }
  const std::vector<GlyphRun>& second = forms[1].runs;
  ASSERT_EQ(second.size(), 9u);
  EXPECT_EQ(second[0], (GlyphRun{0, 0, 7, true, LineOf(cards[7], 1) + LineOf(cards[7], 9)}));
  EXPECT_EQ(second[8], (GlyphRun{8, 0, 12, true, std::string(80, '-')}));
}

TEST(PrinterInterpreter, LabelRunsOneFormPerLabel) {
  struct LabelCase {
    char choice;
    int lines;
    int cardLines;
    const char* secondLine;
  };
  // lines is the height of the form and cardLines the number of lines printed on it. The tall
  // label prints 7 of its 9; the other two are bare line ends and give no run.
  const LabelCase cases[] = {{'1', 6, 6, "3\xab by 1 labels"}, {'2', 9, 7, "3\xab by 1\xab labels"}};
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.choice);
    std::vector<std::string> cards = NumberedCards(3);
    cards[1] = CardOf({});  // a blank card still takes its label
    const auto forms = InterpretPrinterStream(LabelStream(c.choice, cards), c.lines);
    // One form for the heading and one for each of the three cards; the line end that closes the
    // stream opens no fifth.
    ASSERT_EQ(forms.size(), 4u);
    EXPECT_EQ(Picture({forms[0]}), "[0 0 24* NORVELLA] [1 0 12* " + std::string(c.secondLine) + "]");
    for (int k = 0; k < 3; ++k) {
      const std::vector<GlyphRun>& runs = forms[k + 1].runs;
      // The blank card passes as well, because its lines are 48 printed spaces each and spaces
      // make runs.
      ASSERT_EQ(static_cast<int>(runs.size()), c.cardLines);
      for (int i = 1; i <= c.cardLines; ++i) {
        EXPECT_EQ(runs[i - 1], (GlyphRun{i - 1, 0, 7, true, LineOf(cards[k], i)}));
      }
    }
    // The heading fills exactly one form, so the paper has already moved to a new one when the
    // closing codes arrive, and those print nothing there.
    EXPECT_EQ(InterpretPrinterStream(LabelStream(c.choice, {}), c.lines).size(), 1u)
        << "no cards: the heading only";
  }
}

}  // namespace
}  // namespace norvella
