// Import's first half for every CSV file: the bytes decoded (byte-order marks, UTF-16),
// the separator found, the layout told by the header row, and the rows checked and
// turned into cards. Our own layout (record, front1 ... back8) is read exactly and
// strictly; other programs' contact layouts are laid onto cards by the contact rule.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/CardLosses.h"
#include "contacts/csv/CardImport.h"
#include "contacts/csv/Csv.h"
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
  CardLosses tally;              // the cards of `losses`, by kind
  // Header columns the layout does not know, whose values went onto the cards as note
  // lines under their names.
  std::vector<std::string> unknownColumns;
};

// A card that `strictness` refuses is a problem, and nothing is imported.
// The bytes are taken over, so that a large file is held once.
CsvCards CheckCsvFile(std::string bytes, Strictness strictness);

// Whether a CSV text that begins with `head` is our own layout in UTF-8, which import
// checks and adds as it reads; gives its separator. `whole` says that `head` is the whole
// text; a head that does not hold the whole first row says no (the text is then read
// whole and checked by CheckCsvFile).
bool IsOwnCsvInUtf8(std::string_view head, bool whole, char& separator);

// The contact layout of a CSV text in UTF-8 (or Windows-1252) that begins with `head`, as
// CheckCsvFile would tell it, and its separator; nothing for our own layout, for UTF-16,
// for a header no layout knows, or when `head` (not the whole text) ends inside the first
// line. Import then streams the rows through CheckContactCsv.
std::optional<CsvLayout> ContactLayoutOfHead(std::string_view head, bool whole, char& separator);

// The rows of a contact CSV in `layout` from `reader` (already in UTF-8, the byte-order
// mark skipped), each card handed to `take` as its row is read while nothing is wrong and
// no card was refused by `strictness`; the result's cards stay empty.
CsvCards CheckContactCsv(CsvReader& reader, CsvLayout layout, Strictness strictness,
                         const std::function<void(const Card&)>& take);

}  // namespace norvella
