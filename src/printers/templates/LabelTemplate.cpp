#include "printers/templates/LabelTemplate.h"

namespace norvella {

int LabelTemplate::LabelsPerSheet() const {
  int count = 0;
  for (const LabelLayout& layout : layouts) count += layout.nx * layout.ny;
  return count;
}

std::vector<LabelRect> LabelsInOrder(const LabelTemplate& sheet) {
  std::vector<LabelRect> labels;
  for (const LabelLayout& layout : sheet.layouts) {
    for (int row = 0; row < layout.ny; ++row) {
      for (int column = 0; column < layout.nx; ++column) {
        labels.push_back({layout.x0 + column * layout.dx, layout.y0 + row * layout.dy, sheet.labelWidth,
                          sheet.labelHeight});
      }
    }
  }
  return labels;
}

}  // namespace norvella
