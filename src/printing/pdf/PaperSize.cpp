// Paper names compare without regard to case; a name we do not know falls back to A4
// rather than failing the print run.
#include "printing/pdf/PaperSize.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace norvella {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // A negative char would be undefined input to tolower, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The result is a view into the caller's characters, so it must not outlive them.
std::string_view Trimmed(std::string_view text) {
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

PaperSize A4Paper() {
  // 210 x 297 mm in points: 210 / 25.4 * 72 = 595.276.
  return {"A4", 595.276, 841.89};
}
PaperSize LetterPaper() {
  return {"Letter", 612, 792};
}

std::optional<PaperSize> PaperSizeNamed(std::string_view name) {
  name = Trimmed(name);
  if (SameName(name, "a4")) return A4Paper();
  if (SameName(name, "letter")) return LetterPaper();
  return std::nullopt;
}

std::string PaperNameInFile(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view text = Trimmed(line);
    if (text.empty() || text.front() == '#') continue;
    // With no blank after the word, end is npos and substr takes the rest; "a4 tray" gives "a4".
    const size_t end = text.find_first_of(" \t");
    return std::string(text.substr(0, end));
  }
  // A file that cannot be opened also ends here, since the first getline fails.
  return "";
}

PaperSize UserPaperSize(const std::string& systemFile) {
  std::string name;
  if (const char* variable = std::getenv("PAPERSIZE"); variable != nullptr && *variable != '\0') {
    name = variable;
  } else if (const char* file = std::getenv("PAPERCONF"); file != nullptr && *file != '\0') {
    // Once PAPERCONF is set, its file decides alone: if it yields no name, the result is A4 and
    // systemFile is not read.
    name = PaperNameInFile(file);
  } else {
    name = PaperNameInFile(systemFile);
  }
  return PaperSizeNamed(name).value_or(A4Paper());
}

}  // namespace norvella
