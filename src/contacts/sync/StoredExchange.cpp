#include "contacts/sync/StoredExchange.h"

#include <unistd.h>

#include <ctime>
#include <map>
#include <memory>
#include <system_error>

#include "base/Cp437.h"
#include "base/Failure.h"
#include "base/Text.h"
#include "base/VisibleText.h"
#include "contacts/CardContact.h"
#include "contacts/sync/CardIdentity.h"
#include "contacts/sync/KeptVCard.h"
#include "contacts/sync/SyncStore.h"
#include "contacts/sync/VdirSync.h"
#include "contacts/vcard/VCardConversion.h"
#include "contacts/vcard/VCardExport.h"
#include "contacts/vcard/VCardText.h"
#include "storage/CardAdding.h"
#include "storage/FolderFiles.h"

namespace norvella {

namespace {

constexpr size_t kFlushSize = 1 << 18;

std::string CardBytes(const Card& card) {
  return std::string(card.bytes.data(), card.bytes.size());
}

std::string NameOfCard(const Card& card) {
  const std::string name = Cp437TextToUtf8(std::string(TrimRightSpaces(card.Line(1))));
  return VisibleText(name.empty() ? "a card without a name" : name);
}

}  // namespace

// Far more than the workers of an import hand on at once; a store slower than the
// reading holds the reading back there instead of filling the memory.
constexpr size_t kMostWaiting = 4096;

ImportedVCards::ImportedVCards(const std::string& storePath, bool asNew)
    : storePath_(storePath), asNew_(asNew) {
  try {
    store_ = std::make_unique<SyncStore>(storePath);
    if (!asNew_) known_ = store_->Cards();
    store_->BeginAddingMany();
  } catch (const StoreInUse&) {
    throw;  // the import does not begin: its caller says so
  } catch (const Failure& failure) {
    Stop(failure);
    return;
  }
  // Deciding by UID reads the store as the contacts come, which only this thread may.
  if (!known_.empty()) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had (a memory limit): the cards are kept as they come instead.
  }
}

ImportedVCards::~ImportedVCards() {
  Finish(true);
}

void ImportedVCards::Keep(int64_t record, const Card& card, std::string_view vcard) {
  Keep(record, card, vcard, VCardUid(vcard));
}

void ImportedVCards::Keep(int64_t record, const Card& card, std::string_view vcard, std::string_view uid) {
  if (vcard.empty()) return;  // a card whose vCard was too large to keep
  Queue(record, card, vcard, uid, false);
}

void ImportedVCards::Queue(int64_t record, const Card& card, std::string_view vcard, std::string_view uid,
                           bool replaces) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting || stopped_; });
  if (stopped_) return;
  // The hash is taken here, beside the reading, not on the store's thread.
  lock.unlock();
  std::string bytes = CardBytes(card);
  const uint64_t hash = ContentHash(bytes);
  Waiting waiting{.card = {.uid = std::string(uid),
                           .record = record,
                           .cardHash = hash,
                           .card = std::move(bytes),
                           .vcard = std::string(vcard)},
                  .replaces = replaces};
  lock.lock();
  if (stopped_) return;
  if (!thread_.joinable()) {
    lock.unlock();
    if (store_) Put(waiting);
    return;
  }
  waiting_.push_back(std::move(waiting));
  changed_.notify_all();
}

// The store's card loaded on the importing thread; false when the store failed.
bool ImportedVCards::Loaded(StoredCard& stored) {
  if (!store_) return false;
  try {
    store_->Load(stored);
    return true;
  } catch (const Failure& failure) {
    Stop(failure);
    return false;
  }
}

bool ImportedVCards::MaySeeAgain(uint64_t hash) {
  const uint32_t print = static_cast<uint32_t>(hash >> 32) | 1;  // 0 marks a free slot
  if (printCount_ * 2 >= prints_.size()) {
    std::vector<uint32_t> wider(std::max<size_t>(1024, prints_.size() * 2));
    for (const uint32_t old : prints_) {
      if (old == 0) continue;
      size_t at = (old >> 1) & (wider.size() - 1);
      while (wider[at] != 0) at = (at + 1) & (wider.size() - 1);
      wider[at] = old;
    }
    prints_ = std::move(wider);
  }
  size_t at = (print >> 1) & (prints_.size() - 1);
  while (prints_[at] != 0 && prints_[at] != print) at = (at + 1) & (prints_.size() - 1);
  if (prints_[at] == print) return true;
  prints_[at] = print;
  ++printCount_;
  return false;
}

void ImportedVCards::Drain() {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) return;
  changed_.wait(lock, [this] { return (waiting_.empty() && !busy_) || stopped_; });
}

// Only while nothing waits for the store's thread (see Drain).
int64_t ImportedVCards::RecordInStore(const std::string& uid) {
  if (!store_) return 0;
  try {
    return store_->RecordOf(uid);
  } catch (const Failure& failure) {
    Stop(failure);
    return 0;
  }
}

void ImportedVCards::Take(CardAdder& adder, const Card& card, std::string_view vcard, std::string_view uid) {
  if (asNew_ || vcard.empty() || uid.empty()) {
    // Nothing to know it by, or asked for as new: a card of its own, as Keep adds it.
    Keep(adder.Add(card), card, vcard, uid);
    ++counts_.added;
    return;
  }
  std::string ownUid(uid);
  if (known_.empty()) {
    // The store knew no card: every first contact of a UID is added. One whose UID may
    // have come before is looked up in the store at the end, its index made then.
    if (MaySeeAgain(ContentHash(ownUid))) {
      suspects_.push_back({card, std::string(vcard), std::move(ownUid)});
      return;
    }
    Decide(adder, card, vcard, ownUid);
    return;
  }
  auto seen = seen_.find(ownUid);
  if (seen != seen_.end() && seen->second != kPutNothing)
    return PutAgain(adder, seen->second, card, vcard, ownUid);
  // After an earlier one that put nothing, it is decided as the first was.
  seen_[ownUid] = Decide(adder, card, vcard, ownUid);
}

void ImportedVCards::PutAgain(CardAdder& adder, int64_t earlier, const Card& card, std::string_view vcard,
                              const std::string& uid) {
  ++counts_.givenAgain;
  const bool copy = earlier < 0;
  const int64_t record = copy ? -earlier : earlier;
  auto other = otherUid_.find(record);
  const std::string storeUid = other != otherUid_.end() ? other->second : uid;
  const Card put = copy ? MarkedAsConflictCopy(card) : card;
  adder.Update(record, put);
  Queue(record, put, copy ? KeptVCard(vcard, card, put, VCardVersion::k30, storeUid) : std::string(vcard),
        storeUid, true);
}

void ImportedVCards::Settle(CardAdder& adder) {
  for (const Suspect& suspect : suspects_) {
    // The store is read here only once its thread has put what the one before queued.
    Drain();
    const int64_t earlier = RecordInStore(suspect.uid);
    if (earlier != 0) {
      PutAgain(adder, earlier, suspect.card, suspect.vcard, suspect.uid);
    } else {
      Decide(adder, suspect.card, suspect.vcard, suspect.uid);
    }
  }
  suspects_.clear();
}

// The contact against the card the store knows by its UID; returns what it put.
int64_t ImportedVCards::Decide(CardAdder& adder, const Card& card, std::string_view vcard,
                               const std::string& uid) {
  auto known = known_.find(uid);
  const int64_t record = known == known_.end() ? 0 : known->second.record;
  Card now;
  if (record >= 1 && record <= adder.recordsBefore()) adder.ReadBefore(record, now);
  const bool live = record >= 1 && record <= adder.recordsBefore() && !now.IsDeleted();
  if (!live) {
    // A contact whose card was deleted here comes back under its UID, so that its file in
    // a synced folder stays its own.
    const int64_t added = adder.Add(card);
    Queue(added, card, vcard, uid, known != known_.end());
    ++counts_.added;
    return added;
  }
  StoredCard& stored = known->second;
  const bool unchangedHere = ContentHash(CardBytes(now)) == stored.cardHash;
  if (now == card) {
    // The card shows it already; the store learns the vCard when it is another.
    if (Loaded(stored) && (!unchangedHere || stored.vcard != vcard)) Queue(record, card, vcard, uid, true);
    ++counts_.alreadyHere;
    return kPutNothing;
  }
  if (unchangedHere) {
    adder.Update(record, card);
    Queue(record, card, vcard, uid, true);
    ++counts_.updated;
    return record;
  }
  if (HoldsAnotherContact(stored, now)) {
    // Another contact took the record since: the UID's contact comes back as a new card.
    const int64_t added = adder.Add(card);
    Queue(added, card, vcard, uid, true);
    ++counts_.added;
    return added;
  }
  // A store that cannot tell keeps both.
  if (Loaded(stored) && stored.card == CardBytes(card)) {
    // The import is the version last exchanged: the edit here is the only change.
    ++counts_.alreadyHere;
    return kPutNothing;
  }
  const Card marked = MarkedAsConflictCopy(card);
  const std::string copyUid = NewCardUid();
  const int64_t added = adder.Add(marked);
  Queue(added, marked, KeptVCard(vcard, card, marked, VCardVersion::k30, copyUid), copyUid, false);
  otherUid_[added] = copyUid;
  ++counts_.added;
  ++counts_.conflicts;
  counts_.conflictLines.push_back(
      NameOfCard(now) +
      ": changed on both sides (here since it was last exchanged, and in the import); the card stays as it "
      "is, and the imported version is kept as a second card marked \"Conflict copy: changed on both "
      "sides\"");
  return -added;
}

bool ImportedVCards::HoldsAnotherContact(StoredCard& stored, const Card& now) {
  if (!Loaded(stored)) return false;
  try {
    if (!freed_) {
      const size_t slash = storePath_.rfind('/');
      const std::string cardPath =
          (slash == std::string::npos ? "" : storePath_.substr(0, slash + 1)) + kCardFileName;
      freed_ = std::make_unique<FreedRecords>(cardPath, store_->Number(kTrashFirstSeen), false);
    }
    return freed_->HoldsAnotherContact(stored, now);
  } catch (const Failure& failure) {
    Stop(failure);
    return false;
  }
}

void ImportedVCards::Run() {
  std::deque<Waiting> taken;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !waiting_.empty() || closing_; });
      if (waiting_.empty() || dropping_ || stopped_) return;
      taken.swap(waiting_);
      busy_ = true;
      changed_.notify_all();
    }
    for (Waiting& waiting : taken) {
      if (store_) Put(waiting);
    }
    taken.clear();
    std::lock_guard lock(mutex_);
    busy_ = false;
    changed_.notify_all();
  }
}

void ImportedVCards::Put(Waiting& waiting) {
  try {
    if (waiting.replaces) return store_->PutCard(waiting.card);
    // Most imported cards are new to the store under a UID of their own: one insert.
    if (waiting.card.uid.empty()) waiting.card.uid = NewCardUid();
    if (store_->AddCard(waiting.card)) return;
    if (store_->HasCardInRecord(waiting.card.uid)) waiting.card.uid = NewCardUid();
    store_->PutCard(waiting.card);
  } catch (const Failure& failure) {
    Stop(failure);
  }
}

void ImportedVCards::Finish(bool dropping) {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    dropping_ = dropping_ || dropping;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void ImportedVCards::Commit() {
  Finish(false);
  if (store_) {
    try {
      store_->Commit();
    } catch (const Failure& failure) {
      Stop(failure);
    }
  }
  if (!trouble_.empty()) throw Failure(trouble_);
}

void ImportedVCards::Abandon() {
  Finish(true);
  if (!store_) return;
  const bool created = store_->created();
  store_.reset();  // its transaction rolled back
  if (created) ::unlink(storePath_.c_str());
}

// On the store's thread while it runs, else on the keeper's.
void ImportedVCards::Stop(const Failure& failure) {
  store_.reset();
  std::lock_guard lock(mutex_);
  stopped_ = true;
  trouble_ = failure.what();
  waiting_.clear();
  changed_.notify_all();
}

int64_t ExportKeptVCards(const std::string& cardPath, const std::string& storePath, VCardVersion version,
                         const TextSink& sink, std::string& note) {
  std::unique_ptr<SyncStore> store;
  std::map<int64_t, StoredCard> byRecord;
  // Taken before the cards are read (without their lock): a card deleted while they are
  // is deleted after it.
  const int64_t readFrom = static_cast<int64_t>(std::time(nullptr));
  int64_t trashSeen = 0;
  try {
    store = std::make_unique<SyncStore>(storePath);
    for (auto& [uid, stored] : store->Cards()) {
      if (stored.record > 0) byRecord.emplace(stored.record, std::move(stored));
    }
    trashSeen = store->Number(kTrashFirstSeen);
  } catch (const StoreInUse& inUse) {
    throw Failure(std::string(inUse.what()) + "; nothing was exported");
  } catch (const Failure& failure) {
    std::string recovery;
    const int64_t exported = ExportVCards(cardPath, version, sink, &recovery);
    note = std::string(failure.what()) + "; the cards were exported under UIDs of their records";
    if (!recovery.empty()) note = recovery + "; " + note;
    return exported;
  }
  // The store is read under one lock, and what changed goes into it as the cards are
  // visited, in the same transaction, committed after the last card; a store that fails
  // then only costs the new cards their UIDs at the next export.
  std::string storeTrouble;
  store->SetExchangeTime(readFrom);
  FreedRecords freed(cardPath, trashSeen, true);
  try {
    store->BeginReading();
    // The records freed since the last run are left by whichever run sees them first,
    // with the trash's first entry: see FreedRecords.
    if (freed.firstMark() != trashSeen) store->PutNumber(kTrashFirstSeen, freed.firstMark());
  } catch (const Failure& failure) {
    storeTrouble = failure.what();
  }
  auto remember = [&](StoredCard card, bool isNew) {
    if (!storeTrouble.empty()) return;
    try {
      if (!isNew || !store->AddCard(card)) store->PutCard(card);
    } catch (const Failure& failure) {
      storeTrouble = failure.what();
    }
  };
  std::string text;
  std::string recovery;  // a change cut off in an earlier run, rolled back on opening
  const int64_t written = VisitCards(
      cardPath, false,
      [&](int64_t record, const Card& card) {
        auto known = byRecord.find(record);
        Card before;
        if (known != byRecord.end()) {
          store->Load(known->second);
          if (known->second.card.size() == before.bytes.size())
            std::copy(known->second.card.begin(), known->second.card.end(), before.bytes.begin());
        }
        const bool same =
            known != byRecord.end() && (before == card || !freed.HoldsAnotherContact(known->second, card));
        const std::string uid = same ? known->second.uid : NewCardUid();
        std::string vcard;
        if (same && before == card && VCardUid(known->second.vcard) == uid) {
          vcard = known->second.vcard;  // nothing of the card changed: its vCard as it was
        } else {
          vcard = same ? KeptVCard(known->second.vcard, before, card, version, uid)
                       : WriteVCard(ContactFromCard(card), version, uid);
        }
        if (!same || before != card || known->second.vcard != vcard)
          remember({.uid = uid, .record = record, .card = CardBytes(card), .vcard = vcard}, !same);
        // The store keeps the vCard in its own version, as the phone or server has it;
        // the reader of this export gets the version it asked for.
        text += same ? ConvertVCard(vcard, version) : vcard;
        if (known != byRecord.end()) byRecord.erase(known);  // its texts are needed no more
        if (text.size() >= kFlushSize) {
          sink(text);
          text.clear();
        }
      },
      &recovery);
  sink(text);
  if (storeTrouble.empty() && store->inTransaction()) {
    try {
      store->Commit();
    } catch (const Failure& failure) {
      storeTrouble = failure.what();
    }
  }
  if (!storeTrouble.empty()) note = storeTrouble + "; the next export gives the new cards other UIDs";
  if (!recovery.empty()) note = note.empty() ? recovery : recovery + "; " + note;
  return written;
}

}  // namespace norvella
