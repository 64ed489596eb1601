// The catalogue is read afresh for every label run, so a template installed while the
// program runs is found; reading it takes a few milliseconds.
#include "printers/pdf/LabelSheetChoice.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "base/Failure.h"
#include "base/Text.h"
#include "printers/templates/TemplateCatalogue.h"

namespace norvella {
namespace {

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
  const char* setting = std::getenv("NORVELLA_LABEL_START");
  if (setting == nullptr || *setting == '\0') return 1;
  const std::string text = setting;
  int start = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), start);
  const int last = sheet.LabelsPerSheet();
  if (error != std::errc() || end != text.data() + text.size() || start < 1 || start > last) {
    throw Failure("NORVELLA_LABEL_START=\"" + text + "\" is not a label of " + sheet.Name() + " (1 to " +
                  std::to_string(last) + ")");
  }
  return start;
}

// The setting's text, or nothing when it is unset or empty.
std::optional<std::string> Setting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<LabelSheetChoice> ChosenLabelSheet() {
  const char* setting = std::getenv("NORVELLA_LABELS");
  if (setting == nullptr || *setting == '\0') return std::nullopt;
  const std::string name = setting;
  const TemplateCatalogue catalogue = TemplateCatalogue::Read(CatalogueFolder());
  const LabelTemplate* sheet = catalogue.Find(name);
  if (sheet == nullptr) {
    if (const auto fault = catalogue.FaultOf(name))
      throw Failure("NORVELLA_LABELS=\"" + name + "\": " + *fault);
    std::string nearest;
    for (const std::string& candidate : catalogue.Nearest(name, 5))
      nearest += (nearest.empty() ? "" : ", ") + candidate;
    throw Failure("NORVELLA_LABELS=\"" + name + "\" is not a label template" +
                  (nearest.empty() ? std::string() : "; the nearest are " + nearest) +
                  " (norvella labels WORD... lists them)");
  }
  if (sheet->shape != LabelShape::Rectangle) {
    throw Failure("NORVELLA_LABELS=\"" + name + "\": " + sheet->Name() + " holds " + ShapeName(sheet->shape) +
                  " labels; cards print only on rectangular ones");
  }
  return LabelSheetChoice{*sheet, StartLabel(*sheet)};
}

LabelTextStyle ChosenLabelTextStyle() {
  LabelTextStyle style;
  if (const auto font = Setting("NORVELLA_LABEL_FONT")) style.font = *font;
  if (const auto size = Setting("NORVELLA_LABEL_FONT_SIZE")) {
    double points = 0;
    const auto [end, error] = std::from_chars(size->data(), size->data() + size->size(), points);
    if (error != std::errc() || end != size->data() + size->size() || !(points >= kLabelFontFloor) ||
        points > 72) {
      throw Failure("NORVELLA_LABEL_FONT_SIZE=\"" + *size + "\" is not a size in points from 6 to 72");
    }
    style.maxSize = points;
  }
  if (const auto align = Setting("NORVELLA_LABEL_ALIGN")) {
    const std::string word = AsciiLower(*align);
    if (word == "left") {
      style.align = LabelAlign::Left;
    } else if (word == "centre" || word == "center") {
      style.align = LabelAlign::Centre;
    } else {
      throw Failure("NORVELLA_LABEL_ALIGN=\"" + *align + "\" is neither left nor centre");
    }
  }
  return style;
}

}  // namespace norvella
