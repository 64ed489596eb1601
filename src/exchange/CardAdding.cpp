// The change runs under the rollback journal: before the first write the journal holds
// the card file's length, the old bytes of every freed record taken and, when the list
// changes, the old free-slot file; it is removed only when the cards and the list are
// synced. A failure rolls back from it at once; a crash or kill leaves it for the next
// open, which rolls back. Either way the import adds all of its cards or none.
#include "exchange/CardAdding.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/AtomicReplace.h"
#include "base/Ending.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "storage/CardFile.h"
#include "storage/FreeSlots.h"
#include "storage/Journal.h"

namespace norvella {

namespace {

constexpr int64_t kBlockRecords = 512;

// Removes a file this import made for itself (while it still holds the lock); returns
// the failure's message, or "".
std::string RemoveMade(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return SystemMessage(path, errno);
  return "";
}

}  // namespace

AddedCards AddCards(const std::vector<Card>& cards, const std::string& cardPath, const std::string& listPath,
                    std::string* recoveryNote) {
  // The lock comes first, and nothing about the files is decided before it is held:
  // while another copy works on the folder nothing here is touched.
  CardFile cardFile;
  cardFile.Open(cardPath);
  if (recoveryNote) *recoveryNote = cardFile.recoveryNote();
  const bool listExisted = ::access(listPath.c_str(), F_OK) == 0;
  FreeSlots slots;
  slots.Load(listPath, cardFile);

  // SaveCard's choice, card after card: the top of the list, then the end of the file.
  AddedCards added;
  Undo undo;
  undo.cardLength = cardFile.Count() * kRecordSize;
  std::vector<int64_t> freeRecords = slots.entries();
  int64_t next = cardFile.Count() + 1;
  for (size_t k = 0; k < cards.size(); ++k) {
    if (!freeRecords.empty()) {
      Card old;
      cardFile.Read(freeRecords.back(), old);
      undo.records.emplace_back(freeRecords.back(), old);
      added.records.push_back(freeRecords.back());
      freeRecords.pop_back();
    } else {
      added.records.push_back(next++);
    }
  }
  added.intoFreed = static_cast<int64_t>(undo.records.size());
  // Cards that all go on the end leave the list as it is.
  if (undo.records.empty()) {
    undo.listKept = static_cast<int64_t>(slots.fileBytes().size());
  } else {
    undo.listTail = slots.fileBytes();
  }

  Journal journal(cardFile.fd(), cardPath, listPath);
  try {
    journal.Begin(undo);
    const int fd = cardFile.fd();
    for (size_t k = 0; k < undo.records.size(); ++k) {
      WriteAt(fd, cards[k].bytes.data(), kRecordSize, (added.records[k] - 1) * kRecordSize, cardPath);
    }
    // The rest go on the end in blocks, each one write.
    std::vector<char> block;
    for (size_t k = undo.records.size(); k < cards.size();) {
      const size_t count = std::min(cards.size() - k, static_cast<size_t>(kBlockRecords));
      block.resize(count * kRecordSize);
      for (size_t j = 0; j < count; ++j) {
        std::memcpy(block.data() + j * kRecordSize, cards[k + j].bytes.data(), kRecordSize);
      }
      WriteAt(fd, block.data(), block.size(), (added.records[k] - 1) * kRecordSize, cardPath);
      k += count;
    }
    SyncFile(fd, cardPath);
    if (!undo.records.empty()) ReplaceFileAtomically(listPath, FreeSlots::Format(freeRecords));
    journal.Commit();
  } catch (const Terminated&) {
    // A hang-up in the middle: the change goes back now, or at the next open.
    try {
      journal.RollBack();
    } catch (const Failure&) {
    }
    throw;
  } catch (const Failure& failure) {
    std::string trouble;
    try {
      journal.RollBack();
    } catch (const Failure& again) {
      trouble = again.what();
    }
    if (trouble.empty() && cardFile.created()) trouble = RemoveMade(cardPath);
    if (trouble.empty() && !listExisted) trouble = RemoveMade(listPath);
    cardFile.Close();
    if (!trouble.empty()) {
      throw Failure(std::string(failure.what()) + "; putting the files back failed as well: " + trouble +
                    (journal.active() ? "; the next start rolls the change back" : ""));
    }
    throw Failure(std::string(failure.what()) + "; the card file and the free-slot file are as they were");
  }
  return added;
}

}  // namespace norvella
