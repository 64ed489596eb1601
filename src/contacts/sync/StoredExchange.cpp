#include "contacts/sync/StoredExchange.h"

#include <unistd.h>

#include <ctime>
#include <map>
#include <memory>
#include <system_error>

#include "base/Failure.h"
#include "contacts/CardContact.h"
#include "contacts/sync/CardIdentity.h"
#include "contacts/sync/KeptVCard.h"
#include "contacts/sync/SyncStore.h"
#include "contacts/vcard/VCardConversion.h"
#include "contacts/vcard/VCardExport.h"
#include "contacts/vcard/VCardText.h"

namespace norvella {

namespace {

constexpr size_t kFlushSize = 1 << 18;

std::string CardBytes(const Card& card) {
  return std::string(card.bytes.data(), card.bytes.size());
}

}  // namespace

// Far more than the workers of an import hand on at once; a store slower than the
// reading holds the reading back there instead of filling the memory.
constexpr size_t kMostWaiting = 4096;

ImportedVCards::ImportedVCards(const std::string& storePath) : storePath_(storePath) {
  try {
    store_ = std::make_unique<SyncStore>(storePath);
    store_->BeginAddingMany();
  } catch (const StoreInUse&) {
    throw;  // the import does not begin: its caller says so
  } catch (const Failure& failure) {
    Stop(failure);
    return;
  }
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
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting || stopped_; });
  if (stopped_) return;
  // The hash is taken here, beside the reading, not on the store's thread.
  lock.unlock();
  std::string bytes = CardBytes(card);
  const uint64_t hash = ContentHash(bytes);
  StoredCard stored{.uid = std::string(uid),
                    .record = record,
                    .cardHash = hash,
                    .card = std::move(bytes),
                    .vcard = std::string(vcard)};
  lock.lock();
  if (stopped_) return;
  if (!thread_.joinable()) {
    lock.unlock();
    Waiting waiting{std::move(stored)};
    if (store_) Put(waiting);
    return;
  }
  waiting_.push_back({std::move(stored)});
  changed_.notify_all();
}

void ImportedVCards::Run() {
  std::deque<Waiting> taken;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !waiting_.empty() || closing_; });
      if (waiting_.empty() || dropping_ || stopped_) return;
      taken.swap(waiting_);
      changed_.notify_all();
    }
    for (Waiting& waiting : taken) {
      if (store_) Put(waiting);
    }
    taken.clear();
  }
}

void ImportedVCards::Put(Waiting& waiting) {
  try {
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
