// Import and export through the sync store, so that a card keeps one UID whatever it is
// exchanged by: an imported vCard's card keeps the vCard's UID and the vCard itself, and
// a card exported as vCard gives its UID and the properties its lines do not hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contacts/csv/CardExport.h"
#include "contacts/vcard/VCard.h"
#include "storage/Card.h"

namespace norvella {

// Remembers the imported cards (at `records`) with the vCards they came from. A vCard
// without a UID, or with one another card already has, gets a new UID. Throws Failure
// naming the store when it cannot be written; the cards stay imported.
void KeepImportedVCards(const std::string& storePath, const std::vector<int64_t>& records,
                        const std::vector<Card>& cards, const std::vector<std::string>& vcards);

// Writes every live card of the file at `cardPath` to `sink` as vCard, each with its UID
// and its vCard as last exchanged rewritten where its lines changed, and remembers what
// was written. Returns the count. A store that cannot be opened or written (a card
// folder without write access) leaves the export as it is without one, each card under
// the UID of its record and line 1, and `note` saying so.
int64_t ExportKeptVCards(const std::string& cardPath, const std::string& storePath, VCardVersion version,
                         const TextSink& sink, std::string& note);

}  // namespace norvella
