// The cards behind `find` and `query`: every live card of a card file that holds a text
// within one of its lines, found by the scan the interactive search runs, read without
// the lock; and a found card as the lines of a mail program's address query.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "storage/Card.h"
#include "storage/CardScan.h"

namespace norvella {

// Calls `found` with each live card of the file at `cardPath` that holds `text` (code
// page 437), in record order, and returns how many there were. Throws Failure when the
// file cannot be read. `recoveryNote`, when given, receives the line that reports a
// journal rolled back first.
int64_t ForEachCardHolding(const std::string& cardPath, std::string_view text, Matching matching,
                           const std::function<void(int64_t record, const Card& card)>& found,
                           std::string* recoveryNote = nullptr);

// One line per e-mail address on the card, "address<TAB>line 1<TAB>line 2" in UTF-8 and
// without trailing spaces, each ended by 10; nothing for a card without an address.
std::string QueryLines(const Card& card);

}  // namespace norvella
