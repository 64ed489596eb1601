// A template is checked whole before anything is laid out on it, so that no count or
// position below ever overflows: at most kMostLabelsPerSheet labels, every length a
// finite number of points no longer than kLongestLength.
#include "printers/templates/LabelTemplate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/Failure.h"

namespace norvella {

namespace {

// Judges whether a template can be laid out and turns its layouts into label rectangles.
// LabelsInOrder asks Fault first and throws on what it answers, so the reserve and the positions
// after it work on bounded numbers. Fault takes its total from LabelsPerSheet, which has to keep
// within range by itself, since the counts have no upper bound yet at that point.
std::string Points(double length) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", length);
  return text;
}

}  // namespace

int64_t LabelTemplate::LabelsPerSheet() const {
  // Each product fits (both counts are ints); the sum stops at the largest value.
  int64_t count = 0;
  for (const LabelLayout& layout : layouts) {
    // The clamp to 0 keeps two negative counts, say -2 and -3, from multiplying to 6 labels.
    const int64_t labels = static_cast<int64_t>(std::max(layout.nx, 0)) * std::max(layout.ny, 0);
    count = labels > std::numeric_limits<int64_t>::max() - count ? std::numeric_limits<int64_t>::max()
                                                                 : count + labels;
  }
  return count;
}

std::optional<std::string> LabelTemplate::Fault() const {
  const struct {
    const char* name;
    double length;
    bool positive;
  } lengths[] = {{"paper width", paperWidth, true},
                 {"paper height", paperHeight, true},
                 {"label width", labelWidth, true},
                 {"label height", labelHeight, true},
                 {"markup margin", markupMargin, false}};
  for (const auto& [name, length, positive] : lengths) {
    // NaN compares false with everything, so the isfinite test alone catches it. A zero markup
    // margin passes.
    if (!std::isfinite(length) || length < 0 || (positive && length == 0) || length > kLongestLength)
      return "has the " + std::string(name) + " " + Points(length) + " pt, where a sheet takes " +
             (positive ? "more than 0" : "0") + " to " + Points(kLongestLength) + " pt";
  }
  if (layouts.empty()) return "has no layout";
  for (const LabelLayout& layout : layouts) {
    if (layout.nx < 1 || layout.ny < 1)
      return "has a layout of " + std::to_string(layout.nx) + " x " + std::to_string(layout.ny) + " labels";
    // Steps of 0 pass, as a layout of one column or one row may leave dx or dy out.
    for (const double length : {layout.x0, layout.y0, layout.dx, layout.dy}) {
      if (!std::isfinite(length) || length < 0 || length > kLongestLength)
        return "has a layout placed at " + Points(length) + " pt, where a sheet takes 0 to " +
               Points(kLongestLength) + " pt";
    }
  }
  const int64_t labels = LabelsPerSheet();
  if (labels > kMostLabelsPerSheet) {
    return "has " + std::to_string(labels) + " labels a sheet, more than the " +
           std::to_string(kMostLabelsPerSheet) + " a sheet may have";
  }
  return std::nullopt;
}

std::vector<LabelRect> LabelsInOrder(const LabelTemplate& sheet) {
  // The fault begins with "has", so it completes the sentence after the name.
  if (const auto fault = sheet.Fault()) throw Failure("the template " + sheet.Name() + " " + *fault);
  std::vector<LabelRect> labels;
  labels.reserve(static_cast<size_t>(sheet.LabelsPerSheet()));
  for (const LabelLayout& layout : sheet.layouts) {
    for (int row = 0; row < layout.ny; ++row) {
      for (int column = 0; column < layout.nx; ++column) {
        // Multiplied out from the origin, so rounding does not pile up along a row: x0 = 10 and dx
        // = 200 put column 2 at 410.
        labels.push_back({layout.x0 + column * layout.dx, layout.y0 + row * layout.dy, sheet.labelWidth,
                          sheet.labelHeight});
      }
    }
  }
  return labels;
}

}  // namespace norvella
