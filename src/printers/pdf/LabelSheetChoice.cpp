// The catalogue is read afresh for every label run, so a template installed while the
// program runs is found; reading it takes a few milliseconds.
#include "printers/pdf/LabelSheetChoice.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Failure.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "printers/templates/TemplateCatalogue.h"

namespace norvella {
namespace {

// Gives the word for "holds ... labels" in ChosenLabelSheet's refusal. Rectangle breaks out to the
// last return, so a value outside the enumerators still yields a string.
const char* ShapeName(LabelShape shape) {
  switch (shape) {
    case LabelShape::Round:
      return "round";
    case LabelShape::Ellipse:
      return "elliptical";
    case LabelShape::Cd:
      return "CD";
    case LabelShape::Rectangle:
      break;
  }
  return "rectangular";
}

int StartLabel(const LabelTemplate& sheet) {
  const std::optional<int64_t> start = SettingWholeNumber(Setting("label-start"));
  const int64_t last = sheet.LabelsPerSheet();
  if (!start || *start > last) {
    throw Failure(SettingOrigin("label-start") + " is not a label of " + sheet.Name() + " (1 to " +
                  std::to_string(last) + ")");
  }
  return static_cast<int>(*start);
}

}  // namespace

std::optional<LabelSheetChoice> ChosenLabelSheet() {
  const std::string name = Setting("labels");
  if (name.empty()) return std::nullopt;
  const std::string origin = SettingOrigin("labels");
  const TemplateCatalogue catalogue = TemplateCatalogue::Read(CatalogueFolder());
  const LabelTemplate* sheet = catalogue.Find(name);
  if (sheet == nullptr) {
    // A name with a known fault is reported with that fault, before any nearest names are looked
    // up.
    if (const auto fault = catalogue.FaultOf(name)) throw Failure(origin + ": " + *fault);
    std::string nearest;
    for (const std::string& candidate : catalogue.Nearest(name, 5))
      nearest += (nearest.empty() ? "" : ", ") + candidate;
    throw Failure(origin + " is not a label template" +
                  (nearest.empty() ? std::string() : "; the nearest are " + nearest) +
                  " (norvella labels WORD... lists them)");
  }
  // SheetLayout gives the address a rectangle, the label less its margin, whose corners could fall
  // outside a round label.
  if (sheet->shape != LabelShape::Rectangle) {
    throw Failure(origin + ": " + sheet->Name() + " holds " + ShapeName(sheet->shape) +
                  " labels; cards print only on rectangular ones");
  }
  // The choice holds its own copy of the template, since the catalogue goes when this function
  // returns.
  return LabelSheetChoice{*sheet, StartLabel(*sheet)};
}

LabelTextStyle ChosenLabelTextStyle() {
  LabelTextStyle style;
  style.font = Setting("label-font");
  // Read as the settings file's check reads it, so that what the check lets pass is used.
  const std::optional<double> points = SettingPoints(Setting("label-font-size"));
  if (!points) throw Failure(SettingOrigin("label-font-size") + " is not a size in points from 6 to 72");
  static_assert(kSmallestPoints >= kLabelFontFloor);
  style.maxSize = *points;
  const std::string word = AsciiLower(Setting("label-align"));
  if (word == "left") {
    style.align = LabelAlign::Left;
  } else if (word == "centre" || word == "center") {
    style.align = LabelAlign::Centre;
  } else {
    throw Failure(SettingOrigin("label-align") + " is neither left nor centre");
  }
  return style;
}

}  // namespace norvella
