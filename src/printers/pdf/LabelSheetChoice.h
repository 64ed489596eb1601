// The sheet of labels the user chose: the labels setting names a template of the
// catalogue by brand and part ("Avery 5160"), label-start the label of the first sheet
// that the run begins on (for a sheet partly used already); and how an address is set
// on a label: the font, the largest size and the alignment.
#pragma once

#include <optional>
#include <string>

#include "printers/templates/LabelTemplate.h"

namespace norvella {

struct LabelSheetChoice {
  LabelTemplate sheet;
  int start = 1;
};

// Nothing when labels is unset or empty: label runs go on a continuous strip. Throws
// Failure when it names no template (with the nearest names), a template of labels that
// are not rectangles, or label-start no label of the sheet.
std::optional<LabelSheetChoice> ChosenLabelSheet();

enum class LabelAlign { Left, Centre };

constexpr double kLabelFontFloor = 6;  // points; smaller text is cut, not shrunk further

// How the lines of an address are set on a label: `font` a fontconfig name, `maxSize`
// the size in points the text grows to at most (it shrinks below it to fit, never below
// kLabelFontFloor).
struct LabelTextStyle {
  std::string font = "DejaVu Sans";
  double maxSize = 11;
  LabelAlign align = LabelAlign::Left;
};

// The style the label-font, label-font-size and label-align settings set,
// the default for each one unset or empty. Throws Failure naming the setting for a size
// that is no number from kLabelFontFloor to 72 or an alignment other than left or
// centre; whether the font is installed is for the renderer to find.
LabelTextStyle ChosenLabelTextStyle();

}  // namespace norvella
