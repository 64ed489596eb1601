// Import, second half: new cards added to the card file all or nothing. Each card goes
// where SaveCard would put a new card, the most recently freed record first, then the
// end of the file, and the free-slot file is brought in step with what was taken. The
// change goes through the rollback journal: a failure puts both files back as they
// were, byte for byte, before it is reported, and a crash is rolled back at the next open.
// Cards may come one at a time as an import reads them: they are written as they come,
// in blocks, so that adding takes the same memory for any number of cards. The same
// adding may also give cards already in the file new bytes (an import's updates): those
// are held to the end and written under the same journal, widened to hold their old bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "storage/Card.h"
#include "storage/CardFile.h"
#include "storage/FreeSlots.h"
#include "storage/Journal.h"

namespace norvella {

struct Storage;

struct AddedCards {
  std::vector<int64_t> records;  // the record each card went to, in the cards' order
  int64_t intoFreed = 0;         // how many of them reused a freed record
};

// One adding of cards, from the lock to the journal's removal. Until the cards fill the
// freed records they are held (at most as many as the list names), so that the journal
// keeps the old bytes of exactly the freed records taken; after that each card goes to
// the file as it comes, in blocks of 1,024 records.
class CardAdder {
 public:
  // Takes the card file's lock as the program does (rolling back a journal left by a
  // change that was cut off; `recoveryNote`, when given, receives the line reporting it)
  // and loads the free-slot list. Throws Failure when another copy holds the lock.
  CardAdder(const std::string& cardPath, const std::string& listPath, std::string* recoveryNote = nullptr);
  // The same on a card file this run holds already (a sync, which keeps the lock from its
  // reading of the cards to its end); its free-slot list is loaded again when the adding
  // is finished.
  CardAdder(Storage& storage, const std::string& listPath);
  // An adding neither finished nor abandoned is rolled back.
  ~CardAdder();
  CardAdder(const CardAdder&) = delete;
  CardAdder& operator=(const CardAdder&) = delete;

  // Adds one card; returns the record it goes to once the adding is finished. A failed
  // write puts both files back and throws Failure saying so.
  int64_t Add(const Card& card);
  // Gives the card at `record` new bytes: a live card the file held before this adding
  // (written at Finish, the journal first holding its old bytes), or one this adding
  // added (its bytes replaced where they are). The later of two updates of a record wins.
  void Update(int64_t record, const Card& card);
  // The records the file held before this adding.
  int64_t recordsBefore() const { return firstAppended_ - 1; }
  // A record the file held before this adding, as it is on the disk.
  void ReadBefore(int64_t record, Card& card) const;
  // Makes every card added durable and the list in step, then removes the journal.
  // Returns where the cards went; `records` lists every record only with `listRecords`.
  AddedCards Finish(bool listRecords = false);
  // Puts both files back as they were (the cards found a problem in their source).
  void Abandon();

  int64_t added() const { return added_; }
  int64_t updated() const { return static_cast<int64_t>(updates_.size()); }

 private:
  void Start();
  void Begin();
  void WriteBlock();
  void WriteUpdates();
  // Where this adding put record `record`, as the k-th card added; -1 when it put none there.
  int64_t AddedAs(int64_t record) const;
  [[noreturn]] void Fail(const Failure& failure);
  void RollBack(std::string& trouble);

  std::string cardPath_;
  std::string listPath_;
  CardFile ownFile_;
  CardFile* cardFile_ = &ownFile_;
  Storage* storage_ = nullptr;  // the run's own, when the adding works on it
  bool listExisted_ = false;
  FreeSlots slots_;
  std::vector<int64_t> freeRecords_;  // the list, the top last; the taken ones leave it
  std::vector<int64_t> taken_;        // the freed records the cards went to, in order
  std::vector<Card> held_;            // cards waiting for the journal to begin
  std::unique_ptr<Journal> journal_;
  bool begun_ = false;
  bool done_ = false;
  int64_t firstAppended_ = 0;  // the record the first appended card goes to
  int64_t appended_ = 0;       // cards that went to the end of the file
  std::vector<char> block_;    // appended cards not yet written
  int64_t added_ = 0;
  std::map<int64_t, Card> updates_;  // of records the file held before, by record
};

// Adds the cards, as a CardAdder does, and lists the record each went to. Throws
// Failure when another copy holds the lock (nothing touched) or when a write fails
// (both files put back; files this import created are removed again).
AddedCards AddCards(const std::vector<Card>& cards, const std::string& cardPath, const std::string& listPath,
                    std::string* recoveryNote = nullptr);
// The same on the card file `storage` holds, the lock kept throughout.
AddedCards AddCards(const std::vector<Card>& cards, Storage& storage, const std::string& listPath);

}  // namespace norvella
