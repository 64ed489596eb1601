// Import and export through the sync store, so that a card keeps one UID whatever it is
// exchanged by: an imported vCard's card keeps the vCard's UID and the vCard itself, and
// a card exported as vCard gives its UID and the properties its lines do not hold.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Failure.h"
#include "contacts/csv/CardExport.h"
#include "contacts/vcard/VCard.h"
#include "storage/Card.h"

namespace norvella {

class SyncStore;

// The vCards of an import, put into the store as their cards are added, in one
// transaction committed only after the cards' journal has: a crash or a refusal before
// that leaves the store as it was. A vCard without a UID, or with one another card
// already has, gets a new UID. The store failing (it cannot be opened, a full disk)
// never stops the cards' import: the keeper stops keeping and Commit says why.
class ImportedVCards {
 public:
  explicit ImportedVCards(const std::string& storePath);
  ~ImportedVCards();
  ImportedVCards(const ImportedVCards&) = delete;
  ImportedVCards& operator=(const ImportedVCards&) = delete;

  // The card added at `record` came from `vcard` ("" for one not kept, which is passed over).
  void Keep(int64_t record, const Card& card, std::string_view vcard);
  // Makes what was kept durable. Throws Failure naming the store when anything of it
  // could not be kept; the cards stay imported.
  void Commit();
  // Leaves the store as it was: nothing kept, and a store this import created removed.
  void Abandon();

 private:
  void Stop(const Failure& failure);

  std::string storePath_;
  std::unique_ptr<SyncStore> store_;
  std::string trouble_;  // why the store stopped keeping, "" while it keeps
};

// The same for cards added all at once (at `records`), with their vCards.
void KeepImportedVCards(const std::string& storePath, const std::vector<int64_t>& records,
                        const std::vector<Card>& cards, const std::vector<std::string>& vcards);

// Writes every live card of the file at `cardPath` to `sink` as vCard in `version`, each
// with its UID and its vCard as last exchanged rewritten where its lines changed, then
// converted to `version`; remembers what was written, in the kept vCard's own version.
// Returns the count. A store that cannot be opened or written (a card
// folder without write access) leaves the export as it is without one, each card under
// the UID of its record and line 1, and `note` saying so.
int64_t ExportKeptVCards(const std::string& cardPath, const std::string& storePath, VCardVersion version,
                         const TextSink& sink, std::string& note);

}  // namespace norvella
