// Import, first half: a CSV text checked and turned into cards. The header row names the
// columns; every later row is one card, its fields card lines in UTF-8. Each problem
// found names its row (the header is row 1, as a spreadsheet counts) and its column, so
// that the user can mend the file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/csv/Csv.h"
#include "storage/Card.h"

namespace norvella {

// At most this many problems are kept for the message; the rest are only counted.
constexpr int64_t kShownProblems = 20;

struct CheckedCards {
  std::vector<Card> cards;            // in row order; empty when there is a problem
  std::vector<std::string> problems;  // the first kShownProblems, "row 3, column front2: ..."
  int64_t problemCount = 0;
};

// Checks the whole text (a leading byte-order mark is skipped) and gives its cards, or
// its problems: no header, an unknown or repeated column, a malformed row, a row with
// more or fewer fields than the header, a line longer than 48 characters, a line break
// inside a field, text that is not UTF-8, a character with no code page 437 code, or a
// line 1 that is exactly the deleted mark. Column names in the messages are shown with
// their control characters made visible.
// A missing column leaves that line blank on every card; empty lines are skipped.
// Fields are separated by `separator`.
CheckedCards CheckCards(std::string_view text, char separator = ',');

// The same check over rows read one at a time from `reader`: each good card goes to
// `take` as soon as its row is checked, in row order, until the first problem; from then
// on no card is handed on and the rest of the text is only checked, so that the message
// lists what else is wrong. The cards of the result stay empty.
CheckedCards CheckCardRows(CsvReader& reader, const std::function<void(const Card&)>& take);

// One field as a card line's code page 437 characters, trailing spaces removed; or
// nothing, with `problem` saying why. A letter followed by a combining accent counts
// as the accented letter where code page 437 has it. The pictures of codes 1-31 and 127
// (as export writes those bytes) become those codes again; control characters
// themselves are refused.
std::optional<std::string> CardLineFromUtf8(std::string_view field, std::string& problem);

}  // namespace norvella
