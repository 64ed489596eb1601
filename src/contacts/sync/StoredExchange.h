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
#include <unordered_map>
#include <vector>

#include "base/Failure.h"
#include "contacts/csv/CardExport.h"
#include "contacts/sync/CardIdentity.h"
#include "contacts/sync/SyncStore.h"
#include "contacts/vcard/VCard.h"
#include "storage/Card.h"

namespace norvella {

class CardAdder;

// What an import did with its contacts, for its summary.
struct ImportCounts {
  int64_t added = 0;        // new cards, conflict copies among them
  int64_t updated = 0;      // cards given the imported version in their own records
  int64_t alreadyHere = 0;  // contacts a card holds already as imported
  int64_t conflicts = 0;    // changed here since their last exchange, and other in the import
  int64_t givenAgain = 0;   // contacts whose UID came again later in the import (the later kept)
  std::vector<std::string> conflictLines;  // one per conflict, naming its card
};

// The vCards of an import, put into the store as their cards are added, in one
// transaction committed only after the cards' journal has: a crash or a refusal before
// that leaves the store as it was. A vCard without a UID, or with one another card
// already has, gets a new UID. Taken through Take, a vCard whose UID the store knows on
// a live card updates that card instead (see Take). The store is written on a thread of its own, a bounded
// queue ahead of it, so that the import reads on while SQLite writes. The store failing
// (it cannot be opened, a full disk) never stops the cards' import: the keeper stops
// keeping and Commit says why.
class ImportedVCards {
 public:
  // `asNew`: every contact a new card under a UID of its own, as Keep adds them. The card
  // file is the one beside the store.
  explicit ImportedVCards(const std::string& storePath, bool asNew = false);
  // A keeper neither committed nor abandoned leaves the store as it was.
  ~ImportedVCards();
  ImportedVCards(const ImportedVCards&) = delete;
  ImportedVCards& operator=(const ImportedVCards&) = delete;

  // The card added at `record` came from `vcard` ("" for one not kept, which is passed over).
  void Keep(int64_t record, const Card& card, std::string_view vcard);
  // The same, the vCard's UID already taken ("" when it has none).
  void Keep(int64_t record, const Card& card, std::string_view vcard, std::string_view uid);
  // One imported contact, laid out as `card`, into `adder` and the store by its UID: a UID
  // the store knows on a live card unchanged since its last exchange updates that card
  // (or, the same already, leaves it); on a card changed here since, the card stays and
  // the import's version becomes a second card marked as a conflict copy, unless the two
  // agree or the import is what was last exchanged. A UID met again in the same import
  // updates what the earlier one put. Anything else is added as Keep adds it.
  void Take(CardAdder& adder, const Card& card, std::string_view vcard, std::string_view uid);
  // The contacts Take left for the end (their UID may have come before), taken now: due
  // before the adder finishes.
  void Settle(CardAdder& adder);
  const ImportCounts& counts() const { return counts_; }
  // Makes what was kept durable. Throws Failure naming the store when anything of it
  // could not be kept; the cards stay imported.
  void Commit();
  // Leaves the store as it was: nothing kept, and a store this import created removed.
  void Abandon();

 private:
  struct Waiting {
    StoredCard card;        // its UID the vCard's, "" when it has none
    bool replaces = false;  // its UID's row, if any, becomes this one
  };
  // What an earlier contact of this import under the same UID put: the record of its
  // card, negative for a conflict copy, kPutNothing for none.
  static constexpr int64_t kPutNothing = INT64_MAX;
  // Whether an earlier contact of this import may have had a UID of this hash (one in
  // 2^32 another's); it is noted for the later ones.
  bool MaySeeAgain(uint64_t hash);
  // The later version of a contact given twice, over what the earlier one put.
  void PutAgain(CardAdder& adder, int64_t earlier, const Card& card, std::string_view vcard,
                const std::string& uid);
  struct Suspect {
    Card card;
    std::string vcard, uid;
  };
  // Waits until the store's thread has put all that waits, so that this one may read it.
  void Drain();
  int64_t RecordInStore(const std::string& uid);
  void Queue(int64_t record, const Card& card, std::string_view vcard, std::string_view uid, bool replaces);
  // Where the contact went: its record, negative for a conflict copy, or kPutNothing.
  int64_t Decide(CardAdder& adder, const Card& card, std::string_view vcard, const std::string& uid);
  bool HoldsAnotherContact(StoredCard& stored, const Card& now);
  bool Loaded(StoredCard& stored);
  void Run();  // the store's thread
  void Put(Waiting& waiting);
  void Stop(const Failure& failure);
  // Ends the store's thread once it has put what waits, or at once when `dropping`.
  void Finish(bool dropping);

  std::string storePath_;
  bool asNew_ = false;
  std::unique_ptr<SyncStore> store_;  // used by the store's thread alone while it runs
  // The store's cards at the start, by UID; where there are any, no thread is started and
  // the store is used on the importing thread alone.
  std::map<std::string, StoredCard> known_;
  std::unique_ptr<FreedRecords> freed_;
  // The UIDs of this import so far. Into a store that held no card, every first contact
  // of a UID is added and the store has its record: an open table of 32-bit prints of
  // the UIDs' hashes (4 bytes a slot, for imports of millions) tells which contacts to
  // look up there, at the end, when the store's UID index is made. Else each UID with
  // what it put (see kPutNothing), and the store's UID of a conflict copy's card.
  std::vector<uint32_t> prints_;
  size_t printCount_ = 0;
  std::vector<Suspect> suspects_;
  std::unordered_map<std::string, int64_t> seen_;
  std::map<int64_t, std::string> otherUid_;
  bool busy_ = false;  // the store's thread is putting what it took
  ImportCounts counts_;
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
