#include "cli/commands/MergeCommand.h"

#include <unistd.h>

#include <memory>
#include <optional>

#include "base/Failure.h"
#include "base/VisibleText.h"
#include "cli/commands/CommandOutput.h"
#include "contacts/CardMerge.h"
#include "contacts/sync/StoredMerge.h"
#include "contacts/sync/SyncStore.h"
#include "storage/CardSaving.h"
#include "storage/FolderFiles.h"

namespace norvella {

namespace {

std::optional<int64_t> RecordNumber(const std::string& text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int64_t number = std::stoll(text);
  if (number == 0) return std::nullopt;
  return number;
}

std::string Quoted(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "\"" : ", \"") + VisibleText(line) + "\"";
  return out;
}

}  // namespace

int MergeCommand(int64_t into, int64_t from, bool force) {
  const std::string a = std::to_string(into), b = std::to_string(from);
  if (into == from) {
    Say("merge: A and B are both record " + a + "; a card is not merged into itself");
    return 1;
  }
  try {
    // The store before the cards, as sync takes them, so that the two never wait for each
    // other; a store in use refuses the merge before anything changes.
    std::unique_ptr<SyncStore> store;
    if (::access(kSyncStoreFileName, F_OK) == 0) store = std::make_unique<SyncStore>(kSyncStoreFileName);
    Storage storage;
    storage.cardFile.Open(kCardFileName);
    if (!storage.cardFile.recoveryNote().empty()) Say("merge: " + storage.cardFile.recoveryNote());
    storage.freeSlots.Load(kFreeSlotFileName, storage.cardFile);
    const int64_t count = storage.Count();
    // A merge cut off between its cards and the store is finished first, whatever this one does.
    auto cardAt = [&storage, count](int64_t record) -> std::optional<Card> {
      if (record < 1 || record > count) return std::nullopt;
      Card card;
      storage.cardFile.Read(record, card);
      return card;
    };
    if (store) FinishLeftMerge(*store, cardAt);
    Card cardA, cardB;
    for (const auto& [record, card] : {std::pair{into, &cardA}, std::pair{from, &cardB}}) {
      if (record > count) {
        Say("merge: there is no record " + std::to_string(record) + "; the card file has " +
            Plural(count, "record", "records") + "; nothing was merged");
        return 1;
      }
      storage.cardFile.Read(record, *card);
      if (card->IsDeleted()) {
        Say("merge: record " + std::to_string(record) +
            " is free (its card was deleted); nothing was merged");
        return 1;
      }
    }
    const MergedLines merged = MergeCardLines(cardA, cardB);
    if (!merged.leftOver.empty() && !force) {
      Say("merge: record " + a + " has no blank line left for " +
          Plural(static_cast<int64_t>(merged.leftOver.size()), "line", "lines") + " of record " + b + ": " +
          Quoted(merged.leftOver) + "; nothing was merged (--force merges without " +
          (merged.leftOver.size() == 1 ? "it" : "them") + ", record " + b + " whole in the trash)");
      return 1;
    }
    const bool noted = store && NoteMerge(*store, into, from, cardB);
    const int64_t entry = MergeCard(storage, into, merged.card, from);
    if (!storage.trashNote.empty()) Say("merge: " + storage.trashNote);
    Say("merge: record " + b + " merged into record " + a + " (" + Plural(merged.moved, "line", "lines") +
        " moved); record " + b + " is entry " + std::to_string(entry) + " of the trash, \"norvella restore " +
        std::to_string(entry) + "\" brings it back");
    if (!merged.leftOver.empty()) Say("merge: left in the trash only: " + Quoted(merged.leftOver));
    if (noted) {
      try {
        FinishMerge(*store, into, merged.card, from, cardB);
      } catch (const Failure& failure) {
        Say(std::string("merge: ") + failure.what() +
            "; the cards are merged, and the next sync brings the sync store in step");
        return 1;
      }
    }
    return 0;
  } catch (const Failure& failure) {
    const std::string what = failure.what();
    Say("merge: " + what + (what.find("merge") == std::string::npos ? "; nothing was merged" : ""));
    return 1;
  }
}

CommandSpec MergeSpec() {
  return {.name = "merge",
          .options = {{.longName = "force", .help = "merge even when lines of B find no room on A"}},
          .minOperands = 2,
          .maxOperands = 2,
          .readsCards = true,
          .synopsis = "merge [--force] A B",
          .help =
              "Merges card B into card A (record numbers as \"duplicates\" prints them): A keeps its "
              "lines, and each line of B that A lacks (case, accents and spacing aside) goes to A's first "
              "blank line of the same side, else of the BACK. Lines that find no room are named and "
              "nothing is merged, unless --force. B goes into the trash (\"restore\" brings it back); "
              "the next sync keeps A's UID with both vCards' properties and removes B's file.",
          .run = [](const ParsedCommand& command) {
            const std::optional<int64_t> into = RecordNumber(command.operands[0]);
            const std::optional<int64_t> from = RecordNumber(command.operands[1]);
            if (!into || !from) {
              Say("merge: A and B are record numbers as \"norvella duplicates\" prints them, not \"" +
                  VisibleText(command.operands[into ? 1 : 0]) + "\"");
              return 2;
            }
            return MergeCommand(*into, *from, command.Has("force"));
          }};
}

}  // namespace norvella
