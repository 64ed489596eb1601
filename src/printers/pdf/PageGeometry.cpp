// A directory form is 80 columns of 10 per inch (the rules under each card) by 66 lines,
// centred in the room the margins leave and shrunk only when it does not fit. A label's
// address is set later, to the area its label leaves inside the margin.
#include "printers/pdf/PageGeometry.h"

#include <algorithm>

#include "printers/pdf/PrinterInterpreter.h"

namespace norvella {
namespace {

constexpr int kDirectoryColumns = 80;
constexpr double kLabelWidth = 3.5 * 72;

Area Inside(double width, double height, double margin) {
  return {margin, margin, width - 2 * margin, height - 2 * margin};
}

}  // namespace

Placement FitBlock(double blockWidth, double blockHeight, const Area& area, bool turned) {
  const double across = turned ? blockHeight : blockWidth;
  const double down = turned ? blockWidth : blockHeight;
  Placement place;
  place.scale = std::min({1.0, area.width / across, area.height / down});
  place.turned = turned;
  place.x = area.x + (area.width - across * place.scale) / 2 + (turned ? across * place.scale : 0);
  place.y = area.y + (area.height - down * place.scale) / 2;
  return place;
}

int LabelLines(PrintKind kind) {
  return kind == PrintKind::Labels1HalfInch ? 9 : 6;
}

RunLayout DirectoryLayout(const PaperSize& paper) {
  RunLayout layout;
  layout.paper = {PdfPaperKind::Directory, paper.name, paper.width, paper.height};
  layout.linesPerForm = kDirectoryFormLines;
  layout.slots = {FitBlock(kDirectoryColumns * kNormalCell * kPointsPerUnit,
                           kDirectoryFormLines * kPointsPerLine,
                           Inside(paper.width, paper.height, kDirectoryMargin), false)};
  return layout;
}

RunLayout ContinuousLabelLayout(PrintKind kind) {
  const int lines = LabelLines(kind);
  const double height = lines * kPointsPerLine;
  RunLayout layout;
  layout.paper = {PdfPaperKind::ContinuousLabels, "Custom", kLabelWidth, height};
  layout.linesPerForm = lines;
  layout.labels = {{Inside(kLabelWidth, height, kLabelMargin), false}};
  return layout;
}

RunLayout SheetLayout(PrintKind kind, const LabelTemplate& sheet, int start) {
  const int lines = LabelLines(kind);
  RunLayout layout;
  layout.paper = {PdfPaperKind::LabelSheets, sheet.paper, sheet.paperWidth, sheet.paperHeight};
  layout.linesPerForm = lines;
  for (const LabelRect& label : LabelsInOrder(sheet)) {
    // A template without a margin gets the strip's inset; a margin that leaves no room
    // (a catalogue slip) is taken as none.
    const double wanted = sheet.markupMargin > 0 ? sheet.markupMargin : kLabelMargin;
    const bool room = 2 * wanted < std::min(label.width, label.height);
    const double margin = room ? wanted : 0;
    const Area inside{label.x + margin, label.y + margin, label.width - 2 * margin,
                      label.height - 2 * margin};
    layout.labels.push_back({inside, label.height > label.width});
  }
  layout.firstSlot = start - 1;
  layout.leaveOutHeading = true;
  return layout;
}

}  // namespace norvella
