// Emptying replaces the trash whole (a reader finds the old trash or the new one, never a
// part); it runs holding the card file's lock, so no change to the trash is under way.
#include "trash/Trash.h"

#include <algorithm>
#include <ctime>

#include "base/AtomicReplace.h"
#include "base/Cp437.h"
#include "base/Failure.h"
#include "base/FileCalls.h"

namespace norvella {

namespace {

// Carries out listing, restoring and emptying on top of the trash file's own functions. The
// listing works purely on entries the caller has already read. Restoring and emptying first read
// the entire trash, so one damaged entry anywhere stops them before anything is written. Restoring
// then hands the card to SaveCard together with the entry's number, while emptying gathers the
// entries to keep in memory and swaps them in as the new file.
std::string LocalTime(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[32];
  // A time that cannot be converted or formatted is shown as its bare seconds, so the card is
  // still listed.
  if (::localtime_r(&time, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
    return std::to_string(seconds);
  return text;
}

std::string_view WithoutTrailingSpaces(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return line;
}

std::string RightAligned(const std::string& text, size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

}  // namespace

std::vector<std::string> TrashListing(const std::vector<NumberedTrashEntry>& entries) {
  // Pointers spare copying whole cards while sorting; they point into `entries`, which must stay
  // unchanged until the lines are built.
  std::vector<const NumberedTrashEntry*> kept;
  for (const NumberedTrashEntry& numbered : entries) {
    if (!numbered.entry.restored) kept.push_back(&numbered);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const NumberedTrashEntry* a, const NumberedTrashEntry* b) {
    if (a->entry.time != b->entry.time) return a->entry.time > b->entry.time;
    return a->number > b->number;
  });
  // The widest number sets the column: with entries 7 and 12 it is 2, and 7 gets one leading
  // space.
  size_t width = 1;
  for (const NumberedTrashEntry* numbered : kept)
    width = std::max(width, std::to_string(numbered->number).size());
  std::vector<std::string> lines;
  for (const NumberedTrashEntry* numbered : kept) {
    std::string how = TrashHowName(numbered->entry.how);
    // 15 is the length of "deleted by sync", the longest of the names, so none is cut and the card
    // texts line up.
    how.resize(15, ' ');
    lines.push_back(RightAligned(std::to_string(numbered->number), width) + "  " +
                    LocalTime(numbered->entry.time) + "  " + how + "  " +
                    Cp437TextToUtf8(WithoutTrailingSpaces(numbered->entry.card.Line(1))));
  }
  return lines;
}

int64_t RestoreFromTrash(Storage& storage, int64_t number) {
  const std::string trashPath = TrashPathFor(storage.cardFile.path());
  const std::string notRestored = "; nothing was restored";
  try {
    // The result is dropped on purpose: the call is made for its check of every entry, where
    // ReadTrashEntry checks just the one asked for.
    ReadTrash(trashPath);
    const TrashEntry entry = ReadTrashEntry(trashPath, number);
    if (entry.restored) {
      throw Failure(trashPath + ": entry " + std::to_string(number) + " was restored already");
    }
    if (entry.card.IsDeleted()) {
      throw Failure(trashPath + ": entry " + std::to_string(number) +
                    " holds a card whose line 1 is the deleted mark");
    }
  } catch (const Failure& failure) {
    throw Failure(failure.what() + notRestored);
  }
  return SaveCard(storage, ReadTrashEntry(trashPath, number).card, Target::Restored(number));
}

int64_t EmptyTrash(Storage& storage, std::optional<int64_t> olderThanSeconds, int64_t now) {
  const std::string trashPath = TrashPathFor(storage.cardFile.path());
  std::vector<NumberedTrashEntry> entries;
  try {
    entries = ReadTrash(trashPath);
  } catch (const Failure& failure) {
    throw Failure(failure.what() + std::string("; nothing was taken out"));
  }
  std::string kept;
  int64_t takenOut = 0;
  for (const NumberedTrashEntry& numbered : entries) {
    // Restored entries are neither kept nor counted, so their places vanish with the rewrite and
    // the return value covers only cards still in the trash.
    if (numbered.entry.restored) continue;
    // The limit itself is kept: with 100 seconds at time 1000, a card from 900 stays and one from
    // 899 goes. Without a limit every card goes.
    if (olderThanSeconds && now - numbered.entry.time <= *olderThanSeconds) {
      kept += EncodeTrashEntry(numbered.entry);
    } else {
      ++takenOut;
    }
  }
  // Tests the entries read, not the cards taken out: a trash holding only restored entries is
  // still rewritten as empty, while an absent one is not created.
  if (entries.empty()) return 0;
  ReplaceFileAtomically(trashPath, [&](int fd) { WriteAll(fd, kept, trashPath); });
  return takenOut;
}

}  // namespace norvella
