#include "cli/commands/ExportCommand.h"

#include <cstdio>

#include "base/Failure.h"
#include "base/VisibleText.h"
#include "cli/commands/CommandOutput.h"
#include "cli/commands/SyncCommand.h"
#include "contacts/csv/CardExport.h"
#include "contacts/sync/StoredExchange.h"
#include "contacts/sync/VdirSync.h"
#include "storage/FolderFiles.h"

namespace norvella {

namespace {

int Failed(const Failure& failure) {
  Say(failure.what());
  return 1;
}

int RunExport(const ParsedCommand& command) {
  const bool vcard = command.Has("vcard");
  const bool folder = command.Has("vdir");
  if (!vcard && !folder) return ExportCommand(command.Has("all"));
  const std::optional<VCardVersion> version = VCardVersionNamed(command.Value("vcard").value_or(""));
  if (!version) {
    Say("--vcard=" + VisibleText(*command.Value("vcard")) + ": the versions written are 3.0 and 4.0");
    return 2;
  }
  if (command.Has("all")) {
    Say("--all goes only with the CSV export; vCard holds live cards only");
    return 2;
  }
  // A folder's files are in the vdir-version setting's version, unless --vcard names one.
  if (folder) {
    const bool named = !command.Value("vcard").value_or("").empty();
    return ExportVCardFolderCommand(*command.Value("vdir"), named ? *version : VdirVersion());
  }
  return ExportVCardCommand(*version);
}

}  // namespace

int ExportCommand(bool includeDeleted) {
  try {
    std::string note;
    ExportCards(kCardFileName, includeDeleted, WriteToStandardOutput, &note);
    // Notes go to standard error, which keeps them out of CSV that is piped or redirected.
    if (!note.empty()) Say(note);
    return 0;
  } catch (const Failure& failure) {
    return Failed(failure);
  }
}

// Only these exact spellings count; "4.1" or "v4" gives nullopt, which RunExport reports as a
// usage error.
std::optional<VCardVersion> VCardVersionNamed(std::string_view name) {
  if (name.empty() || name == "3.0" || name == "3") return VCardVersion::k30;
  if (name == "4.0" || name == "4") return VCardVersion::k40;
  return std::nullopt;
}

int ExportVCardCommand(VCardVersion version) {
  try {
    std::string note;
    ExportKeptVCards(kCardFileName, kSyncStoreFileName, version, WriteToStandardOutput, note);
    SayLeftOutVCardLines();
    if (!note.empty()) Say(note);
    return 0;
  } catch (const Failure& failure) {
    return Failed(failure);
  }
}

int ExportVCardFolderCommand(const std::string& folder, VCardVersion version) {
  try {
    const SyncCounts counts = SyncVCardFolder({kCardFileName, kFreeSlotFileName, kSyncStoreFileName}, folder,
                                              {.force = false, .exportOnly = true, .version = version},
                                              [](const std::string& line) { Say(line); });
    SayLeftOutVCardLines();
    const int64_t written = counts.filesWritten + counts.filesAdded;
    const std::string left = counts.leftAlone > 0 ? "; " + Plural(counts.leftAlone, "file", "files") +
                                                        " changed there left as it was"
                                                  : "";
    std::printf("%s in %s: %lld written, %lld unchanged, %lld removed%s\n",
                Plural(counts.contacts, "card", "cards").c_str(), VisibleText(folder).c_str(),
                static_cast<long long>(written), static_cast<long long>(counts.contacts - written),
                static_cast<long long>(counts.filesRemoved), left.c_str());
    return 0;
  } catch (const Failure& failure) {
    return Failed(failure);
  }
}

CommandSpec ExportSpec() {
  return {.name = "export",
          .options = {{.longName = "all", .help = "include the deleted cards (CSV only)"},
                      {.longName = "vcard",
                       .value = OptionValue::kOptional,
                       .valueName = "VERSION",
                       .help = "write vCard 3.0 instead of CSV (--vcard=4.0 for version 4.0)"},
                      {.longName = "vdir",
                       .value = OptionValue::kRequired,
                       .valueName = "DIR",
                       .valueIsPath = true,
                       .help = "make DIR hold one .vcf file per card, for khard and vdirsyncer"}},
          .readsCards = true,
          .synopsis = "export [--all | --vcard[=VERSION] | --vdir DIR]",
          .help =
              "Writes the cards to standard output as CSV: a header row, then a row per card with "
              "the columns record, front1 ... front8, back1 ... back8. With --vcard it writes every "
              "card as a vCard, the name from FRONT 1, the address from the FRONT, phones, e-mail and "
              "web addresses from the BACK lines that are plainly one, the rest as the note. With "
              "--vdir DIR it keeps DIR a mirror of the cards, one file per card named by its UID: "
              "only changed files are written, and only files it wrote are removed; a file changed "
              "there since it wrote it is left as it is and named (norvella sync DIR takes it in). Its "
              "files are in the vdir-version setting's version (3.0 unless it says 4.0), or the one "
              "--vcard=VERSION names.",
          .run = RunExport};
}

}  // namespace norvella
