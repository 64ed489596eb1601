// Export: the cards of a card file as CSV text, a header row and then one row per card
// in record order, each field a card line without its trailing spaces, in UTF-8. The
// card file is only read, never locked, so export works beside a running program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "storage/Card.h"

namespace norvella {

// Receives the CSV text piece by piece, in order.
using TextSink = std::function<void(std::string_view)>;

// The header row: "record,front1,...,front8,back1,...,back8".
std::string CardCsvHeader();

using CardVisitor = std::function<void(int64_t record, const Card& card)>;

// Calls `visit` for every card of the file at `cardPath` that is not deleted (every
// record with `includeDeleted`), in record order, and returns how many it visited. The
// file is read in large blocks and never locked. A card file that is absent, unreadable
// or not a whole number of records throws Failure. `recoveryNote`, when given, receives
// the line that reports a journal rolled back first.
int64_t VisitCards(const std::string& cardPath, bool includeDeleted, const CardVisitor& visit,
                   std::string* recoveryNote = nullptr);

// Writes the header and every card of the file at `cardPath` that is not deleted (every
// record with `includeDeleted`) to `sink`, and returns the number of cards written. A
// card file that is absent, unreadable or not a whole number of records throws Failure.
// `recoveryNote`, when given, receives the line that reports a journal rolled back first.
int64_t ExportCards(const std::string& cardPath, bool includeDeleted, const TextSink& sink,
                    std::string* recoveryNote = nullptr);

}  // namespace norvella
