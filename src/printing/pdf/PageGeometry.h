// Where the forms of a print run land on PDF pages, in points (1/72 inch) from the
// page's top-left corner. A directory form is 66 lines on the user's paper, the block
// centred on the sheet; a label form is one label, its own page.
#pragma once

#include "console/Printer.h"
#include "printing/pdf/PaperSize.h"

namespace norvella {

constexpr int kDirectoryFormLines = 66;  // 11 inches of fanfold paper

struct PageGeometry {
  double width = 0;  // the page
  double height = 0;
  double left = 0;  // the left edge of print column 1
  double top = 0;   // the top of the form's first line
  int linesPerForm = 0;
};

PageGeometry GeometryFor(PrintKind kind, const PaperSize& paper);

// Printer units to points.
constexpr double kPointsPerUnit = 72.0 / 120.0;
constexpr double kPointsPerLine = 72.0 / 6.0;

}  // namespace norvella
