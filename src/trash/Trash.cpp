// Emptying replaces the trash whole (a reader finds the old trash or the new one, never a
// part); it runs holding the card file's lock, so no change to the trash is under way.
// Entries taken out become place holders where later entries follow, so numbers stay.
#include "trash/Trash.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "base/AtomicReplace.h"
#include "base/Cp437.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/RegularFiles.h"
#include "contacts/CardPlainText.h"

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

// The line a listing shows: the first that is not blank, FRONT before BACK.
std::string_view FirstLineHeld(const Card& card) {
  for (int n = 1; n <= kCardLines; ++n) {
    const std::string_view line = WithoutTrailingSpaces(card.Line(n));
    if (!line.empty()) return line;
  }
  return "";
}

// The trash's bytes whole; "" when it is absent.
std::string TrashBytes(const std::string& trashPath) {
  const FileDescriptor fd = OpenRegularFile(trashPath, O_RDONLY | O_NOFOLLOW);
  if (!fd) {
    if (errno == ENOENT) return "";
    throw Failure(SystemMessage(trashPath, errno));
  }
  std::string bytes(static_cast<size_t>(FileLength(fd.get(), trashPath)), '\0');
  bytes.resize(ReadAt(fd.get(), bytes.data(), bytes.size(), 0, trashPath));
  return bytes;
}

}  // namespace

std::vector<std::string> TrashListing(const std::vector<NumberedTrashEntry>& entries) {
  std::vector<const NumberedTrashEntry*> kept;
  for (const NumberedTrashEntry& numbered : entries) {
    if (!numbered.entry.restored) kept.push_back(&numbered);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const NumberedTrashEntry* a, const NumberedTrashEntry* b) {
    if (a->entry.time != b->entry.time) return a->entry.time > b->entry.time;
    return a->number > b->number;
  });
  size_t width = 1;
  for (const NumberedTrashEntry* numbered : kept)
    width = std::max(width, std::to_string(numbered->number).size());
  std::vector<std::string> lines;
  for (const NumberedTrashEntry* numbered : kept) {
    std::string how = TrashHowName(numbered->entry.how);
    how.resize(15, ' ');
    lines.push_back(RightAligned(std::to_string(numbered->number), width) + "  " +
                    LocalTime(numbered->entry.time) + "  " + how + "  " +
                    Cp437TextToUtf8(FirstLineHeld(numbered->entry.card)));
  }
  return lines;
}

std::string ShowTrashEntry(const std::string& trashPath, int64_t number) {
  const TrashEntry entry = ReadTrashEntry(trashPath, number);
  const std::string named = trashPath + ": entry " + std::to_string(number);
  if (IsTakenOutPlaceHolder(entry)) throw Failure(named + " was taken out of the trash");
  if (entry.restored) throw Failure(named + " was restored already");
  std::string text = "Entry " + std::to_string(number) + " of the trash, " + TrashHowName(entry.how) + " " +
                     LocalTime(entry.time) + ", ";
  text += entry.record == 0 ? std::string("never in the card file")
                            : "from record " + std::to_string(entry.record);
  return text + "\n" + CardAsPlainText(entry.card);
}

int64_t RestoreFromTrash(Storage& storage, int64_t number) {
  const std::string trashPath = TrashPathFor(storage.cardFile.path());
  const std::string notRestored = "; nothing was restored";
  TrashEntry entry;
  try {
    entry = ReadTrashEntry(trashPath, number);
    if (entry.restored) {
      throw Failure(trashPath + ": entry " + std::to_string(number) +
                    (IsTakenOutPlaceHolder(entry) ? " was taken out of the trash" : " was restored already"));
    }
    if (entry.card.IsDeleted()) {
      throw Failure(trashPath + ": entry " + std::to_string(number) +
                    " holds a card whose line 1 is the deleted mark");
    }
  } catch (const Failure& failure) {
    throw Failure(failure.what() + notRestored);
  }
  return SaveCard(storage, entry.card, Target::Restored(number));
}

int64_t EmptyTrash(Storage& storage, std::optional<int64_t> olderThanSeconds, int64_t now,
                   std::vector<std::string>* notes) {
  const std::string trashPath = TrashPathFor(storage.cardFile.path());
  std::string old;
  try {
    old = TrashBytes(trashPath);
  } catch (const Failure& failure) {
    throw Failure(failure.what() + std::string("; nothing was taken out"));
  }
  const std::string placeHolder = EncodeTrashEntry(TakenOutPlaceHolder());
  std::string kept, damagedBytes;
  std::vector<int64_t> moved;
  int64_t takenOut = 0;
  size_t keptEnd = 0;  // the kept bytes up to the last entry that is no place holder
  const int64_t count = NextTrashPlace(static_cast<int64_t>(old.size())) / kTrashEntrySize;
  for (int64_t number = 1; number <= count; ++number) {
    const std::string_view bytes =
        std::string_view(old).substr(static_cast<size_t>((number - 1) * kTrashEntrySize), kTrashEntrySize);
    TrashEntry entry;
    const std::string fault = DecodeTrashEntry(bytes, entry);
    if (!fault.empty()) {
      if (!olderThanSeconds) {
        damagedBytes += bytes;
        moved.push_back(number);
        kept += placeHolder;
        continue;
      }
      if (notes) notes->push_back(PassedOverNote(trashPath, {number, fault}));
      kept += bytes;
      keptEnd = kept.size();
      continue;
    }
    if (entry.restored) {
      kept += bytes;
    } else if (olderThanSeconds && now - entry.time <= *olderThanSeconds) {
      kept += bytes;
      keptEnd = kept.size();
    } else {
      ++takenOut;
      kept += placeHolder;
    }
  }
  kept.resize(keptEnd);
  if (kept == old) return takenOut;
  const std::string notTaken = "; nothing was taken out";
  if (!damagedBytes.empty()) {
    try {
      KeepDamagedTrashBytes(trashPath, damagedBytes);
    } catch (const Failure& failure) {
      throw Failure(failure.what() + notTaken);
    }
    if (notes) {
      std::string which;
      for (const int64_t number : moved) which += (which.empty() ? "" : ", ") + std::to_string(number);
      notes->push_back(trashPath + ": damaged " + (moved.size() == 1 ? "entry " : "entries ") + which +
                       " moved to " + DamagedTrashPathFor(trashPath));
    }
  }
  try {
    ReplaceFileAtomically(trashPath, kept);
  } catch (const Failure& failure) {
    throw Failure(failure.what() + notTaken);
  }
  return takenOut;
}

}  // namespace norvella
