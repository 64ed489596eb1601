#include "printers/cups/JobMedia.h"

#include <cups/cups.h>  // before pwg.h, which needs its API macros

#include <algorithm>
#include <cmath>

namespace norvella {

std::string JobMedia(MediaKind kind, double width, double height) {
  if (kind == MediaKind::Sheet) {
    // The library makes up a "custom_..." entry for a size it does not know; only a
    // known paper has a legacy name.
    // Paper is named upright, whichever way the pages lie.
    const pwg_media_t* paper =
        pwgMediaForSize(PWG_FROM_POINTS(std::min(width, height)), PWG_FROM_POINTS(std::max(width, height)));
    if (paper != nullptr && paper->legacy != nullptr) return paper->pwg;
  }
  return "Custom." + std::to_string(std::lround(width)) + "x" + std::to_string(std::lround(height));
}

}  // namespace norvella
