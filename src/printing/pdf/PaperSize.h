// The user's paper, found the way the system's paper library finds it: the PAPERSIZE
// variable, else the file PAPERCONF names, else the system's papersize file; A4 when
// none of them names a paper we know. Sizes are in PDF points (1/72 inch).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvella {

struct PaperSize {
  std::string name;
  double width = 0;
  double height = 0;

  bool operator==(const PaperSize&) const = default;
};

PaperSize A4Paper();
PaperSize LetterPaper();

// "a4" or "letter" in any case; nothing for other names.
std::optional<PaperSize> PaperSizeNamed(std::string_view name);

// The first word of the first line that is not blank and not a "#" comment.
std::string PaperNameInFile(const std::string& path);

PaperSize UserPaperSize(const std::string& systemFile = "/etc/papersize");

}  // namespace norvella
