// The template reader over small catalogues of our own written in the catalogue's format:
// lengths in every unit, papers by id and of their own size, several layouts, equivalents
// (also across files), shapes, and templates or files that cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <optional>

#include "base/Failure.h"
#include "cli/commands/LabelsCommand.h"
#include "printers/pdf/PdfTestSupport.h"
#include "printers/templates/TemplateCatalogue.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// The units differ between the two sizes because the expectations below are in points: 8.5in by
// 11in must come out as 612 by 792, and the A4 millimetres are multiplied by 72 / 25.4.
constexpr const char* kPapers = R"(<?xml version="1.0"?>
<Glabels-paper-sizes>
  <Paper-size id="A4" _name="A4" pwg_size="iso_a4" width="210mm" height="297mm"/>
  <Paper-size id="US-Letter" _name="US Letter" pwg_size="na_letter" width="8.5in" height="11in"/>
</Glabels-paper-sizes>
)";

// Each template covers another way of writing the same facts: inches in 100, millimetres mixed
// with centimetres in 200, points in 300, and the description with or without its leading
// underscore. The empty x0 of 200 is expected to read as 0, and the radius of 18pt in 300 as a
// label 36 points wide and high. 400 and 401 each hold one value that is no number, a length and a
// count.
constexpr const char* kFirstFile = R"(<?xml version="1.0"?>
<Glabels-templates>
  <!-- two layouts: a row of two wide labels above a block of 2 x 3 -->
  <Template brand="Norv" part="100" size="US-Letter" _description="Mixed Address Labels">
    <Meta category="label"/>
    <Label-rectangle id="0" width="2.5in" height="1.25in" round="0.0625in" x_waste="0" y_waste="0">
      <Markup-margin size="0.125in"/>
      <Layout nx="2" ny="1" x0="0.5in" y0="0.5in" dx="3in" dy="0"/>
      <Layout nx="2" ny="3" x0="0.5in" y0="2.5in" dx="3in" dy="1.5in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Norv" part="200" size="Other" width="50mm" height="2cm" description="Roll">
    <Label-rectangle id="0" width="50mm" height="20mm" round="0">
      <Markup-margin size="1.5mm"/>
      <Layout nx="1" ny="1" x0="" y0="0"/>
    </Label-rectangle>
  </Template>
  <Template brand="Norv" part="201" equiv="200" _description="Roll, white"/>
  <Template brand="Norv" part="300" size="A4" _description="Round Stickers">
    <Label-round id="0" radius="18pt" waste="0">
      <Markup-margin size="9pt"/>
      <Layout nx="4" ny="5" x0="36pt" y0="36pt" dx="72pt" dy="72pt"/>
    </Label-round>
  </Template>
  <Template brand="Norv" part="400" size="A4" _description="Bad">
    <Label-rectangle id="0" width="wide" height="1in">
      <Layout nx="1" ny="1" x0="0" y0="0"/>
    </Label-rectangle>
  </Template>
  <Template brand="Norv" part="401" size="A4" _description="No count">
    <Label-rectangle id="0" width="1in" height="1in">
      <Layout nx="two" ny="1" x0="0" y0="0"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>
)";

// In a later file, with a name space, and an equivalent of a template of the first.
constexpr const char* kSecondFile = R"(<?xml version="1.0"?>
<Glabels-templates xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="Other Brand" part="X-1" equiv="X-2"/>
  <Template brand="Norv" part="100-B" equiv="100"/>
  <Template brand="Other Brand" part="X-2" size="A4" _description="Tiny">
    <Label-ellipse id="0" width="72" height="36" waste="0">
      <Layout nx="2" ny="2" x0="10" y0="10" dx="100" dy="50"/>
    </Label-ellipse>
  </Template>
</Glabels-templates>
)";

// A catalogue folder holding the two files, the paper sizes and a file that is no template file.
class TemplateCatalogueTest : public ::testing::Test {
 protected:
  // Runs before each test's body, so a test may add further files to the folder before it calls
  // Read.
  void SetUp() override {
    WriteFile(folder_.File("paper-sizes.xml"), kPapers);
    WriteFile(folder_.File("a-templates.xml"), kFirstFile);
    WriteFile(folder_.File("b-templates.xml"), kSecondFile);
    // This text is not XML. A broken template file makes Read throw, as FilesThatCannotBeRead
    // shows, so the other tests pass only if this file is passed over.
    WriteFile(folder_.File("categories.xml"), "not read");
  }
  // GoogleTest makes a new fixture object for each test, and with it a new folder. Two tests write
  // a c-templates.xml with different contents, and neither sees the other's.
  TempFolder folder_;
};

// A bare number counts as points. A unit must follow the number directly and be the whole rest of
// the text, which is why "1 in" and "1inch" give nothing.
TEST(ParseLength, Units) {
  // An inch is 72 points and a pica 12, so 0.15625in is 0.15625 * 72 = 11.25 and 6pc is 72, while
  // 25.4mm and 2.54cm are both one inch.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"72", 72},
      {"72pt", 72},
      {"1in", 72},
      {"0.15625in", 11.25},
      {"25.4mm", 72},
      {"2.54cm", 72},
      {"6pc", 72},
      {"5.66929pt", 5.66929},
      {"", std::nullopt},
      {"in", std::nullopt},
      {"1 in", std::nullopt},
      {"1inch", std::nullopt},
      {"wide", std::nullopt},
  };
  for (const auto& [text, points] : cases) {
    const std::optional<double> length = ParseLength(text);
    // An ASSERT leaves the test on a mismatch, so the line below never dereferences an empty
    // length.
    ASSERT_EQ(length.has_value(), points.has_value()) << '"' << text << '"';
    if (points) {
      EXPECT_NEAR(*length, *points, 1e-9) << text;
    }
  }
}

// The table is the whole readable content of the fixture files, equivalents included, with lengths
// already in points.
TEST_F(TemplateCatalogueTest, Templates) {
  struct Case {
    const char* name;
    const char* description;
    const char* paper;
    double paperWidth, paperHeight;
    LabelShape shape;
    double width, height, margin;
    std::vector<LabelLayout> layouts;
  };
  // The fields are nx, ny, x0, y0, dx, dy, in points: 0.5in is 36, 3in is 216, 2.5in is 180 and
  // 1.5in is 108.
  const LabelLayout mixedRow{2, 1, 36, 36, 216, 0}, mixedBlock{2, 3, 36, 180, 216, 108};
  const double mm = 72 / 25.4;
  // An equivalent takes paper, shape, sizes and layouts from its target. 201 keeps the description
  // it gives itself, while 100-B and X-1 give none and take the target's. X-1 stands before X-2 in
  // its file and 100-B points into another file, so targets cannot be looked up only among the
  // templates already read from the same file. 400 and 401 are missing here because they are left
  // out.
  const Case cases[] = {
      {"Norv 100",
       "Mixed Address Labels",
       "US-Letter",
       612,
       792,
       LabelShape::Rectangle,
       180,
       90,
       9,
       {mixedRow, mixedBlock}},
      {"Norv 100-B",
       "Mixed Address Labels",
       "US-Letter",
       612,
       792,
       LabelShape::Rectangle,
       180,
       90,
       9,
       {mixedRow, mixedBlock}},
      {"Norv 200",
       "Roll",
       "Other",
       50 * mm,
       20 * mm,
       LabelShape::Rectangle,
       50 * mm,
       20 * mm,
       1.5 * mm,
       {{1, 1, 0, 0, 0, 0}}},
      {"Norv 201",
       "Roll, white",
       "Other",
       50 * mm,
       20 * mm,
       LabelShape::Rectangle,
       50 * mm,
       20 * mm,
       1.5 * mm,
       {{1, 1, 0, 0, 0, 0}}},
      {"Norv 300",
       "Round Stickers",
       "A4",
       210 * mm,
       297 * mm,
       LabelShape::Round,
       36,
       36,
       9,
       {{4, 5, 36, 36, 72, 72}}},
      {"Other Brand X-2",
       "Tiny",
       "A4",
       210 * mm,
       297 * mm,
       LabelShape::Ellipse,
       72,
       36,
       0,
       {{2, 2, 10, 10, 100, 50}}},
      {"Other Brand X-1",
       "Tiny",
       "A4",
       210 * mm,
       297 * mm,
       LabelShape::Ellipse,
       72,
       36,
       0,
       {{2, 2, 10, 10, 100, 50}}},
  };
  const TemplateCatalogue catalogue = TemplateCatalogue::Read(folder_.path());
  // The loop finds templates that are missing or wrong; only this count would show one too many,
  // such as 400 slipping in.
  EXPECT_EQ(catalogue.templates().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LabelTemplate* t = catalogue.Find(c.name);
    // Stops here on a missing template, since the lines below dereference it.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Name(), c.name);
    EXPECT_EQ(t->description, c.description);
    EXPECT_EQ(t->paper, c.paper);
    EXPECT_NEAR(t->paperWidth, c.paperWidth, 1e-6);
    EXPECT_NEAR(t->paperHeight, c.paperHeight, 1e-6);
    EXPECT_EQ(t->shape, c.shape);
    EXPECT_NEAR(t->labelWidth, c.width, 1e-6);
    EXPECT_NEAR(t->labelHeight, c.height, 1e-6);
    EXPECT_NEAR(t->markupMargin, c.margin, 1e-6);
    EXPECT_EQ(t->layouts, c.layouts);
  }
  // Both layouts count: 2 x 1 + 2 x 3 = 8.
  EXPECT_EQ(catalogue.Find("Norv 100")->LabelsPerSheet(), 8);
}

// Find ignores case and surplus spaces but wants brand and part complete: neither "Norv 10" nor
// "100" alone finds Norv 100.
TEST_F(TemplateCatalogueTest, FindingByName) {
  const TemplateCatalogue catalogue = TemplateCatalogue::Read(folder_.path());
  const std::pair<const char*, const char*> cases[] = {
      {"Norv 100", "Norv 100"},
      {"norv 100", "Norv 100"},
      {"  NORV   100 ", "Norv 100"},
      {"other brand x-1", "Other Brand X-1"},
      {"Norv 10", nullptr},
      {"100", nullptr},
      {"Norv", nullptr},
  };
  for (const auto& [asked, found] : cases) {
    const LabelTemplate* t = catalogue.Find(asked);
    // Both sides turn a null pointer into "(none)", so a wrong find and a wrong miss each print as
    // readable text.
    EXPECT_EQ(t ? t->Name() : "(none)", found ? found : "(none)") << asked;
  }
  // The second argument caps how many names come back, and the best match comes first: Norv 100 is
  // the asked name with one more character.
  EXPECT_EQ(catalogue.Nearest("norv 10", 2), (std::vector<std::string>{"Norv 100", "Norv 200"}));
  EXPECT_EQ(catalogue.Nearest("Other X-2", 1), (std::vector<std::string>{"Other Brand X-2"}));
  EXPECT_EQ(catalogue.Nearest("x-1", 1), (std::vector<std::string>{"Other Brand X-1"})) << "the part alone";
}

// Every word asked must match, in any case of letters, but different words may match in different
// fields. "norv" with "tiny" finds nothing, because the template described as Tiny has another
// brand.
TEST_F(TemplateCatalogueTest, MatchingWords) {
  const TemplateCatalogue catalogue = TemplateCatalogue::Read(folder_.path());
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> names;
  };
  // The order of the names is compared too: X-2, which is written out, comes before its equivalent
  // X-1, although the file has them the other way round.
  const Case cases[] = {
      {{"norv", "ADDRESS"}, {"Norv 100", "Norv 100-B"}},  // brand and description
      {{"20"}, {"Norv 200", "Norv 201"}},                 // a part's beginning
      {{"x-"}, {"Other Brand X-2", "Other Brand X-1"}},
      {{"roll", "white"}, {"Norv 201"}},
      {{"norv", "tiny"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const LabelTemplate* t : catalogue.Matching(c.words)) names.push_back(t->Name());
    EXPECT_EQ(names, c.names) << c.words[0];
  }
  // No words means no condition, so the whole catalogue comes back.
  EXPECT_EQ(catalogue.Matching({}).size(), catalogue.templates().size());
}

// A template whose numbers cannot be read is left out with its fault; the rest stay.
TEST_F(TemplateCatalogueTest, TemplatesThatCannotBeRead) {
  const TemplateCatalogue catalogue = TemplateCatalogue::Read(folder_.path());
  EXPECT_EQ(catalogue.Find("Norv 400"), nullptr);
  // The fault is found by a name in small letters, yet the message spells the name as the file
  // does and begins with that file's path.
  EXPECT_EQ(catalogue.FaultOf("norv 400"),
            folder_.File("a-templates.xml") +
                ": the template Norv 400 has the width \"wide\", which is not a length");
  EXPECT_EQ(
      catalogue.FaultOf("Norv 401"),
      folder_.File("a-templates.xml") + ": the template Norv 401 has the nx \"two\", which is not a count");
  // A template that was read has no fault at all, which is different from an empty one.
  EXPECT_EQ(catalogue.FaultOf("Norv 100"), std::nullopt);
}

// Templates that no sheet can be laid out from are left out with what is wrong, so that
// neither a label run nor the listing meets them: lengths that are not finite, zero sizes,
// counts whose product would overflow or fill memory with positions. Exactly the most
// labels a sheet may have is still a sheet.
TEST_F(TemplateCatalogueTest, TemplatesNoSheetCanBeLaidOutFrom) {
  // The attributes are kept as raw XML, so a case can leave one out or give it a value that no
  // number type could hold.
  struct Case {
    const char* part;
    const char* sheet;  // the Template element's size attributes
    const char* label;  // the Label-rectangle's attributes
    const char* layouts;
    const char* fault;  // "" for a template that is kept
  };
  // Some values fail while being read and others only against the limits. 1e308in is a finite
  // number until it is multiplied by 72, and -1in is refused as a length, while 0 is a length but
  // no label width. 506 is refused on nx alone, before any product is formed. 507 has 100 x 100 +
  // 1 = 10001 labels, so the layouts are summed. 508 lies at 300 * 72 = 21600 points. 510 has
  // exactly 100 x 100 = 10000 and is kept.
  const Case cases[] = {
      {"501", R"(size="A4")", R"(width="nan" height="1in")", R"(<Layout nx="1" ny="1"/>)",
       R"(has the width "nan", which is not a length)"},
      {"502", R"(size="A4")", R"(width="1in" height="inf")", R"(<Layout nx="1" ny="1"/>)",
       R"(has the height "inf", which is not a length)"},
      {"503", R"(size="A4")", R"(width="1e308in" height="1in")", R"(<Layout nx="1" ny="1"/>)",
       R"(has the width "1e308in", which is not a length)"},
      {"504", R"(size="A4")", R"(width="0" height="1in")", R"(<Layout nx="1" ny="1"/>)",
       "has the label width 0 pt, where a sheet takes more than 0 to 14400 pt"},
      {"505", R"(size="Other" width="0mm" height="2in")", R"(width="1in" height="1in")",
       R"(<Layout nx="1" ny="1"/>)", "has the paper width 0 pt, where a sheet takes more than 0 to 14400 pt"},
      {"506", R"(size="A4")", R"(width="1in" height="1in")",
       R"(<Layout nx="2000000000" ny="2000000000" dx="1" dy="1"/>)",
       R"(has the nx "2000000000", more labels than the 10000 a sheet may have)"},
      {"507", R"(size="A4")", R"(width="1in" height="1in")",
       R"(<Layout nx="100" ny="100"/><Layout nx="1" ny="1"/>)",
       "has 10001 labels a sheet, more than the 10000 a sheet may have"},
      {"508", R"(size="A4")", R"(width="1in" height="1in")", R"(<Layout nx="1" ny="1" x0="300in"/>)",
       "has a layout placed at 21600 pt, where a sheet takes 0 to 14400 pt"},
      {"509", R"(size="A4")", R"(width="-1in" height="1in")", R"(<Layout nx="1" ny="1"/>)",
       R"(has the width "-1in", which is not a length)"},
      {"510", R"(size="A4")", R"(width="1pt" height="1pt")", R"(<Layout nx="100" ny="100" dx="1" dy="1"/>)",
       ""},
  };
  // All cases share the description "Bounds", so the listing further down can ask for the whole
  // set with one word.
  std::string file = "<Glabels-templates>\n";
  for (const Case& c : cases) {
    file += std::string("<Template brand=\"Norv\" part=\"") + c.part + "\" " + c.sheet +
            " _description=\"Bounds\"><Label-rectangle id=\"0\" " + c.label + ">" + c.layouts +
            "</Label-rectangle></Template>\n";
  }
  // The equivalent of a template left out goes with it.
  file += "<Template brand=\"Norv\" part=\"506-B\" equiv=\"506\"/>\n</Glabels-templates>\n";
  WriteFile(folder_.File("c-templates.xml"), file);

  const TemplateCatalogue catalogue = TemplateCatalogue::Read(folder_.path());
  // Collects the lines expected on the error output, in the order of the templates in the file;
  // the last check picks two of them by index.
  std::vector<std::string> faults;
  for (const Case& c : cases) {
    const std::string name = std::string("Norv ") + c.part;
    SCOPED_TRACE(name);
    if (*c.fault == '\0') {
      ASSERT_NE(catalogue.Find(name), nullptr);
      EXPECT_EQ(catalogue.Find(name)->LabelsPerSheet(), 10000);
      // Counting alone is not enough at the limit: the 10000 positions must really be made.
      EXPECT_EQ(LabelsInOrder(*catalogue.Find(name)).size(), 10000u);
      continue;
    }
    EXPECT_EQ(catalogue.Find(name), nullptr);
    const std::string fault = folder_.File("c-templates.xml") + ": the template " + name + " " + c.fault;
    EXPECT_EQ(catalogue.FaultOf(name), fault);
    faults.push_back("norvella: left out: " + fault);
    // 506-B carries the fault of its target, with the target's name in it, so the same line is
    // expected twice.
    if (std::string(c.part) == "506") faults.push_back("norvella: left out: " + fault);  // 506-B
  }
  EXPECT_EQ(catalogue.FaultOf("Norv 506-B"), catalogue.FaultOf("Norv 506"));

  // The listing shows what is fit and names what was left out on the error output.
  TempFolder output;
  // The command writes to C streams, so files stand in for them. They lie in a folder of their
  // own, apart from the catalogue being read.
  FILE* out = std::fopen(output.File("out").c_str(), "w");
  FILE* err = std::fopen(output.File("err").c_str(), "w");
  // Points the command at this catalogue until the end of the test, when the former value comes
  // back.
  testing::ScopedVariable own("NORVELLA_LABEL_TEMPLATES", folder_.path().c_str());
  // The result is 0 although templates were left out, because 510 could still be listed. 400 and
  // 401 do not match "bounds", so their faults are not expected either.
  EXPECT_EQ(LabelsCommand({"bounds"}, out, err), 0);
  // Closing writes out what the streams still buffer; without it the files could be read too
  // early.
  std::fclose(out);
  std::fclose(err);
  // One point is 25.4 / 72 = 0.353 mm and 1 / 72 = 0.0139 inches, shown as 0.4 and 0.014.
  EXPECT_EQ(ReadFile(output.File("out")),
            "TEMPLATE  LABEL (mm)       (inches)       PER SHEET  PAPER          DESCRIPTION\n"
            "Norv 510  0.4 x 0.4        0.014 x 0.014  10000      A4             Bounds\n");
  std::string shown;
  for (const std::string& line : faults) shown += line + "\n";
  EXPECT_EQ(ReadFile(output.File("err")), shown);

  // Only templates left out: the listing fails.
  err = std::fopen(output.File("err").c_str(), "w");
  // "506" matches both 506 and 506-B, and neither can be listed.
  EXPECT_EQ(LabelsCommand({"norv", "506"}, stdout, err), 1);
  std::fclose(err);
  // Opening with "w" emptied the file, so only this call's lines are there. Indexes 5 and 6 are
  // 506 and 506-B, after the five faults of 501 to 505.
  EXPECT_EQ(ReadFile(output.File("err")), faults[5] + "\n" + faults[6] + "\n");
}

// A sheet made by hand is checked as the catalogue's are: its count never overflows and
// no positions are made for it.
TEST(LabelTemplate, CountsNeverOverflow) {
  LabelTemplate sheet;
  sheet.brand = "Norv";
  sheet.part = "1";
  sheet.paperWidth = sheet.paperHeight = 612;
  sheet.labelWidth = sheet.labelHeight = 72;
  // One layout has 4e18 labels, which still fits in 64 signed bits (about 9.2e18), but three or
  // more do not. The sum must therefore stop at the largest value instead of wrapping to a small
  // or negative count that would pass the limit.
  sheet.layouts.assign(4, LabelLayout{2'000'000'000, 2'000'000'000, 0, 0, 1, 1});
  EXPECT_EQ(sheet.LabelsPerSheet(), std::numeric_limits<int64_t>::max());
  try {
    LabelsInOrder(sheet);
    // Reached only when nothing was thrown; without it a missing failure would let the test pass.
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(),
                 "the template Norv 1 has 9223372036854775807 labels a sheet, more than the 10000 a sheet "
                 "may have");
  }
  // Back to a single label, so that the count is in order and the height is the only thing left to
  // complain about.
  sheet.layouts = {LabelLayout{1, 1, 0, 0, 0, 0}};
  // NaN is false in every ordered comparison. A check for "0 or less, or above 14400" would let it
  // through; the check has to ask whether the value lies inside the range.
  sheet.labelHeight = std::nan("");
  EXPECT_EQ(sheet.Fault(), "has the label height nan pt, where a sheet takes more than 0 to 14400 pt");
}

// Unlike one bad number, which costs one template, a file that is not well-formed or a missing
// folder fails the whole Read.
TEST_F(TemplateCatalogueTest, FilesThatCannotBeRead) {
  // Neither element is closed, so the file ends too early for an XML parser.
  WriteFile(folder_.File("c-templates.xml"), "<Glabels-templates>\n  <Template brand=\"N\" part=\"1\">\n");
  try {
    TemplateCatalogue::Read(folder_.path());
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    // rfind from position 0 asks whether the message begins with this text. The line number and
    // the wording after it are left open.
    EXPECT_EQ(std::string(failure.what()).rfind(folder_.File("c-templates.xml") + ": line ", 0), 0)
        << failure.what();
  }
  try {
    TemplateCatalogue::Read(folder_.File("no-such-folder"));
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what())
                  .rfind(folder_.File("no-such-folder") + ": No such file or directory (", 0),
              0)
        << failure.what();
  }
}

// Cards fill the labels layout by layout, each row by row, left to right.
TEST_F(TemplateCatalogueTest, LabelsInOrder) {
  const TemplateCatalogue catalogue = TemplateCatalogue::Read(folder_.path());
  std::vector<std::pair<double, double>> corners;
  for (const LabelRect& r : LabelsInOrder(*catalogue.Find("Norv 100"))) {
    EXPECT_EQ(r.width, 180);
    EXPECT_EQ(r.height, 90);
    corners.push_back({r.x, r.y});
  }
  // A corner is x0 + column * dx, y0 + row * dy. The upper row gives x 36 and 36 + 216 = 252 at y
  // 36; the block below starts at y 180 and steps by 108 to 288 and 396.
  EXPECT_EQ(corners,
            (std::vector<std::pair<double, double>>{
                {36, 36}, {252, 36}, {36, 180}, {252, 180}, {36, 288}, {252, 288}, {36, 396}, {252, 396}}));
}

// The listing: sorted by name, a paper of its own shown by its size, shapes other than
// rectangles said before the description.
TEST_F(TemplateCatalogueTest, Listing) {
  const TemplateCatalogue catalogue = TemplateCatalogue::Read(folder_.path());
  // The sizes are rounded for display: 2.5 inches are 63.5 mm, 1.25 inches are 31.75 mm and shown
  // as 31.8. The 36 points of Norv 300 are 12.7 mm, and its 4 x 5 labels give 20 a sheet.
  EXPECT_EQ(
      TemplateListing(catalogue.Matching({"norv", "r"})),
      (std::vector<std::string>{
          "TEMPLATE    LABEL (mm)       (inches)       PER SHEET  PAPER          DESCRIPTION",
          "Norv 100    63.5 x 31.8      2.500 x 1.250  8          US-Letter      Mixed Address Labels",
          "Norv 100-B  63.5 x 31.8      2.500 x 1.250  8          US-Letter      Mixed Address Labels",
          "Norv 200    50.0 x 20.0      1.969 x 0.787  1          50 x 20 mm     Roll",
          "Norv 201    50.0 x 20.0      1.969 x 0.787  1          50 x 20 mm     Roll, white",
          "Norv 300    12.7 x 12.7      0.500 x 0.500  20         A4             (round) Round Stickers",
      }));
}

TEST(CatalogueFolder, VariableThenDataFolders) {
  TempFolder folder;
  ::mkdir((folder.path() + "/b").c_str(), 0700);
  ::mkdir((folder.path() + "/b/libglabels-3.0").c_str(), 0700);
  ::mkdir((folder.path() + "/b/libglabels-3.0/templates").c_str(), 0700);
  // Folder "a" is never made, so the search has to go on past it to the second entry.
  const std::string dataDirs = folder.File("a") + ":" + folder.File("b");
  testing::ScopedVariable dirs("XDG_DATA_DIRS", dataDirs.c_str());
  {
    // A null value unsets the variable, so one set in the developer's own environment cannot
    // decide the result. The block ends its scope before the next value is set.
    testing::ScopedVariable own("NORVELLA_LABEL_TEMPLATES", nullptr);
    EXPECT_EQ(CatalogueFolder(), folder.File("b/libglabels-3.0/templates"));
  }
  // The test's own variable wins over the data folders, and its folder is returned although "mine"
  // does not exist.
  testing::ScopedVariable own("NORVELLA_LABEL_TEMPLATES", folder.File("mine").c_str());
  EXPECT_EQ(CatalogueFolder(), folder.File("mine"));
}

}  // namespace
}  // namespace norvella
