// Labels set as a label program sets an address: checked with poppler's word boxes and
// text sizes on the installed Avery 5160 and L7163 and on both sizes of continuous
// strip. The labels' rectangles are worked out here from the templates' numbers, not
// taken from the program's own geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/Failure.h"
#include "printers/pdf/PdfPort.h"
#include "printers/pdf/PdfTestSupport.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using namespace testing;

struct Rect {
  double x, y, width, height;
  Rect Inset(double by) const { return {x + by, y + by, width - 2 * by, height - 2 * by}; }
  bool Holds(double px, double py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
};

// nx x ny labels of width x height, the first at (x0, y0), then dx across and dy down.
std::vector<Rect> Grid(int nx, int ny, double x0, double y0, double dx, double dy, double width,
                       double height) {
  std::vector<Rect> labels;
  for (int row = 0; row < ny; ++row) {
    for (int column = 0; column < nx; ++column)
      labels.push_back({x0 + column * dx, y0 + row * dy, width, height});
  }
  return labels;
}

// Four lines of 25 characters, as an address mostly is.
const std::vector<std::string> kAddress = {"Dr. Margaret Ångström-Lee", "Flat 4, 1207 Harbour Road",
                                           "Port Ellen, Isle of Islay", "PA42 7DU, United Kingdom."};

struct LabelRun {
  std::string pdf;
  RunNotes notes;
};

LabelRun PrintLabels(const TempFolder& folder, PrintKind kind, const char* labels,
                     const std::vector<std::string>& cards) {
  ScopedVariable name("NORVELLA_LABELS", labels);
  LabelRun run{folder.File("labels.pdf"), {}};
  auto port = MakePdfPort(run.pdf);
  port->BeginRun(kind);
  port->Send(LabelStream(kind == PrintKind::Labels1Inch ? '1' : '2', cards));
  port->EndRun();
  run.notes = port->LastRunNotes();
  return run;
}

// The words of a page by the label whose rectangle holds their middle.
std::map<size_t, std::vector<Word>> WordsByLabel(const std::vector<Word>& words,
                                                 const std::vector<Rect>& labels) {
  std::map<size_t, std::vector<Word>> byLabel;
  for (const Word& w : words) {
    for (size_t n = 0; n < labels.size(); ++n) {
      if (labels[n].Holds((w.xMin + w.xMax) / 2, (w.yMin + w.yMax) / 2)) byLabel[n].push_back(w);
    }
  }
  return byLabel;
}

void ExpectInside(const std::vector<Word>& words, const Rect& area) {
  for (const Word& w : words) {
    EXPECT_GE(w.xMin, area.x - 0.01) << w.text;
    EXPECT_GE(w.yMin, area.y - 0.01) << w.text;
    EXPECT_LE(w.xMax, area.x + area.width + 0.01) << w.text;
    EXPECT_LE(w.yMax, area.y + area.height + 0.01) << w.text;
  }
}

struct Block {
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
};
Block BlockOf(const std::vector<Word>& words) {
  Block b;
  for (const Word& w : words) {
    b.left = std::min(b.left, w.xMin), b.top = std::min(b.top, w.yMin);
    b.right = std::max(b.right, w.xMax), b.bottom = std::max(b.bottom, w.yMax);
  }
  return b;
}

struct Target {
  const char* name;
  PrintKind kind;
  const char* labels;         // the template, nullptr for a continuous strip
  std::vector<Rect> onAPage;  // every label of a page, in the order cards fill them
  double margin;              // the template's markup margin, or the strip's inset
};

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      // 2.625 x 1 in, 3 x 10 from (0.15625 in, 0.5 in), 2.78125 in across, 1 in down.
      {"Avery 5160", PrintKind::Labels1Inch, "Avery 5160", Grid(3, 10, 11.25, 36, 200.25, 72, 189, 72), 4.5},
      // 280.9 x 108 pt, 2 x 7 from (9.5, 43), 292 across, 108 down; a 5 pt margin.
      {"Avery L7163", PrintKind::Labels1HalfInch, "Avery L7163", Grid(2, 7, 9.5, 43, 292, 108, 280.9, 108),
       5},
      {"3½ x 1 strip", PrintKind::Labels1Inch, nullptr, {{0, 0, 252, 72}}, 4.5},
      {"3½ x 1½ strip", PrintKind::Labels1HalfInch, nullptr, {{0, 0, 252, 108}}, 4.5},
  };
  return targets;
}

// Every word inside its label's printable area, the block's middle at the label's
// middle, the text as large as the cap allows, each card on a label of its own.
TEST(AddressLabels, SetInsideTheLabelAndCentredDown) {
  const std::vector<std::string> cards(3, CardOf(kAddress));
  for (const Target& t : Targets()) {
    SCOPED_TRACE(t.name);
    TempFolder folder;
    const LabelRun run = PrintLabels(folder, t.kind, t.labels, cards);
    const int pages = InfoOf(run.pdf).pages;
    int addresses = 0;
    for (int page = 1; page <= pages; ++page) {
      for (const auto& [n, words] : WordsByLabel(WordsOf(run.pdf, page), t.onAPage)) {
        const Rect area = t.onAPage[n].Inset(t.margin);
        ExpectInside(words, area);
        const Block b = BlockOf(words);
        EXPECT_NEAR((b.top + b.bottom) / 2, area.y + area.height / 2, 1.0) << "label " << n;
        EXPECT_NEAR(b.left, area.x, 0.5) << "left-aligned at the margin";
        if (words.front().text != "NORVELLA") addresses += words.size() == 17;
      }
      for (int size : TextSizesOf(run.pdf, page)) {
        EXPECT_GE(size, 10);
        EXPECT_LE(size, 11) << "never above the cap";
      }
    }
    EXPECT_EQ(addresses, 3);
    EXPECT_EQ(run.notes, RunNotes{});
  }
}

// A line of 48 characters falls in size to fit, down to 6 pt; one that does not fit
// there either is cut at the label's edge and its card named.
TEST(AddressLabels, LongLinesShrinkOrAreCut) {
  struct Case {
    const char* line;
    bool cut;
  };
  const Case cases[] = {
      {"Fairweather & Sons Chartered Accountants Limited", false},
      {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", true},  // 285 pt wide at 6 pt
  };
  for (const Target& t : Targets()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(t.name) + ": " + c.line);
      ASSERT_EQ(std::string(c.line).size(), 48u);
      TempFolder folder;
      const LabelRun run =
          PrintLabels(folder, t.kind, t.labels, {CardOf({"Ms Jo Wu", c.line, "Leeds LS1 4AP"})});
      const int page = t.labels ? 1 : 2;
      const auto byLabel = WordsByLabel(WordsOf(run.pdf, page), t.onAPage);
      ASSERT_EQ(byLabel.size(), 1u);
      ExpectInside(byLabel.begin()->second, t.onAPage[byLabel.begin()->first].Inset(t.margin));
      for (int size : TextSizesOf(run.pdf, page)) EXPECT_GE(size, 6);
      EXPECT_EQ(run.notes.cutLabels,
                c.cut ? std::vector<std::string>{"Ms Jo Wu"} : std::vector<std::string>{});
    }
  }
}

// The settings of the label text: the cap, the alignment, the font; and what is refused.
TEST(AddressLabels, TextSettings) {
  const Target& strip = Targets()[2];
  const Rect area = strip.onAPage[0].Inset(strip.margin);
  struct Case {
    const char* size;
    const char* align;
    const char* font;
    int textSize;
    bool centred;
  };
  const Case cases[] = {
      {"9", nullptr, nullptr, 9, false},
      {"30", "centre", nullptr, 14, true},  // four lines fill the 63 pt height at 13.5 pt
      {nullptr, "CENTER", "DejaVu Sans Mono", 11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.size ? c.size : "-") + " " + (c.align ? c.align : "-"));
    ScopedVariable size("NORVELLA_LABEL_FONT_SIZE", c.size);
    ScopedVariable align("NORVELLA_LABEL_ALIGN", c.align);
    ScopedVariable font("NORVELLA_LABEL_FONT", c.font);
    TempFolder folder;
    const LabelRun run = PrintLabels(folder, strip.kind, nullptr, {CardOf(kAddress)});
    const std::vector<int> sizes = TextSizesOf(run.pdf, 2);
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[0], c.textSize);
    const std::vector<Word> words = WordsOf(run.pdf, 2);
    ExpectInside(words, area);
    const Block b = BlockOf(words);
    if (c.centred) {
      EXPECT_NEAR((b.left + b.right) / 2, area.x + area.width / 2, 0.5);
    } else {
      EXPECT_NEAR(b.left, area.x, 0.5);
    }
  }

  struct Refusal {
    const char* variable;
    const char* value;
    const char* message;
  };
  const Refusal refusals[] = {
      {"NORVELLA_LABEL_FONT_SIZE", "5",
       "NORVELLA_LABEL_FONT_SIZE=\"5\" is not a size in points from 6 to 72"},
      {"NORVELLA_LABEL_FONT_SIZE", "11pt",
       "NORVELLA_LABEL_FONT_SIZE=\"11pt\" is not a size in points from 6 to 72"},
      // Refused as the settings file's check refuses it, not read as sixteen.
      {"NORVELLA_LABEL_FONT_SIZE", "0x10",
       "NORVELLA_LABEL_FONT_SIZE=\"0x10\" is not a size in points from 6 to 72"},
      {"NORVELLA_LABEL_ALIGN", "right", "NORVELLA_LABEL_ALIGN=\"right\" is neither left nor centre"},
      {"NORVELLA_LABEL_FONT", "No Such Font Anywhere",
       "the label font \"No Such Font Anywhere\" is not installed (fc-list lists the fonts; the nearest is "},
  };
  for (const Refusal& r : refusals) {
    ScopedVariable setting(r.variable, r.value);
    TempFolder folder;
    try {
      PrintLabels(folder, strip.kind, nullptr, {CardOf(kAddress)});
      ADD_FAILURE() << r.value << " was taken";
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()).rfind(folder.File("labels.pdf") + ": " + r.message, 0), 0u)
          << failure.what();
    }
    EXPECT_FALSE(FileExists(folder.File("labels.pdf"))) << "a refused run writes nothing";
  }
}

}  // namespace
}  // namespace norvella
