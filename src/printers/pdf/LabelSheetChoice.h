// The sheet of labels the user chose: the labels setting names a template of the
// catalogue by brand and part ("Avery 5160"), label-start the label of the first sheet
// that the run begins on (for a sheet partly used already).
#pragma once

#include <optional>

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

}  // namespace norvella
