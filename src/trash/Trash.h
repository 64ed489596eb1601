// The trash as the commands use it: the listing newest first, a card brought back as a
// new card, and the trash emptied whole or of its older entries. The entries themselves
// and every write of them under the journal are storage's (storage/TrashFile,
// storage/CardSaving); an entry marked restored is left out of everything here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/CardSaving.h"
#include "storage/TrashFile.h"

namespace norvella {

// One line per card in the trash, newest first (the later entry first among cards of the
// same second): its number, the local time it went, how, and its FRONT line 1 as UTF-8.
std::vector<std::string> TrashListing(const std::vector<NumberedTrashEntry>& entries);

// Puts the card of entry `number` back as a new card and marks the entry restored, under
// one journal. Returns its record. Throws Failure naming the trash and the entry when the
// trash is damaged, or when the entry is not there or was restored already.
int64_t RestoreFromTrash(Storage& storage, int64_t number);

// Takes every card out of the trash, or with `olderThanSeconds` those that went longer
// ago than that at `now`; the cards kept are renumbered in their order. Returns how many
// cards were taken out. Throws Failure naming the trash when it is damaged (then nothing
// is changed) or cannot be written.
int64_t EmptyTrash(Storage& storage, std::optional<int64_t> olderThanSeconds, int64_t now);

}  // namespace norvella
