// Import and export through the sync store, so that a card keeps one UID whatever it is
// exchanged by: an imported vCard's card keeps the vCard's UID and the vCard itself, and
// a card exported as vCard gives its UID and the properties its lines do not hold.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/Failure.h"
#include "contacts/csv/CardExport.h"
#include "contacts/sync/SyncStore.h"
#include "contacts/vcard/VCard.h"
#include "storage/Card.h"

namespace norvella {

// The vCards of an import, put into the store as their cards are added, in one
// transaction committed only after the cards' journal has: a crash or a refusal before
// that leaves the store as it was. A vCard without a UID, or with one another card
// already has, gets a new UID. The store is written on a thread of its own, a bounded
// queue ahead of it, so that the import reads on while SQLite writes. The store failing
// (it cannot be opened, a full disk) never stops the cards' import: the keeper stops
// keeping and Commit says why.
class ImportedVCards {
 public:
  explicit ImportedVCards(const std::string& storePath);
  // A keeper neither committed nor abandoned leaves the store as it was.
  ~ImportedVCards();
  ImportedVCards(const ImportedVCards&) = delete;
  ImportedVCards& operator=(const ImportedVCards&) = delete;

  // The card added at `record` came from `vcard` ("" for one not kept, which is passed over).
  void Keep(int64_t record, const Card& card, std::string_view vcard);
  // The same, the vCard's UID already taken ("" when it has none).
  void Keep(int64_t record, const Card& card, std::string_view vcard, std::string_view uid);
  // Makes what was kept durable. Throws Failure naming the store when anything of it
  // could not be kept; the cards stay imported.
  void Commit();
  // Leaves the store as it was: nothing kept, and a store this import created removed.
  void Abandon();

 private:
  struct Waiting {
    StoredCard card;  // its UID the vCard's, "" when it has none
  };
  void Run();  // the store's thread
  void Put(Waiting& waiting);
  void Stop(const Failure& failure);
  // Ends the store's thread once it has put what waits, or at once when `dropping`.
  void Finish(bool dropping);

  std::string storePath_;
  std::unique_ptr<SyncStore> store_;  // used by the store's thread alone while it runs
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Waiting> waiting_;
  bool closing_ = false;
  bool dropping_ = false;
  bool stopped_ = false;  // the store failed; nothing more is kept
  std::string trouble_;   // why it stopped, "" while it keeps
  std::thread thread_;
};

// Writes every live card of the file at `cardPath` to `sink` as vCard in `version`, each
// with its UID and its vCard as last exchanged rewritten where its lines changed, then
// converted to `version`; remembers what was written, in the kept vCard's own version.
// Returns the count. A store that cannot be opened or written (a card
// folder without write access) leaves the export as it is without one, each card under
// the UID of its record and line 1, and `note` saying so.
int64_t ExportKeptVCards(const std::string& cardPath, const std::string& storePath, VCardVersion version,
                         const TextSink& sink, std::string& note);

}  // namespace norvella
