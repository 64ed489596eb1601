// The writes go in SaveCard's safe order: the cards reach their records and are synced
// before the free-slot file stops naming the freed ones (loading the list drops an entry
// whose record holds a live card). To undo, the old bytes of every freed record taken,
// the card file's length and the list's bytes are kept; rewriting a record in place
// needs no new space, so undoing works on a disk that has just filled up.
#include "exchange/CardAdding.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/AtomicReplace.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "storage/CardFile.h"
#include "storage/FreeSlots.h"

namespace norvella {

namespace {

constexpr int64_t kBlockRecords = 512;

// What the folder held before the import, and how far the import has gone.
struct Undo {
  std::string cardPath;
  std::string listPath;
  bool cardsExisted = false;
  bool listExisted = false;
  std::string listBytes;
  int64_t length = 0;                           // the card file's length in bytes
  std::vector<std::pair<int64_t, Card>> freed;  // freed records taken, with their old bytes
  bool listReplaced = false;
};

// Puts the folder back; returns the first failure met on the way, or "".
std::string PutBack(const Undo& undo, int fd) {
  std::string trouble;
  auto attempt = [&](auto&& step) {
    try {
      step();
    } catch (const Failure& failure) {
      if (trouble.empty()) trouble = failure.what();
    }
  };
  if (fd >= 0) {
    attempt([&] {
      for (const auto& [record, card] : undo.freed) {
        WriteAt(fd, card.bytes.data(), kRecordSize, (record - 1) * kRecordSize, undo.cardPath);
      }
      while (::ftruncate(fd, static_cast<off_t>(undo.length)) != 0) {
        if (errno != EINTR) throw Failure(SystemMessage(undo.cardPath, errno));
      }
      SyncFile(fd, undo.cardPath);
    });
  }
  if (!undo.listExisted) {
    attempt([&] {
      if (::unlink(undo.listPath.c_str()) != 0 && errno != ENOENT) {
        throw Failure(SystemMessage(undo.listPath, errno));
      }
    });
  } else if (undo.listReplaced) {
    // A replacement that failed before its rename left the old list, which stays then.
    attempt([&] {
      if (ReadWholeFile(undo.listPath, undo.listBytes.size() + 1) != undo.listBytes)
        ReplaceFileAtomically(undo.listPath, undo.listBytes);
    });
  }
  if (!undo.cardsExisted) {
    attempt([&] {
      if (::unlink(undo.cardPath.c_str()) != 0 && errno != ENOENT) {
        throw Failure(SystemMessage(undo.cardPath, errno));
      }
    });
  }
  return trouble;
}

}  // namespace

AddedCards AddCards(const std::vector<Card>& cards, const std::string& cardPath,
                    const std::string& listPath) {
  Undo undo;
  undo.cardPath = cardPath;
  undo.listPath = listPath;
  undo.cardsExisted = ::access(cardPath.c_str(), F_OK) == 0;
  undo.listExisted = ::access(listPath.c_str(), F_OK) == 0;

  // The lock comes first: while another copy works on the folder nothing here is touched.
  CardFile cardFile;
  cardFile.Open(cardPath);

  AddedCards added;
  int fd = -1;
  try {
    undo.length = cardFile.Count() * kRecordSize;
    if (undo.listExisted)
      undo.listBytes = ReadWholeFile(listPath, static_cast<size_t>(FreeSlots::LongestFile(cardFile.Count())));
    FreeSlots slots;
    slots.Load(listPath, cardFile);

    // SaveCard's choice, card after card: the top of the list, then the end of the file.
    std::vector<int64_t> freeRecords = slots.entries();
    int64_t next = cardFile.Count() + 1;
    for (size_t k = 0; k < cards.size(); ++k) {
      if (!freeRecords.empty()) {
        Card old;
        cardFile.Read(freeRecords.back(), old);
        undo.freed.emplace_back(freeRecords.back(), old);
        added.records.push_back(freeRecords.back());
        freeRecords.pop_back();
      } else {
        added.records.push_back(next++);
      }
    }
    added.intoFreed = static_cast<int64_t>(undo.freed.size());

    while ((fd = ::open(cardPath.c_str(), O_WRONLY | O_CLOEXEC)) < 0) {
      if (errno != EINTR) throw Failure(SystemMessage(cardPath, errno));
    }
    for (size_t k = 0; k < undo.freed.size(); ++k) {
      WriteAt(fd, cards[k].bytes.data(), kRecordSize, (added.records[k] - 1) * kRecordSize, cardPath);
    }
    // The rest go on the end in blocks, each one write.
    std::vector<char> block;
    for (size_t k = undo.freed.size(); k < cards.size();) {
      const size_t count = std::min(cards.size() - k, static_cast<size_t>(kBlockRecords));
      block.resize(count * kRecordSize);
      for (size_t j = 0; j < count; ++j) {
        std::memcpy(block.data() + j * kRecordSize, cards[k + j].bytes.data(), kRecordSize);
      }
      WriteAt(fd, block.data(), block.size(), (added.records[k] - 1) * kRecordSize, cardPath);
      k += count;
    }
    SyncFile(fd, cardPath);

    // Cards that all went on the end leave the list as it is.
    if (!undo.freed.empty()) {
      undo.listReplaced = true;
      ReplaceFileAtomically(listPath, FreeSlots::Format(freeRecords));
    }
  } catch (const Failure& failure) {
    const std::string trouble = PutBack(undo, fd);
    if (fd >= 0) ::close(fd);
    cardFile.Close();
    if (!trouble.empty()) {
      throw Failure(std::string(failure.what()) + "; putting the files back failed as well: " + trouble);
    }
    throw Failure(std::string(failure.what()) + "; the card file and the free-slot file are as they were");
  }
  ::close(fd);  // everything is synced by now
  return added;
}

}  // namespace norvella
