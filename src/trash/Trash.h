// The trash as the commands use it: the listing newest first, a card brought back as a
// new card, and the trash emptied whole or of its older entries. The entries themselves
// and every write of them under the journal are storage's (storage/TrashFile,
// storage/CardSaving); an entry marked restored is left out of everything here, and a
// damaged one is passed over with a word, never a bar to the others.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/CardSaving.h"
#include "storage/TrashFile.h"

namespace norvella {

// One line per card in the trash, newest first (the later entry first among cards of the
// same second): its number, the local time it went, how, and its first line that is not
// blank (FRONT line 1 mostly) as UTF-8.
std::vector<std::string> TrashListing(const std::vector<NumberedTrashEntry>& entries);

// Entry `number` for "trash --show": its number, how and when it went, the record it had,
// then its sixteen lines as `find` prints a card. Throws Failure naming the trash and the
// entry when it is damaged, not there, restored or taken out.
std::string ShowTrashEntry(const std::string& trashPath, int64_t number);

// Puts the card of entry `number` back as a new card and marks the entry restored, under
// one journal. Returns its record. Throws Failure naming the trash and the entry when the
// entry is damaged, not there or was restored already; other entries' damage is no bar.
int64_t RestoreFromTrash(Storage& storage, int64_t number);

// Takes every card out of the trash, or with `olderThanSeconds` those that went longer
// ago than that at `now`. A card taken out leaves a place holder, so that the entries kept
// keep their numbers; place holders at the end of the file are cut off (all of them when
// the trash is emptied whole). A damaged entry is passed over and kept as it is, except by
// a whole emptying, which first moves its bytes to "vant.t.damaged". Returns how many cards
// were taken out; what was passed over or moved is added to `notes`. Throws Failure naming
// the trash when it cannot be read or written; nothing is changed then.
int64_t EmptyTrash(Storage& storage, std::optional<int64_t> olderThanSeconds, int64_t now,
                   std::vector<std::string>* notes = nullptr);

}  // namespace norvella
