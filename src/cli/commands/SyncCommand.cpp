#include "cli/commands/SyncCommand.h"

#include <cstdio>

#include "base/Failure.h"
#include "base/Settings.h"
#include "base/VisibleText.h"
#include "cli/commands/CommandOutput.h"
#include "cli/commands/ExportCommand.h"
#include "contacts/sync/VdirSync.h"
#include "storage/FolderFiles.h"

namespace norvella {

VCardVersion VdirVersion() {
  return VCardVersionNamed(Setting("vdir-version")).value_or(VCardVersion::k30);
}

int SyncCommand(const std::string& folder, bool force) {
  try {
    const SyncCounts counts = SyncVCardFolder({kCardFileName, kFreeSlotFileName, kSyncStoreFileName}, folder,
                                              {.force = force, .exportOnly = false, .version = VdirVersion()},
                                              [](const std::string& line) { Say(line); });
    SayLeftOutVCardLines();
    std::printf(
        "sync %s: cards %lld updated, %lld added, %lld deleted; files %lld written, %lld added, "
        "%lld removed; %s\n",
        VisibleText(folder).c_str(), static_cast<long long>(counts.cardsUpdated),
        static_cast<long long>(counts.cardsAdded), static_cast<long long>(counts.cardsDeleted),
        static_cast<long long>(counts.filesWritten), static_cast<long long>(counts.filesAdded),
        static_cast<long long>(counts.filesRemoved),
        Plural(counts.conflicts, "conflict", "conflicts").c_str());
    return 0;
  } catch (const Failure& failure) {
    Say(failure.what());
    return 1;
  }
}

CommandSpec SyncSpec() {
  return {.name = "sync",
          .options = {{.longName = "force",
                       .help = "go ahead when the run would delete more than half the cards"}},
          .minOperands = 1,
          .maxOperands = 1,
          .operandsArePaths = true,
          .synopsis = "sync [--force] DIR",
          .help =
              "Brings the cards and the vCard folder DIR (one .vcf file per contact, as vdirsyncer "
              "keeps it in step with a CardDAV server) in step both ways, by UID: a card changed here "
              "rewrites its file, a file changed there updates its card in its own record, new ones "
              "on either side are added to the other, and one deleted on either side is deleted on "
              "the other. Changes on both sides to different properties are merged into one where "
              "the folder's change is in what the card does not show (a photo, categories, the order "
              "of its lines); otherwise, and always when the same property changed on both sides, the "
              "card stays as it is and the folder's "
              "version as a second card marked \"Conflict copy: changed on both sides\". Each card "
              "keeps its UID for life and its vCard as last exchanged, so that what the card cannot "
              "hold (a photo, groups, a name in other letters) stays. A new file is named by its UID "
              "when that is only letters, digits and \"_.-+\", else by a random name. A .vcf file "
              "holding several contacts is never rewritten or removed: each of its contacts gets a "
              "card and a file of its own once, and the run names the file; so does a file over 64 MB, "
              "which is left as it is with its card. A card folder without card files gets them, as "
              "import does. DIR missing, not a folder, or empty while the last sync left files in it "
              "is refused, and so is a run that would delete more than half the cards, unless --force. "
              "Every file written is vCard 3.0, or 4.0 by the vdir-version setting; a card whose vCard "
              "came in 2.1 is converted as its file is written.",
          .run = [](const ParsedCommand& command) {
            return SyncCommand(command.operands[0], command.Has("force"));
          }};
}

}  // namespace norvella
