// A sheet of labels as the label template catalogue describes it: the paper, one label's
// shape and size, the margin inside it that text keeps clear of, and the layouts that
// repeat the label across the sheet. Lengths are PDF points (1/72 inch) from the sheet's
// top-left corner. A template that Fault() finds nothing wrong with has at most
// kMostLabelsPerSheet labels, every length finite, none negative, none above kLongestLength.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvella {

// More labels than this on one sheet is a slip in the template, not a sheet.
constexpr int64_t kMostLabelsPerSheet = 10'000;
// 200 inches, the largest page the PDF format's readers take.
constexpr double kLongestLength = 14'400;

enum class LabelShape { Rectangle, Round, Ellipse, Cd };

// nx x ny labels, the first at (x0, y0), the next across dx further, the next down dy.
struct LabelLayout {
  int nx = 1, ny = 1;
  double x0 = 0, y0 = 0, dx = 0, dy = 0;

  bool operator==(const LabelLayout&) const = default;
};

struct LabelTemplate {
  std::string brand;
  std::string part;
  std::string description;
  std::string paper;  // the catalogue's paper id ("A4", "US-Letter"), "Other" for a size of its own
  double paperWidth = 0;
  double paperHeight = 0;
  LabelShape shape = LabelShape::Rectangle;
  double labelWidth = 0;  // a round or CD label: its diameter both ways
  double labelHeight = 0;
  double markupMargin = 0;
  std::vector<LabelLayout> layouts;

  std::string Name() const { return brand + " " + part; }
  // The sum over the layouts, never overflowing (it stops at the largest int64_t).
  int64_t LabelsPerSheet() const;
  // What makes the template no sheet to print on, as "has ..." to follow its name:
  // a length that is not finite, negative, above kLongestLength or (the paper's and
  // the label's sizes) zero, a layout of no labels, more than kMostLabelsPerSheet
  // labels. Nothing when it is fit.
  std::optional<std::string> Fault() const;
};

// One label's rectangle on the sheet.
struct LabelRect {
  double x = 0, y = 0, width = 0, height = 0;
};

// Every label of the sheet in the order cards fill them: layout by layout, each row by
// row from the top, left to right. Throws Failure naming the template when Fault() finds
// something wrong with it.
std::vector<LabelRect> LabelsInOrder(const LabelTemplate& sheet);

}  // namespace norvella
