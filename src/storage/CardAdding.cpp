// The change runs under the rollback journal: before the first write the journal holds
// the card file's length, the old bytes of every freed record taken and, when the list
// changes, the old free-slot file; it is removed only when the cards and the list are
// synced. A failure rolls back from it at once; a crash or kill leaves it for the next
// open, which rolls back. Either way the import adds all of its cards or none. Updates of
// cards the file held are written last, once the journal holds their old bytes too.
#include "storage/CardAdding.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "base/AtomicReplace.h"
#include "base/FileCalls.h"
#include "base/RegularFiles.h"
#include "storage/CardSaving.h"

namespace norvella {

namespace {

constexpr int64_t kBlockRecords = 1024;

// Removes a file this import made for itself (while it still holds the lock, and only
// while the name is still that file's); returns the failure's message, or "".
std::string RemoveMade(const std::string& path, int fd) {
  if (!NamesOpenFile(path, fd)) return "";
  if (RemoveName(path) != 0 && errno != ENOENT) return SystemMessage(path, errno);
  return "";
}

}  // namespace

CardAdder::CardAdder(const std::string& cardPath, const std::string& listPath, std::string* recoveryNote)
    : cardPath_(cardPath), listPath_(listPath) {
  // The lock comes first, and nothing about the files is decided before it is held:
  // while another copy works on the folder nothing here is touched.
  ownFile_.Open(cardPath);
  if (recoveryNote) *recoveryNote = ownFile_.recoveryNote();
  Start();
}

CardAdder::CardAdder(Storage& storage, const std::string& listPath)
    : cardPath_(storage.cardFile.path()),
      listPath_(listPath),
      cardFile_(&storage.cardFile),
      storage_(&storage) {
  Start();
}

void CardAdder::Start() {
  listExisted_ = ::access(listPath_.c_str(), F_OK) == 0;
  slots_.Load(listPath_, *cardFile_);
  freeRecords_ = slots_.entries();
  firstAppended_ = cardFile_->Count() + 1;
  journal_ = std::make_unique<Journal>(cardFile_->fd(), cardPath_, listPath_);
}

CardAdder::~CardAdder() {
  if (done_) return;
  std::string trouble;
  try {
    RollBack(trouble);
  } catch (...) {
    // Left for the next open, which rolls the journal back.
  }
}

// SaveCard's choice, card after card: the top of the list, then the end of the file. The
// journal begins once it is known how many freed records the cards take.
int64_t CardAdder::Add(const Card& card) {
  // The loaded list stays as it was read: the k-th card takes its k-th entry from the top.
  const std::vector<int64_t>& list = slots_.entries();
  const int64_t k = added_++;
  const int64_t freed = static_cast<int64_t>(list.size());
  const int64_t record = k < freed ? list[static_cast<size_t>(freed - 1 - k)] : firstAppended_ + (k - freed);
  if (!begun_) {
    held_.push_back(card);
    if (held_.size() > freeRecords_.size()) Begin();
    return record;
  }
  block_.insert(block_.end(), card.bytes.begin(), card.bytes.end());
  ++appended_;
  if (static_cast<int64_t>(block_.size()) >= kBlockRecords * kRecordSize) WriteBlock();
  return record;
}

void CardAdder::Begin() {
  const size_t taking = std::min(held_.size(), freeRecords_.size());
  Undo undo;
  undo.cardLength = cardFile_->Count() * kRecordSize;
  for (size_t k = 0; k < taking; ++k) {
    const int64_t record = freeRecords_[freeRecords_.size() - 1 - k];
    Card old;
    cardFile_->Read(record, old);
    undo.records.emplace_back(record, old);
    taken_.push_back(record);
  }
  for (const auto& [record, card] : updates_) {
    Card old;
    cardFile_->Read(record, old);
    undo.records.emplace_back(record, old);
  }
  // Cards that all go on the end leave the list as it is.
  if (taking == 0) {
    undo.listKept = static_cast<int64_t>(slots_.fileBytes().size());
  } else {
    undo.listTail = slots_.fileBytes();
  }
  freeRecords_.resize(freeRecords_.size() - taking);
  try {
    journal_->Begin(undo);
    begun_ = true;
    for (size_t k = 0; k < taking; ++k) {
      WriteAt(cardFile_->fd(), held_[k].bytes.data(), kRecordSize, (taken_[k] - 1) * kRecordSize, cardPath_);
    }
  } catch (const Failure& failure) {
    Fail(failure);
  }
  for (size_t k = taking; k < held_.size(); ++k) {
    block_.insert(block_.end(), held_[k].bytes.begin(), held_[k].bytes.end());
    ++appended_;
  }
  held_.clear();
  held_.shrink_to_fit();
}

void CardAdder::WriteBlock() {
  if (block_.empty()) return;
  const int64_t cards = static_cast<int64_t>(block_.size()) / kRecordSize;
  const int64_t first = firstAppended_ + appended_ - cards;
  try {
    WriteAt(cardFile_->fd(), block_.data(), block_.size(), (first - 1) * kRecordSize, cardPath_);
  } catch (const Failure& failure) {
    Fail(failure);
  }
  block_.clear();
}

int64_t CardAdder::AddedAs(int64_t record) const {
  const std::vector<int64_t>& list = slots_.entries();
  const int64_t freed = static_cast<int64_t>(list.size());
  for (int64_t k = 0; k < std::min(freed, added_); ++k) {
    if (list[static_cast<size_t>(freed - 1 - k)] == record) return k;
  }
  const int64_t k = freed + (record - firstAppended_);
  return record >= firstAppended_ && k < added_ ? k : -1;
}

void CardAdder::Update(int64_t record, const Card& card) {
  const int64_t k = AddedAs(record);
  if (k < 0) {
    if (record < 1 || record > recordsBefore()) {
      throw Failure(cardPath_ + ": record " + std::to_string(record) + " is not one to update");
    }
    updates_[record] = card;
    return;
  }
  if (!begun_) {
    held_[static_cast<size_t>(k)] = card;
    return;
  }
  // Appended cards not yet written are the block's last ones.
  const int64_t inBlock = static_cast<int64_t>(block_.size()) / kRecordSize;
  const int64_t appendedIndex = record - firstAppended_;
  if (record >= firstAppended_ && appendedIndex >= appended_ - inBlock) {
    std::memcpy(block_.data() + (appendedIndex - (appended_ - inBlock)) * kRecordSize, card.bytes.data(),
                kRecordSize);
    return;
  }
  // A freed record taken or an appended one already written: the journal undoes either.
  try {
    WriteAt(cardFile_->fd(), card.bytes.data(), kRecordSize, (record - 1) * kRecordSize, cardPath_);
  } catch (const Failure& failure) {
    Fail(failure);
  }
}

void CardAdder::ReadBefore(int64_t record, Card& card) const {
  cardFile_->Read(record, card);
}

// The updates the journal does not hold yet go into a wider one before any is written.
void CardAdder::WriteUpdates() {
  if (updates_.empty()) return;
  std::set<int64_t> journaled;
  for (const auto& [record, card] : journal_->undo().records) journaled.insert(record);
  Undo wider = journal_->undo();
  try {
    for (const auto& [record, card] : updates_) {
      if (journaled.count(record) != 0) continue;
      Card old;
      cardFile_->Read(record, old);
      wider.records.emplace_back(record, old);
    }
    if (wider.records.size() != journal_->undo().records.size()) journal_->Widen(wider);
    // Records one after another (a file imported again in its order) go in one write.
    std::vector<char> run;
    int64_t runStart = 0;
    auto writeRun = [&] {
      if (!run.empty())
        WriteAt(cardFile_->fd(), run.data(), run.size(), (runStart - 1) * kRecordSize, cardPath_);
      run.clear();
    };
    for (const auto& [record, card] : updates_) {
      if (run.empty() || record != runStart + static_cast<int64_t>(run.size()) / kRecordSize ||
          run.size() >= kBlockRecords * kRecordSize) {
        writeRun();
        runStart = record;
      }
      run.insert(run.end(), card.bytes.begin(), card.bytes.end());
    }
    writeRun();
  } catch (const Failure& failure) {
    Fail(failure);
  }
}

AddedCards CardAdder::Finish(bool listRecords) {
  if (!begun_) Begin();
  WriteBlock();
  WriteUpdates();
  try {
    SyncFile(cardFile_->fd(), cardPath_);
    if (!taken_.empty()) ReplaceFileAtomically(listPath_, FreeSlots::Format(freeRecords_));
    journal_->Commit();
  } catch (const Failure& failure) {
    Fail(failure);
  }
  done_ = true;
  if (storage_ != nullptr) storage_->freeSlots.Load(listPath_, *cardFile_);
  AddedCards added;
  added.intoFreed = static_cast<int64_t>(taken_.size());
  if (listRecords) {
    added.records = taken_;
    for (int64_t k = 0; k < appended_; ++k) added.records.push_back(firstAppended_ + k);
  }
  return added;
}

void CardAdder::Abandon() {
  if (done_) return;
  done_ = true;
  std::string trouble;
  RollBack(trouble);
  ownFile_.Close();
  if (!trouble.empty()) {
    throw Failure("putting the files back failed: " + trouble +
                  (journal_->active() ? "; the next start rolls the change back" : ""));
  }
}

void CardAdder::RollBack(std::string& trouble) {
  try {
    journal_->RollBack();
  } catch (const Failure& again) {
    trouble = again.what();
  }
  if (trouble.empty() && cardFile_->created()) trouble = RemoveMade(cardPath_, cardFile_->fd());
  if (trouble.empty() && !listExisted_ && RemoveName(listPath_) != 0 && errno != ENOENT) {
    trouble = SystemMessage(listPath_, errno);
  }
}

void CardAdder::Fail(const Failure& failure) {
  done_ = true;
  std::string trouble;
  RollBack(trouble);
  ownFile_.Close();
  if (!trouble.empty()) {
    throw Failure(std::string(failure.what()) + "; putting the files back failed as well: " + trouble +
                  (journal_->active() ? "; the next start rolls the change back" : ""));
  }
  throw Failure(std::string(failure.what()) + "; the card file and the free-slot file are as they were");
}

AddedCards AddCards(const std::vector<Card>& cards, const std::string& cardPath, const std::string& listPath,
                    std::string* recoveryNote) {
  CardAdder adder(cardPath, listPath, recoveryNote);
  for (const Card& card : cards) adder.Add(card);
  return adder.Finish(true);
}

AddedCards AddCards(const std::vector<Card>& cards, Storage& storage, const std::string& listPath) {
  CardAdder adder(storage, listPath);
  for (const Card& card : cards) adder.Add(card);
  return adder.Finish(true);
}

}  // namespace norvella
