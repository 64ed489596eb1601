// A directory line is at most 80 columns of 10 per inch (the rules under each card), so
// the 8-inch print width is centred across the sheet; a card line on a label is 48
// condensed cells, centred across the 3½-inch label.
#include "printing/pdf/PageGeometry.h"

#include <algorithm>

#include "printing/pdf/PrinterInterpreter.h"
#include "storage/Card.h"

namespace norvella {
namespace {

constexpr int kDirectoryColumns = 80;
constexpr double kLabelWidth = 3.5 * 72;

PageGeometry LabelGeometry(int lines) {
  PageGeometry label;
  label.width = kLabelWidth;
  label.height = lines * kPointsPerLine;
  label.left = (kLabelWidth - kLineLength * kCondensedCell * kPointsPerUnit) / 2;
  label.top = 0;
  label.linesPerForm = lines;
  return label;
}

}  // namespace

PageGeometry GeometryFor(PrintKind kind, const PaperSize& paper) {
  switch (kind) {
    case PrintKind::Labels1Inch:
      return LabelGeometry(6);
    case PrintKind::Labels1HalfInch:
      return LabelGeometry(9);
    case PrintKind::Directory:
      break;
  }
  PageGeometry page;
  page.width = paper.width;
  page.height = paper.height;
  page.left = std::max(0.0, (paper.width - kDirectoryColumns * kNormalCell * kPointsPerUnit) / 2);
  page.top = std::max(0.0, (paper.height - kDirectoryFormLines * kPointsPerLine) / 2);
  page.linesPerForm = kDirectoryFormLines;
  return page;
}

}  // namespace norvella
