// The rows of another program's contact CSV, in a layout recognised by its header, as
// cards: each row a contact (the columns mapped to its parts), laid onto a card by the
// one contact rule. What a card could not hold is reported per card, naming it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/CardLosses.h"
#include "contacts/Contact.h"
#include "contacts/csv/Csv.h"
#include "contacts/csv/CsvLayouts.h"
#include "storage/Card.h"

namespace norvella {

// The contact one row holds, `columns` being the meaning of each header column.
// Fields past the header's columns are not looked at.
Contact ContactFromRow(const std::vector<ColumnMeaning>& columns, const std::vector<std::string>& fields);

struct ContactRowCards {
  std::vector<std::string> losses;          // one per card that lost text: "row 3, Anna Berg: left out ..."
  CardLosses tally;                         // the cards of `losses`, by kind
  std::vector<std::string> refusals;        // the losses of the cards the strictness refuses
  std::vector<std::string> unknownColumns;  // header names the layout does not know
  std::vector<std::string> problems;        // rows that cannot be read, the first kShownProblems of them
  int64_t problemCount = 0;
  // Rows with fewer fields than the header, padded with empty fields (a spreadsheet
  // leaves off empty fields at a row's end, but a lost separator shifts what follows):
  // "row 4 has 2 fields and the header 5 ...", the first kShownProblems of them.
  std::vector<std::string> shortRows;
  int64_t shortRowCount = 0;
  int64_t emptyRows = 0;  // rows that held nothing a card shows
};

// The rows `reader` gives, the header first, in `layout`: each card goes to `take` as
// soon as its row is read, in row order, until the first problem (or the first card that
// `strictness` refuses); from then on the rest is only checked, so that the message lists
// what else is wrong. The rows are read one at a time, so that a large file is never held
// as a table of fields beside its cards. A column the layout does not know puts its values
// on the card as note lines under its own name.
ContactRowCards CheckContactRows(CsvReader& reader, CsvLayout layout, Strictness strictness,
                                 const std::function<void(const Card&)>& take);

}  // namespace norvella
