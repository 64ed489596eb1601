// A form's runs come in the order the print head laid them, so a line's pieces are put
// in place by their cells: a piece's column is its x over its cell width, which holds
// for a card line (one piece from the left margin) and for the heading's mixed pitches.
#include "printers/pdf/AddressLines.h"

#include "base/Cp437.h"
#include "base/Text.h"

namespace norvella {

std::vector<std::string> AddressLines(const PrintedForm& form) {
  std::vector<std::string> lines;
  for (const GlyphRun& run : form.runs) {
    if (run.line < 0) continue;
    if (static_cast<size_t>(run.line) >= lines.size()) lines.resize(static_cast<size_t>(run.line) + 1);
    std::string& line = lines[static_cast<size_t>(run.line)];
    const size_t column = run.cellWidth > 0 ? static_cast<size_t>(run.x / run.cellWidth) : line.size();
    if (line.size() < column) line.resize(column, ' ');
    line.replace(column, std::string::npos, run.codes);
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string AddressName(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::string_view name = TrimSpaces(line);
    if (!name.empty()) return Cp437TextToUtf8(name);
  }
  return "(a blank label)";
}

}  // namespace norvella
