// The user's paper, found by the system's paper library the way every program on the
// system finds it: the PAPERSIZE variable, else the file PAPERCONF names, else the
// system's papersize file, else the library's default. Sizes are in PDF points.
#pragma once

#include <optional>
#include <string>

namespace norvella {

struct PaperSize {
  std::string name;  // the paper library's name: "a4", "letter", "legal", ...
  double width = 0;
  double height = 0;

  bool operator==(const PaperSize&) const = default;
};

// A paper the library knows, by any of its names in any case.
std::optional<PaperSize> PaperSizeNamed(const std::string& name);

// Throws Failure naming the paper when the setting names one the library does not know.
PaperSize UserPaperSize();

}  // namespace norvella
