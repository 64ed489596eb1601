// Where the forms of a print run land on PDF pages, in points (1/72 inch) from the
// page's top-left corner. A directory form is drawn in its own points (printer units and
// 1/6-inch lines turned into points), then placed: moved and scaled uniformly. A label
// is the area its address may take: the label less its markup margin (or, on a
// continuous strip, the 4.5 pt inset), turned a quarter turn on labels taller than wide.
// A page holds one directory form, one label of a strip, or a sheet of labels, filled
// slot by slot.
#pragma once

#include <string>
#include <vector>

#include "printers/PrinterPort.h"
#include "printers/pdf/PaperSize.h"
#include "printers/templates/LabelTemplate.h"

namespace norvella {

constexpr int kDirectoryFormLines = 66;  // 11 inches of fanfold paper
constexpr double kDirectoryMargin = 18;  // ¼ inch clear of every edge of the sheet
constexpr double kLabelMargin = 4.5;     // 1/16 inch clear of every edge of a continuous label

// Printer units to points.
constexpr double kPointsPerUnit = 72.0 / 120.0;
constexpr double kPointsPerLine = 72.0 / 6.0;

// What the pages of a run are, for a destination that must ask a printer for paper.
enum class PdfPaperKind { Directory, ContinuousLabels, LabelSheets };
struct PdfPaper {
  PdfPaperKind kind = PdfPaperKind::Directory;
  std::string name;  // the paper ("A4", "Letter"), "Custom" for a continuous label
  double width = 0;  // of every page
  double height = 0;
};

// Where one form goes: the page point its top-left corner lands on, its scale and its
// turn (a quarter turn clockwise: the corner is then the block's top-right one, the
// form's top facing the page's right edge).
struct Placement {
  double x = 0;
  double y = 0;
  double scale = 1;
  bool turned = false;

  bool operator==(const Placement&) const = default;
};

struct Area {
  double x = 0, y = 0, width = 0, height = 0;
};

// The block of `blockWidth` x `blockHeight` points centred in the area, turned when
// asked, scaled down uniformly when it does not fit (never up).
Placement FitBlock(double blockWidth, double blockHeight, const Area& area, bool turned);

// Where an address goes: inside `area`; turned, its lines run down the page, their tops
// facing the page's right edge.
struct LabelArea {
  Area area;
  bool turned = false;
};

struct RunLayout {
  PdfPaper paper;
  int linesPerForm = 0;
  // The places on one page, in the order forms fill them: directory forms' placements,
  // or for a label run the labels' areas.
  std::vector<Placement> slots;
  std::vector<LabelArea> labels;
  int firstSlot = 0;             // the slot the first form takes on the first page
  bool leaveOutHeading = false;  // the run's first form (the heading label) is not drawn
};

// The directory: 80 columns of 10 per inch by 66 lines, inside the margins of the paper.
RunLayout DirectoryLayout(const PaperSize& paper);
// A label run on a continuous strip: one label per page, 3½ inches wide.
RunLayout ContinuousLabelLayout(PrintKind kind);

// A label run on sheets of the template, one card per label from label `start` (1-based)
// of the first sheet; the heading label, there only to line up a strip, left out. A
// label taller than wide carries its address turned a quarter turn.
RunLayout SheetLayout(PrintKind kind, const LabelTemplate& sheet, int start);

// How many 1/6-inch lines one label of the run takes.
int LabelLines(PrintKind kind);

}  // namespace norvella
