// The sheet of labels the user chose: NORVELLA_LABELS names a template of the catalogue
// by brand and part ("Avery 5160"), NORVELLA_LABEL_START the label of the first sheet
// that the run begins on (for a sheet partly used already).
#pragma once

#include <optional>

#include "printers/templates/LabelTemplate.h"

namespace norvella {

struct LabelSheetChoice {
  LabelTemplate sheet;
  int start = 1;
};

// Nothing when NORVELLA_LABELS is unset or empty: label runs go on a continuous strip.
// Throws Failure when it names no template (with the nearest names), a template of
// labels that are not rectangles, or NORVELLA_LABEL_START no label of the sheet.
std::optional<LabelSheetChoice> ChosenLabelSheet();

}  // namespace norvella
