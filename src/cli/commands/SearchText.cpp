/*
 * Turns typed text into the form the cards are searched in, falling back to nearest letters when
 * accents do not count.
 */
#include "cli/commands/SearchText.h"

#include <cstdio>
#include <vector>

#include "base/Text.h"
#include "base/VisibleText.h"
#include "contacts/CardText.h"
#include "contacts/csv/CardImport.h"
#include "storage/Card.h"

namespace norvella {

std::optional<std::string> SearchedText(const char* command, const std::string& text, Matching matching) {
  std::string problem;
  std::optional<std::string> line = CardLineFromUtf8(TrimSpaces(text), problem);
  // The fallback hangs on the wording of `problem`: only a message naming the code page leads to
  // it.
  if (!line && matching == Matching::IgnoringCaseAndAccents &&
      problem.find("code page 437") != std::string::npos) {
    std::vector<std::string> replaced;
    std::string nearest = CardTextFromUtf8(TrimSpaces(text), replaced);
    // Replacing may lengthen the text; if it no longer fits a line, the first problem is reported
    // instead.
    if (nearest.size() <= static_cast<size_t>(kLineLength)) return nearest;
  }
  if (!line) {
    std::fprintf(stderr, "norvella: %s: \"%s\" cannot be on a card: %s\n", command, VisibleText(text).c_str(),
                 problem.c_str());
  }
  return line;
}

}  // namespace norvella
