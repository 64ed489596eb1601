/*
 * Puts one card of the trash back among the cards and reports the record it landed in, with a
 * Failure from any step told and turned into status 1.
 */
#include "cli/commands/RestoreCommand.h"

#include "base/Failure.h"
#include "base/VisibleText.h"
#include "cli/commands/CommandOutput.h"
#include "storage/FolderFiles.h"
#include "trash/Trash.h"

namespace norvella {

int RestoreCommand(int64_t number) {
  try {
    Storage storage;
    storage.cardFile.Open(kCardFileName);
    if (!storage.cardFile.recoveryNote().empty()) Say("restore: " + storage.cardFile.recoveryNote());
    // The free slots are loaded against the card file, so that file has to be open first.
    storage.freeSlots.Load(kFreeSlotFileName, storage.cardFile);
    const int64_t record = RestoreFromTrash(storage, number);
    Say("restore: card " + std::to_string(number) + " of the trash is record " + std::to_string(record) +
        " again");
    return 0;
  } catch (const Failure& failure) {
    Say(std::string("restore: ") + failure.what());
    return 1;
  }
}

CommandSpec RestoreSpec() {
  return {.name = "restore",
          .minOperands = 1,
          .maxOperands = 1,
          .readsCards = true,
          .synopsis = "restore N",
          .help =
              "Puts card N of the trash (as \"trash\" numbers it) back as a new card and takes it out "
              "of the trash.",
          .run = [](const ParsedCommand& command) {
            const std::string& text = command.operands[0];
            // Eighteen digits at most, since 999999999999999999 still fits the 64-bit number and
            // stoll cannot overflow. Leading zeros pass ("007" is 7), but a value of zero is
            // refused because it names no card.
            if (text.empty() || text.size() > 18 ||
                text.find_first_not_of("0123456789") != std::string::npos || std::stoll(text) == 0) {
              Say("restore: N is the number \"norvella trash\" shows, not \"" + VisibleText(text) + "\"");
              return 2;
            }
            return RestoreCommand(std::stoll(text));
          }};
}

}  // namespace norvella
