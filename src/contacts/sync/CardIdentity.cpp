#include "contacts/sync/CardIdentity.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/Failure.h"
#include "base/Fnv1a.h"
#include "base/Text.h"
#include "storage/TrashFile.h"

namespace norvella {

std::string NewCardUid() {
  unsigned char bytes[16];
  size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop resumes
  // at got.
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Failure(SystemMessage("the system's random source", errno));
    }
    got += static_cast<size_t>(n);
  }
  // Version 4 goes into the high half of byte 6, the variant into the top two bits of byte 8: 0xFF
  // becomes 0x4F and 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

uint64_t ContentHash(std::string_view bytes) {
  return Fnv1a(bytes);
}

bool IsAnotherContact(const Card& before, const Card& now) {
  if (before.Line(1) == now.Line(1)) return false;
  bool hadMore = false;
  for (int n = 2; n <= kCardLines; ++n) {
    // Skipped, since a line blank on both cards would otherwise match and pass for the same
    // contact.
    if (TrimRightSpaces(before.Line(n)).empty()) continue;
    hadMore = true;
    if (before.Line(n) == now.Line(n)) return false;
  }
  return hadMore;
}

FreedRecords::FreedRecords(const std::string& cardPath, int64_t firstSeen, bool changeInProgress)
    : trashPath_(TrashPathFor(cardPath)), changeInProgress_(changeInProgress) {
  try {
    const bool there = ::access(trashPath_.c_str(), F_OK) == 0;
    if (there && TrashLength(trashPath_) >= kTrashEntrySize) {
      const TrashEntry first = ReadTrashEntry(trashPath_, 1);
      std::string marked(first.card.bytes.data(), kRecordSize);
      marked += std::to_string(first.time);
      firstMark_ = static_cast<int64_t>(ContentHash(marked) | 1);
    }
    // Emptied whole, the trash stays there without an entry.
    cannotTell_ = (there && firstMark_ == 0) || (firstSeen != 0 && firstMark_ != firstSeen);
  } catch (const Failure&) {
    cannotTell_ = true;
  }
}

// Read once, when a record first holds other bytes than the store's: most runs never do.
void FreedRecords::Read() {
  if (read_) return;
  read_ = true;
  if (cannotTell_) return;
  try {
    for (const NumberedTrashEntry& numbered : ReadTrash(trashPath_, changeInProgress_)) {
      const TrashEntry& entry = numbered.entry;
      if (entry.record <= 0 || entry.restored) continue;
      byRecord_.emplace(
          entry.record,
          Went{entry.time, ContentHash(std::string_view(entry.card.bytes.data(), kRecordSize))});
    }
  } catch (const Failure&) {
    cannotTell_ = true;
    byRecord_.clear();
  }
}

bool FreedRecords::HoldsAnotherContact(const StoredCard& stored, const Card& now) {
  Read();
  auto [from, to] = byRecord_.equal_range(stored.record);
  for (auto at = from; at != to; ++at) {
    if (at->second.hash == stored.cardHash) return true;
    if (stored.exchanged > 0 && at->second.time > stored.exchanged) return true;
  }
  if (!cannotTell_ && stored.exchanged > 0) return false;
  Card before;
  if (stored.card.size() != before.bytes.size()) return false;
  std::copy(stored.card.begin(), stored.card.end(), before.bytes.begin());
  return IsAnotherContact(before, now);
}

}  // namespace norvella
