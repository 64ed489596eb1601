// Templates are listed by name, case aside, so that one brand's parts stand together.
#include "cli/commands/LabelsCommand.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/Failure.h"
#include "base/Text.h"
#include "printers/templates/TemplateCatalogue.h"

namespace norvella {
namespace {

// The format must take exactly two doubles. A result longer than 63 characters is cut to fit the
// buffer.
std::string Formatted(const char* format, double a, double b) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Text already as wide as the column is returned whole, never cut, so a long value pushes the rest
// of its line to the right.
std::string Padded(std::string text, size_t width) {
  // Widths count characters, not the bytes of UTF-8 ones.
  size_t shown = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is two bytes but
  // counts as one, so padding it to 3 adds two spaces.
  for (char c : text) shown += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (shown < width) text.append(width - shown, ' ');
  return text;
}

std::string PaperOf(const LabelTemplate& sheet) {
  if (sheet.paper != "Other" && !sheet.paper.empty()) return sheet.paper;
  // Sizes are in points, 72 to the inch, and an inch is 25.4 mm: 612 x 792 becomes "216 x 279 mm".
  return Formatted("%.0f x %.0f mm", sheet.paperWidth * 25.4 / 72, sheet.paperHeight * 25.4 / 72);
}

// Shapes other than a rectangle are marked in words, since a width and a height alone cannot tell
// a round label from a square one.
std::string DescriptionOf(const LabelTemplate& sheet) {
  switch (sheet.shape) {
    case LabelShape::Round:
      return "(round) " + sheet.description;
    case LabelShape::Ellipse:
      return "(elliptical) " + sheet.description;
    case LabelShape::Cd:
      return "(CD) " + sheet.description;
    case LabelShape::Rectangle:
      break;
  }
  return sheet.description;
}

}  // namespace

std::vector<std::string> TemplateListing(const std::vector<const LabelTemplate*>& templates) {
  // Only this copy of the pointers is sorted; the caller's order stays as it was.
  std::vector<const LabelTemplate*> sorted = templates;
  // The sort is stable, so names that differ only in case keep the order they came in.
  std::stable_sort(sorted.begin(), sorted.end(), [](const LabelTemplate* a, const LabelTemplate* b) {
    return AsciiLower(a->Name()) < AsciiLower(b->Name());
  });
  // Starts at the length of the heading "TEMPLATE", so the heading fits even when the names are
  // shorter.
  size_t nameWidth = 8;
  for (const LabelTemplate* sheet : sorted) nameWidth = std::max(nameWidth, sheet->Name().size());
  std::vector<std::string> lines;
  lines.push_back(Padded("TEMPLATE", nameWidth) + "  " + Padded("LABEL (mm)", 15) + "  " +
                  Padded("(inches)", 13) + "  " + "PER SHEET  " + Padded("PAPER", 13) + "  DESCRIPTION");
  for (const LabelTemplate* sheet : sorted) {
    // A label of 288 x 96 points reads "101.6 x 33.9" here and "4.000 x 1.333" in the inches
    // column, which that text fills exactly.
    const std::string mm =
        Formatted("%.1f x %.1f", sheet->labelWidth * 25.4 / 72, sheet->labelHeight * 25.4 / 72);
    const std::string in = Formatted("%.3f x %.3f", sheet->labelWidth / 72, sheet->labelHeight / 72);
    std::string line = Padded(sheet->Name(), nameWidth) + "  " + Padded(mm, 15) + "  " + Padded(in, 13) +
                       "  " + Padded(std::to_string(sheet->LabelsPerSheet()), 9) + "  " +
                       Padded(PaperOf(*sheet), 13) + "  " + DescriptionOf(*sheet);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

int LabelsCommand(const std::vector<std::string>& words, FILE* out, FILE* err) {
  try {
    const TemplateCatalogue catalogue = TemplateCatalogue::Read(CatalogueFolder());
    const std::vector<const LabelTemplate*> found = catalogue.Matching(words);
    // A template left out is named with what is wrong with it, so that a user who looks
    // for it learns why a run will not take it.
    const std::vector<std::string> faults = catalogue.FaultsMatching(words);
    for (const std::string& fault : faults) std::fprintf(err, "norvella: left out: %s\n", fault.c_str());
    // The faults just printed already tell why nothing can be listed; the message below would
    // wrongly say that no template matched.
    if (found.empty() && !faults.empty()) return 1;
    if (found.empty()) {
      std::string asked;
      // The words are joined by single spaces, with none before the first, to quote the request in
      // one piece.
      for (const std::string& word : words) asked += (asked.empty() ? "" : " ") + word;
      std::fprintf(err, "norvella: no label template matches \"%s\"\n", asked.c_str());
      return 1;
    }
    for (const std::string& line : TemplateListing(found)) std::fprintf(out, "%s\n", line.c_str());
    return 0;
  } catch (const Failure& failure) {
    std::fprintf(err, "norvella: %s\n", failure.what());
    return 1;
  }
}

CommandSpec LabelsSpec() {
  // The words are optional, and -1 sets no upper limit on them.
  return {
      .name = "labels",
      .maxOperands = -1,
      .synopsis = "labels [WORD...]",
      .help =
          "Lists the sheet label templates whose brand, part or description holds every "
          "word: the name to give NORVELLA_LABELS, the label's size in millimetres and "
          "inches, the labels on a sheet and the paper.",
      .run = [](const ParsedCommand& command) { return LabelsCommand(command.operands, stdout, stderr); }};
}

}  // namespace norvella
