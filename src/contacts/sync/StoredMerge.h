// A merge of two cards as the sync store keeps it: the card merged into keeps its UID and
// its row takes the merged card and a vCard holding every property of both vCards (each
// once), so that the next sync writes that vCard as its file and, the other card having
// left its record, removes the other's file. The cards change first, the store after:
// a note put in the store before the cards change names the two records, and a run that
// finds the note (the next merge, sync or export --vdir) finishes the store's part when the
// other card has left its record, or drops the note when the cards' change was undone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "contacts/sync/SyncStore.h"
#include "storage/Card.h"

namespace norvella {

// Every property of `base` and each of `other`'s it lacks (compared by name and value,
// case and spacing aside, numbers by their digits); a property a contact has only one of
// (its name, UID, birthday, photo) only where `base` has none. In `base`'s version (2.1
// becomes 3.0), `other` converted to it.
std::string UnionOfVCards(std::string_view base, std::string_view other);

// Before the cards change: notes the merge of record `from` (holding `fromCard`) into
// `into` when the store knows either card; false, the store untouched, when it knows
// neither.
bool NoteMerge(SyncStore& store, int64_t into, int64_t from, const Card& fromCard);

// After the cards changed: `into`'s row (made, with a new UID, where only `from` had one)
// holds `merged` and the union of both vCards (`fromCard` written as a vCard where the
// store kept none of it), `from`'s row leaves its record, and the note goes; one commit.
void FinishMerge(SyncStore& store, int64_t into, const Card& merged, int64_t from,
                 const std::optional<Card>& fromCard);

// A note a merge cut off between its cards and the store left behind: finished as above
// when record `from` no longer holds the card noted (its card in the trash), else
// dropped. `cardAt` gives a record's card now, nothing past the file's end. Whether the
// store changed.
bool FinishLeftMerge(SyncStore& store, const std::function<std::optional<Card>(int64_t record)>& cardAt);

}  // namespace norvella
