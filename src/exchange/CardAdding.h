// Import, second half: new cards added to the card file all or nothing. Each card goes
// where SaveCard would put a new card, the most recently freed record first, then the
// end of the file, and the free-slot file is brought in step with what was taken. The
// change goes through the rollback journal: a failure puts both files back as they
// were, byte for byte, before it is reported, and a crash is rolled back at the next open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/Card.h"

namespace norvella {

struct AddedCards {
  std::vector<int64_t> records;  // the record each card went to, in the cards' order
  int64_t intoFreed = 0;         // how many of them reused a freed record
};

// Adds the cards to the card file at `cardPath` and its free-slot file at `listPath`,
// taking the card file's lock as the program does (and rolling back a journal left by
// a change that was cut off; `recoveryNote`, when given, receives the line reporting it).
// Throws Failure when another copy holds the lock (nothing touched) or when a write
// fails (both files put back; files this import created are removed again).
AddedCards AddCards(const std::vector<Card>& cards, const std::string& cardPath, const std::string& listPath,
                    std::string* recoveryNote = nullptr);

}  // namespace norvella
