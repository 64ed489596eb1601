#include "cli/commands/TrashCommand.h"

#include <unistd.h>

#include <ctime>

#include "base/Failure.h"
#include "base/VisibleText.h"
#include "cli/commands/CommandOutput.h"
#include "storage/CardFileReader.h"
#include "storage/FolderFiles.h"
#include "storage/Journal.h"
#include "trash/Trash.h"

namespace norvella {

namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;
// Longer ago than any clock counts: a hundred thousand years.
constexpr int64_t kMostDays = 36'500'000;

int ListTrash() {
  // A change cut off with its journal left behind is rolled back first where no copy
  // runs; beside a running copy, an entry it is still writing is left out.
  const CardFileReader reader(kCardFileName);
  if (!reader.recoveryNote().empty()) Say("trash: " + reader.recoveryNote());
  const bool inProgress = ::access(JournalPathFor(kCardFileName).c_str(), F_OK) == 0;
  std::vector<DamagedTrashEntry> damaged;
  const std::vector<NumberedTrashEntry> entries = ReadTrash(kTrashFileName, inProgress, &damaged);
  for (const DamagedTrashEntry& entry : damaged) Say("trash: " + PassedOverNote(kTrashFileName, entry));
  BufferedOutput out;
  for (const std::string& line : TrashListing(entries)) out.Add(line + "\n");
  out.Flush();
  return 0;
}

int Show(int64_t number) {
  const CardFileReader reader(kCardFileName);
  if (!reader.recoveryNote().empty()) Say("trash: " + reader.recoveryNote());
  BufferedOutput out;
  out.Add(ShowTrashEntry(kTrashFileName, number));
  out.Flush();
  return 0;
}

int Empty(std::optional<int64_t> olderThanDays) {
  Storage storage;
  storage.cardFile.Open(kCardFileName);
  storage.freeSlots.Load(kFreeSlotFileName, storage.cardFile);
  std::optional<int64_t> seconds;
  if (olderThanDays) seconds = *olderThanDays * kSecondsPerDay;
  std::vector<std::string> notes;
  const int64_t takenOut = EmptyTrash(storage, seconds, static_cast<int64_t>(std::time(nullptr)), &notes);
  for (const std::string& note : notes) Say("trash: " + note);
  Say("trash: " + Plural(takenOut, "card", "cards") + " taken out of the trash");
  return 0;
}

// DAYS as a whole number of days, 0 or more.
std::optional<int64_t> DaysOf(const std::string& text) {
  // Eight digits at most keep std::stoll from throwing, and the digit test refuses signs, spaces
  // and points: "-1" and "1.5" give nothing.
  if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int64_t days = std::stoll(text);
  // With this limit the product in Empty stays near 3.2 million million seconds, well inside
  // int64_t.
  if (days > kMostDays) return std::nullopt;
  return days;
}

}  // namespace

int TrashCommand(bool empty, std::optional<int64_t> olderThanDays, std::optional<int64_t> show) {
  try {
    if (show) return Show(*show);
    return empty ? Empty(olderThanDays) : ListTrash();
  } catch (const Failure& failure) {
    Say(std::string("trash: ") + failure.what());
    return 1;
  }
}

CommandSpec TrashSpec() {
  return {
      .name = "trash",
      .options = {{.longName = "empty", .help = "take the cards out of the trash for good"},
                  {.longName = "older-than",
                   .value = OptionValue::kRequired,
                   .valueName = "DAYS",
                   .help = "with --empty: only the cards that went more than DAYS days ago"},
                  {.longName = "show",
                   .value = OptionValue::kRequired,
                   .valueName = "N",
                   .help = "show card N of the trash whole: its 16 lines, when and how it went"}},
      .readsCards = true,
      .synopsis = "trash [--show N | --empty [--older-than DAYS]]",
      .help =
          "Lists the cards in the trash (vant.t), newest first: number, time, how the card went "
          "(deleted, abandoned, cut off, deleted by sync) and its first line; a damaged entry is named and "
          "passed over. --show N prints card N whole. \"restore N\" brings card N back. With --empty, "
          "takes the cards out of the trash for good; the cards left keep their numbers.",
      .run = [](const ParsedCommand& command) {
        std::optional<int64_t> days;
        if (const std::optional<std::string> value = command.Value("older-than")) {
          days = DaysOf(*value);
          if (!days) {
            Say("trash: --older-than wants a whole number of days, not \"" + VisibleText(*value) + "\"");
            return 2;
          }
          if (!command.Has("empty")) {
            Say("trash: --older-than goes with --empty");
            return 2;
          }
        }
        std::optional<int64_t> show;
        if (const std::optional<std::string> value = command.Value("show")) {
          const std::string& text = *value;
          if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos ||
              std::stoll(text) == 0) {
            Say("trash: --show wants the number \"norvella trash\" shows, not \"" + VisibleText(text) + "\"");
            return 2;
          }
          if (command.Has("empty")) {
            Say("trash: --show does not go with --empty");
            return 2;
          }
          show = std::stoll(text);
        }
        return TrashCommand(command.Has("empty"), days, show);
      }};
}

}  // namespace norvella
