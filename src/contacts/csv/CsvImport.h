// Import's first half for every CSV file: the bytes decoded (byte-order marks, UTF-16),
// the separator found, the layout told by the header row, and the rows checked and
// turned into cards. Our own layout (record, front1 ... back8) is read exactly and
// strictly; other programs' contact layouts are laid onto cards by the contact rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/csv/CardImport.h"
#include "contacts/csv/CsvLayouts.h"

namespace norvella {

struct CsvCards {
  CheckedCards checked;                // the cards, or the problems and no cards
  std::optional<CsvLayout> layout;     // nothing for our own layout
  std::vector<std::string> losses;     // per card that lost text, "row 3, Anna Berg: left out ..."
  int64_t emptyRows = 0;               // rows of a contact layout that held nothing for a card
  std::vector<std::string> shortRows;  // the first rows shorter than the header, "row 4 has 2 fields ..."
  int64_t shortRowCount = 0;
  bool fromWindows1252 = false;  // the contact file was converted from Windows-1252
};

// With `strict`, a card that would lose text is a problem, and nothing is imported.
// The bytes are taken over, so that a large file is held once.
CsvCards CheckCsvFile(std::string bytes, bool strict);

// Whether a CSV text that begins with `head` is our own layout in UTF-8, which import
// checks and adds as it reads; gives its separator. `whole` says that `head` is the whole
// text; a head that does not hold the whole first row says no (the text is then read
// whole and checked by CheckCsvFile).
bool IsOwnCsvInUtf8(std::string_view head, bool whole, char& separator);

}  // namespace norvella
