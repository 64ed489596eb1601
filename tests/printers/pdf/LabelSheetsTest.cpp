// Label runs laid out on sheets of a template (NORVELLA_LABELS): page counts of the
// installed catalogue's Avery 5160 from pdfinfo, and where every card's words land from
// pdftotext -bbox, checked against label rectangles worked out here from the numbers
// of small templates of our own.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/Failure.h"
#include "printers/pdf/PdfPort.h"
#include "printers/pdf/PdfTestSupport.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using namespace testing;

constexpr const char* kPapers = R"(<?xml version="1.0"?>
<Glabels-paper-sizes>
  <Paper-size id="US-Letter" _name="US Letter" pwg_size="na_letter" width="8.5in" height="11in"/>
</Glabels-paper-sizes>
)";

// Norv 100: a row of two labels above a block of 2 x 3, 2.5 x 1.25 in, 1/8 in margin.
// Norv 900: one label taller than wide on a page of its own. Norv 300: round.
constexpr const char* kTemplates = R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Norv" part="100" size="US-Letter" _description="Mixed Address Labels">
    <Label-rectangle id="0" width="2.5in" height="1.25in" round="0.0625in">
      <Markup-margin size="0.125in"/>
      <Layout nx="2" ny="1" x0="0.5in" y0="0.5in" dx="3in" dy="0"/>
      <Layout nx="2" ny="3" x0="0.5in" y0="2.5in" dx="3in" dy="1.5in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Norv" part="900" size="Other" width="100pt" height="250pt" _description="Tall">
    <Label-rectangle id="0" width="72pt" height="216pt" round="0">
      <Markup-margin size="4pt"/>
      <Layout nx="1" ny="1" x0="14pt" y0="17pt"/>
    </Label-rectangle>
  </Template>
  <Template brand="Norv" part="300" size="US-Letter" _description="Round Stickers">
    <Label-round id="0" radius="18pt">
      <Layout nx="4" ny="5" x0="36pt" y0="36pt" dx="72pt" dy="72pt"/>
    </Label-round>
  </Template>
</Glabels-templates>
)";

// Card k's FRONT line i reads "Front-k-i".
std::vector<std::string> Cards(int count) {
  std::vector<std::string> cards;
  for (int k = 1; k <= count; ++k) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 8; ++i) lines.push_back("Front-" + std::to_string(k) + "-" + std::to_string(i));
    cards.push_back(CardOf(lines));
  }
  return cards;
}

struct Rect {
  double x, y, width, height;
};

// The words of card k that the label shows: FRONT lines 1-6 on 1-inch labels, 1-7 on 1½-inch ones.
std::vector<const Word*> WordsOfCard(const std::vector<Word>& words, int k) {
  std::vector<const Word*> found;
  for (const Word& w : words) {
    if (w.text.rfind("Front-" + std::to_string(k) + "-", 0) == 0) found.push_back(&w);
  }
  return found;
}

void ExpectInside(const Word& w, const Rect& r) {
  EXPECT_GE(w.xMin, r.x - 0.01) << w.text;
  EXPECT_GE(w.yMin, r.y - 0.01) << w.text;
  EXPECT_LE(w.xMax, r.x + r.width + 0.01) << w.text;
  EXPECT_LE(w.yMax, r.y + r.height + 0.01) << w.text;
}

class LabelSheets : public ::testing::Test {
 protected:
  LabelSheets() {
    WriteFile(catalogue_.File("paper-sizes.xml"), kPapers);
    WriteFile(catalogue_.File("norv-templates.xml"), kTemplates);
  }
  // Prints the cards as a label run with the template and start label, our catalogue's by default.
  std::string Print(PrintKind kind, const char* labels, const char* start, int cards,
                    bool ownCatalogue = true) {
    ScopedVariable folder("NORVELLA_LABEL_TEMPLATES", ownCatalogue ? catalogue_.path().c_str() : nullptr);
    ScopedVariable name("NORVELLA_LABELS", labels);
    ScopedVariable first("NORVELLA_LABEL_START", start);
    const std::string pdf = output_.File("labels.pdf");
    PrintToPdf(pdf, kind, LabelStream(kind == PrintKind::Labels1Inch ? '1' : '2', Cards(cards)));
    return pdf;
  }
  // The message of the Failure the run ends with.
  std::string FailureOf(const char* labels, const char* start) {
    try {
      Print(PrintKind::Labels1Inch, labels, start, 3);
    } catch (const Failure& failure) {
      return failure.what();
    }
    return "(no failure)";
  }

  TempFolder catalogue_;
  TempFolder output_;
};

// The installed Avery 5160: 30 labels on a Letter sheet.
TEST_F(LabelSheets, PagesOfAvery5160) {
  struct Case {
    int cards;
    const char* start;
    std::vector<std::vector<int>> cardsOnPages;
  };
  const Case cases[] = {
      {3, nullptr, {{1, 2, 3}}}, {30, "1", {{1, 15, 30}}}, {31, nullptr, {{1, 30}, {31}}},
      {3, "29", {{1, 2}, {3}}},  {1, "30", {{1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cards) + " cards from label " + (c.start ? c.start : "1"));
    const std::string pdf = Print(PrintKind::Labels1Inch, "avery  5160", c.start, c.cards, false);
    EXPECT_EQ(PageSizes(pdf), std::vector<std::string>(c.cardsOnPages.size(), "612 x 792"));
    for (size_t page = 0; page < c.cardsOnPages.size(); ++page) {
      const std::vector<Word> words = WordsOf(pdf, static_cast<int>(page) + 1);
      for (int k : c.cardsOnPages[page]) EXPECT_EQ(WordsOfCard(words, k).size(), 6u) << "card " << k;
      EXPECT_TRUE(std::none_of(words.begin(), words.end(), [](const Word& w) {
        return w.text == "NORVELLA";
      })) << "the heading label is left out";
    }
  }
}

// Every card's lines inside its label's area within the markup margin, in template
// order, for both label sizes and a start label that puts cards on a second sheet.
TEST_F(LabelSheets, EachCardInsideItsLabel) {
  // Norv 100's labels in order, then shrunk by the 9 pt markup margin.
  std::vector<Rect> labels = {{36, 36, 180, 90}, {252, 36, 180, 90}};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 2; ++column)
      labels.push_back({36 + column * 216.0, 180 + row * 108.0, 180, 90});
  }
  for (PrintKind kind : {PrintKind::Labels1Inch, PrintKind::Labels1HalfInch}) {
    const size_t lines = kind == PrintKind::Labels1Inch ? 6 : 7;
    const std::string pdf = Print(kind, "Norv 100", "3", 9);
    ASSERT_EQ(InfoOf(pdf).pages, 2);
    for (int k = 1; k <= 9; ++k) {
      SCOPED_TRACE("card " + std::to_string(k));
      const int slot = (3 - 1) + (k - 1);
      const Rect& label = labels[slot % 8];
      const Rect inside{label.x + 9, label.y + 9, label.width - 18, label.height - 18};
      const std::vector<Word> words = WordsOf(pdf, 1 + slot / 8);
      const std::vector<const Word*> card = WordsOfCard(words, k);
      ASSERT_EQ(card.size(), lines);
      for (const Word* w : card) ExpectInside(*w, inside);
      // Shrunk only as far as it must: the block fills the area's width or its height.
      double left = 1e9, right = 0, top = 1e9, bottom = 0;
      for (const Word* w : card) {
        left = std::min(left, w->xMin), right = std::max(right, w->xMax);
        top = std::min(top, w->yMin), bottom = std::max(bottom, w->yMax);
      }
      EXPECT_GT(std::max((right - left) / inside.width, (bottom - top) / inside.height), 0.25);
    }
  }
}

// A label taller than wide carries the card turned a quarter turn: each line runs down the label.
TEST_F(LabelSheets, TallLabelsTurned) {
  const std::string pdf = Print(PrintKind::Labels1Inch, "Norv 900", nullptr, 2);
  EXPECT_EQ(PageSizes(pdf), (std::vector<std::string>{"100 x 250", "100 x 250"}));
  const Rect inside{14 + 4, 17 + 4, 72 - 8, 216 - 8};
  for (int k = 1; k <= 2; ++k) {
    const std::vector<Word> words = WordsOf(pdf, k);
    const std::vector<const Word*> card = WordsOfCard(words, k);
    ASSERT_EQ(card.size(), 6u);
    for (const Word* w : card) {
      ExpectInside(*w, inside);
      EXPECT_GT(w->yMax - w->yMin, 3 * (w->xMax - w->xMin)) << w->text << " runs down the label";
    }
  }
}

TEST_F(LabelSheets, SettingsRefused) {
  struct Case {
    const char* labels;
    const char* start;
    const char* message;
  };
  const Case cases[] = {
      {"Norv 10", nullptr,
       "NORVELLA_LABELS=\"Norv 10\" is not a label template; the nearest are Norv 100, Norv 900, Norv 300 "
       "(norvella labels WORD... lists them)"},
      {"Norv 300", nullptr,
       "NORVELLA_LABELS=\"Norv 300\": Norv 300 holds round labels; cards print only on "
       "rectangular ones"},
      {"Norv 100", "9", "NORVELLA_LABEL_START=\"9\" is not a label of Norv 100 (1 to 8)"},
      {"Norv 100", "0", "NORVELLA_LABEL_START=\"0\" is not a label of Norv 100 (1 to 8)"},
      {"Norv 100", "2x", "NORVELLA_LABEL_START=\"2x\" is not a label of Norv 100 (1 to 8)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf(c.labels, c.start), output_.File("labels.pdf") + ": " + c.message);
  }
  EXPECT_FALSE(FileExists(output_.File("labels.pdf"))) << "a refused run writes nothing";
}

// A template no sheet can be laid out from is refused before the run makes anything,
// named with what is wrong: a count whose positions would fill memory, a length that is
// no number (which the drawing would take as a matrix it cannot invert).
TEST_F(LabelSheets, TemplatesNoSheetCanBeLaidOutFromRefused) {
  WriteFile(catalogue_.File("bad-templates.xml"), R"(<Glabels-templates>
  <Template brand="Norv" part="600" size="US-Letter">
    <Label-rectangle id="0" width="1in" height="1in"><Layout nx="2000000000" ny="2000000000"/></Label-rectangle>
  </Template>
  <Template brand="Norv" part="601" size="US-Letter">
    <Label-rectangle id="0" width="NaN" height="1in"><Layout nx="1" ny="1"/></Label-rectangle>
  </Template>
</Glabels-templates>)");
  const std::string prefix = output_.File("labels.pdf") +
                             ": NORVELLA_LABELS=\"Norv 60%\": " + catalogue_.File("bad-templates.xml") +
                             ": the template Norv 60% ";
  const std::pair<const char*, std::string> cases[] = {
      {"Norv 600", R"(has the nx "2000000000", more labels than the 10000 a sheet may have)"},
      {"Norv 601", R"(has the width "NaN", which is not a length)"},
  };
  for (const auto& [labels, fault] : cases) {
    std::string expected = prefix;
    for (size_t at = expected.find('%'); at != std::string::npos; at = expected.find('%'))
      expected[at] = labels[7];
    EXPECT_EQ(FailureOf(labels, nullptr), expected + fault);
  }
  EXPECT_FALSE(FileExists(output_.File("labels.pdf")));
}

// The directory is not a label run: it stays on the user's paper whatever NORVELLA_LABELS says.
TEST_F(LabelSheets, WhatThePortReports) {
  ScopedVariable folder("NORVELLA_LABEL_TEMPLATES", catalogue_.path().c_str());
  ScopedVariable name("NORVELLA_LABELS", "Norv 100");
  ScopedVariable paper("PAPERSIZE", "a4");
  std::vector<PdfPaper> reported;
  auto port = MakePdfPort(output_.File("run.pdf"), [&](const PdfPaper& paper) { reported.push_back(paper); });
  const std::pair<PrintKind, std::string> runs[] = {
      {PrintKind::Labels1Inch, LabelStream('1', Cards(2))},
      {PrintKind::Directory, DirectoryStream("06-14-1991", Cards(2))},
  };
  for (const auto& [kind, bytes] : runs) {
    port->BeginRun(kind);
    port->Send(bytes);
    port->EndRun();
  }
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0].kind, PdfPaperKind::LabelSheets);
  EXPECT_EQ(reported[0].name, "US-Letter");
  EXPECT_EQ(reported[0].width, 612);
  EXPECT_EQ(reported[0].height, 792);
  EXPECT_EQ(reported[1].kind, PdfPaperKind::Directory);
  EXPECT_EQ(reported[1].name, "a4");
  EXPECT_EQ(PageSizes(output_.File("run.pdf")), std::vector<std::string>{"595 x 842"});
}

}  // namespace
}  // namespace norvella
