// Print runs rendered through the PDF port, checked with poppler's tools: pdfinfo for
// pages and sizes, pdftotext for the text (its word boxes for where each word sits),
// pdffonts for the embedded font, pdftoppm for the ink of double strike.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/Cp437.h"
#include "printers/pdf/PdfPort.h"
#include "printers/pdf/PdfTestSupport.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using namespace testing;

constexpr double kCondensed = 72.0 * 7 / 120;  // one condensed cell, points
constexpr double kNormal = 72.0 / 10;
constexpr double kLine = 12;

// Card k: FRONT line i reads "Front-k-i", BACK line i "Back-k-(i+8)"; card 1 carries
// code page 437 glyphs after its second lines.
std::vector<std::string> Cards(int count) {
  std::vector<std::string> cards;
  for (int k = 1; k <= count; ++k) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 16; ++i) {
      std::string line = (i <= 8 ? "Front-" : "Back-") + std::to_string(k) + "-" + std::to_string(i);
      if (k == 1 && i == 2) line += " 3½ ╔══╗ café";
      if (k == 1 && i == 10) line += " ½ ║ Müller";
      lines.push_back(line);
    }
    cards.push_back(CardOf(lines));
  }
  return cards;
}

const Word* Find(const std::vector<Word>& words, const std::string& text) {
  for (const Word& w : words) {
    if (w.text == text) return &w;
  }
  return nullptr;
}

// Where a printed form sits on its page: its top-left corner and its scale.
struct Frame {
  double left = 0, top = 0, scale = 1;
};

// Expects the word with its left edge at x, its line's top at y and the width, all in
// the form's own points, placed by the frame.
void ExpectWordAt(const std::vector<Word>& words, const std::string& text, double x, double y, double width,
                  const Frame& frame = {}) {
  const Word* w = Find(words, text);
  ASSERT_NE(w, nullptr) << text;
  EXPECT_NEAR(w->xMin, frame.left + x * frame.scale, 0.05) << text;
  EXPECT_NEAR(w->yMin, frame.top + y * frame.scale, 0.05) << text;
  EXPECT_NEAR(w->xMax - w->xMin, width * frame.scale, 0.05) << text;
}

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The 576 x 792 pt page image (80 columns, 66 lines) shrunk to fit 18 pt inside every
// edge of the sheet and centred.
TEST(PdfPort, DirectoryOnTheUsersPaper) {
  struct Case {
    const char* papersize;
    const char* size;
    double width, height;
    double scale;
  };
  const Case cases[] = {{"a4", "595 x 842", 595.276, 841.89, (595.276 - 36) / 576},
                        {"letter", "612 x 792", 612, 792, (792.0 - 36) / 792},
                        {"legal", "612 x 1008", 612, 1008, 1}};
  const std::vector<std::string> cards = Cards(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.papersize);
    ScopedVariable papersize("PAPERSIZE", c.papersize);
    TempFolder folder;
    const std::string pdf = folder.File("cards.pdf");
    PrintToPdf(pdf, PrintKind::Directory, DirectoryStream("06-14-1991", cards));
    // 3 heading lines and 7 blocks of 9 fill 66 lines; cards 8-10 go on page 2.
    EXPECT_EQ(PageSizes(pdf), std::vector<std::string>(2, c.size));
    const Frame f{(c.width - 576 * c.scale) / 2, (c.height - 792 * c.scale) / 2, c.scale};

    const std::vector<Word> page1 = WordsOf(pdf, 1);
    ExpectWordAt(page1, "NORVELLA", 0, 0, 8 * 2 * kNormal, f);
    ExpectWordAt(page1, "DIRECTORY", 9 * 2 * kNormal, 0, 9 * 2 * kNormal, f);
    ExpectWordAt(page1, "06-14-1991", 0, kLine, 10 * kNormal, f);
    ExpectWordAt(page1, std::string(80, '='), 0, 2 * kLine, 80 * kNormal, f);
    for (int k = 1; k <= 7; ++k) {
      for (int i = 1; i <= 8; ++i) {
        const int line = 3 + (k - 1) * 9 + (i - 1);
        const std::string front = "Front-" + std::to_string(k) + "-" + std::to_string(i);
        const std::string back = "Back-" + std::to_string(k) + "-" + std::to_string(i + 8);
        ExpectWordAt(page1, front, 0, line * kLine, front.size() * kCondensed, f);
        ExpectWordAt(page1, back, 48 * kCondensed, line * kLine, back.size() * kCondensed, f);
      }
    }
    const std::vector<Word> page2 = WordsOf(pdf, 2);
    ExpectWordAt(page2, "Front-8-1", 0, 0, 9 * kCondensed, f);
    ExpectWordAt(page2, "Back-10-16", 48 * kCondensed, 25 * kLine, 10 * kCondensed, f);
    EXPECT_EQ(Find(page2, "Front-7-8"), nullptr);
  }
}

// The least distance of any word on any page from the page's edges.
double ClosestToAnEdge(const std::string& pdf) {
  const PdfInfo info = InfoOf(pdf);
  double closest = 1e9;
  for (int page = 1; page <= info.pages; ++page) {
    const std::vector<Word> words = WordsOf(pdf, page);
    EXPECT_FALSE(words.empty()) << "page " << page;
    for (const Word& w : words)
      closest = std::min({closest, w.xMin, w.yMin, info.width - w.xMax, info.height - w.yMax});
  }
  return closest;
}

// No glyph within 18 pt of a sheet's edge, nor within 4.5 pt of a continuous label's,
// with a full page of the widest lines and a label of full lines.
TEST(PdfPort, EveryGlyphInsideTheMargins) {
  std::vector<std::string> cards;
  for (int k = 0; k < 8; ++k) {
    std::vector<std::string> lines(16, std::string(47, 'W') + "X");
    cards.push_back(CardOf(lines));
  }
  struct Case {
    const char* papersize;
    PrintKind kind;
    std::string bytes;
    double margin;
  };
  const Case cases[] = {
      {"a4", PrintKind::Directory, DirectoryStream("06-14-1991", cards), 18},
      {"letter", PrintKind::Directory, DirectoryStream("06-14-1991", cards), 18},
      {"a4", PrintKind::Labels1Inch, LabelStream('1', cards), 4.5},
      {"letter", PrintKind::Labels1HalfInch, LabelStream('2', cards), 4.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.papersize);
    ScopedVariable papersize("PAPERSIZE", c.papersize);
    TempFolder folder;
    const std::string pdf = folder.File("cards.pdf");
    PrintToPdf(pdf, c.kind, c.bytes);
    const double closest = ClosestToAnEdge(pdf);
    EXPECT_GE(closest, c.margin - 0.01);
    EXPECT_LT(closest, c.margin + 20) << "the block should not shrink far more than it must";
  }
}

// The lines of page 1 in reading order, each FRONT line with its BACK line beside it.
TEST(PdfPort, DirectoryTextInReadingOrder) {
  TempFolder folder;
  const std::string pdf = folder.File("cards.pdf");
  PrintToPdf(pdf, PrintKind::Directory, DirectoryStream("06-14-1991", Cards(2)));
  std::vector<std::string> expected = {"NORVELLA DIRECTORY", "06-14-1991", std::string(80, '=')};
  for (int k = 1; k <= 2; ++k) {
    for (int i = 1; i <= 8; ++i) {
      std::string front = "Front-" + std::to_string(k) + "-" + std::to_string(i);
      std::string back = "Back-" + std::to_string(k) + "-" + std::to_string(i + 8);
      if (k == 1 && i == 2) front += " 3½ ╔══╗ café";
      if (k == 1 && i == 2) back += " ½ ║ Müller";
      expected.push_back(front + " " + back);
    }
    expected.push_back(std::string(80, '-'));
  }
  EXPECT_EQ(SqueezedLines(pdf, 1), expected);
}

// One label per page of a strip, the heading first; each label carries its card's
// printed lines, trailing spaces left out, and a blank card a blank label.
TEST(PdfPort, LabelRunsOneLabelPerPage) {
  struct Case {
    PrintKind kind;
    char choice;
    const char* size;
    int cardLines;
    const char* heading;
  };
  const Case cases[] = {{PrintKind::Labels1Inch, '1', "252 x 72", 6, "3½ by 1 labels"},
                        {PrintKind::Labels1HalfInch, '2', "252 x 108", 7, "3½ by 1½ labels"}};
  std::vector<std::string> cards = Cards(4);
  cards[2] = CardOf({});  // blank: it still gets its label
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TempFolder folder;
    const std::string pdf = folder.File("labels.pdf");
    PrintToPdf(pdf, c.kind, LabelStream(c.choice, cards));
    // The heading label, one per card, and none for the closing line's advance.
    EXPECT_EQ(PageSizes(pdf), std::vector<std::string>(5, c.size));
    EXPECT_EQ(SqueezedLines(pdf, 1), (std::vector<std::string>{"NORVELLA", c.heading}));
    for (int k = 1; k <= 4; ++k) {
      std::vector<std::string> expected;
      if (k != 3) {
        for (int i = 1; i <= c.cardLines; ++i) {
          std::string line = Cp437TextToUtf8(LineOf(cards[k - 1], i));
          expected.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
        }
      }
      EXPECT_EQ(SqueezedLines(pdf, k + 1), expected) << "label of card " << k;
    }
  }
}

// Every code page 437 glyph a card line can hold comes out of the PDF as its character.
TEST(PdfPort, EveryGlyphIsText) {
  std::string codes;
  for (int code = 33; code <= 254; ++code) codes += static_cast<char>(code);
  std::vector<std::string> lines;
  std::string card;
  for (size_t at = 0; at < codes.size(); at += 47) {
    std::string line = codes.substr(at, 47);
    line.resize(48, ' ');
    card += line;
    lines.push_back(Cp437TextToUtf8(codes.substr(at, 47)));
  }
  card.resize(768, ' ');
  ASSERT_LE(lines.size(), 6u);
  TempFolder folder;
  const std::string pdf = folder.File("glyphs.pdf");
  PrintToPdf(pdf, PrintKind::Labels1Inch, LabelStream('1', {card}));
  EXPECT_EQ(LayoutLines(pdf, 2), lines);
}

// The directory in the monospaced print font, labels in the label font (DejaVu Sans
// unless NORVELLA_LABEL_FONT names another).
TEST(PdfPort, FontEmbedded) {
  struct Case {
    PrintKind kind;
    std::string bytes;
    const char* setting;
    const char* font;
  };
  const Case cases[] = {
      {PrintKind::Directory, DirectoryStream("06-14-1991", Cards(1)), "DejaVu Sans", "DejaVuSansMono"},
      {PrintKind::Labels1Inch, LabelStream('1', Cards(1)), nullptr, "DejaVuSans"},
      {PrintKind::Labels1HalfInch, std::string("plain \x1bG heavy"), "DejaVu Sans Mono", "DejaVuSansMono"},
  };
  for (const Case& c : cases) {
    ScopedVariable labelFont("NORVELLA_LABEL_FONT", c.setting);
    TempFolder folder;
    const std::string pdf = folder.File("f.pdf");
    PrintToPdf(pdf, c.kind, c.bytes);
    const std::vector<PdfFont> fonts = FontsOf(pdf);
    ASSERT_FALSE(fonts.empty());
    for (const PdfFont& font : fonts) {
      // "ABCDEF+DejaVuSansMono-Bold": the subset's tag, the family, the style.
      const std::string family = font.name.substr(font.name.find('+') + 1);
      EXPECT_EQ(family.substr(0, family.find('-')), c.font) << font.name;
      EXPECT_TRUE(font.embedded) << font.name;
      EXPECT_TRUE(font.unicodeMap) << font.name;
    }
  }
}

TEST(PdfPort, DoubleStrikeIsHeavier) {
  std::string lines;
  for (int i = 0; i < 66; ++i)
    lines += "The Quick Brown Fox 1234567890 \xc9\xcd\xcd\xbb \xab The Quick Brown Fox\r\n";
  TempFolder folder;
  PrintToPdf(folder.File("light.pdf"), PrintKind::Directory, lines);
  PrintToPdf(folder.File("heavy.pdf"), PrintKind::Directory, "\x1bG" + lines);
  const double light = InkOf(folder.File("light.pdf"), 1, 100);
  const double heavy = InkOf(folder.File("heavy.pdf"), 1, 100);
  EXPECT_GT(light, 0.02);
  EXPECT_GT(heavy, light * 1.2) << "light " << light << ", heavy " << heavy;
}

TEST(PdfPort, EachRunReplacesTheFile) {
  TempFolder folder;
  const std::string pdf = folder.File("cards.pdf");
  auto port = MakePdfPort(pdf);
  port->BeginRun(PrintKind::Directory);
  port->Send(DirectoryStream("06-14-1991", Cards(10)));
  port->EndRun();
  EXPECT_EQ(InfoOf(pdf).pages, 2);
  port->BeginRun(PrintKind::Labels1HalfInch);
  port->Send(LabelStream('2', Cards(2)));
  port->EndRun();
  EXPECT_EQ(PageSizes(pdf), std::vector<std::string>(3, "252 x 108"));
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"cards.pdf"}) << "no temporary file left";
  struct stat info;
  ASSERT_EQ(::stat(pdf.c_str(), &info), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "made like any new file, not private";
}

TEST(PdfPort, NamesPdfFile) {
  const std::pair<const char*, bool> cases[] = {
      {"cards.pdf", true},     {"CARDS.PDF", true}, {"out/labels.Pdf", true},
      {"a.pdf", true},         {"vant.prn", false}, {"", false},
      {"pdf", false},          {"|lp.pdf", false},  {"cards.pdf.bak", false},
      {"/dev/usb/lp0", false},
  };
  for (const auto& [setting, pdf] : cases) EXPECT_EQ(NamesPdfFile(setting), pdf) << setting;
}

}  // namespace
}  // namespace norvella
