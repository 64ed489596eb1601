#include "cli/commands/DuplicatesCommand.h"

#include "base/Failure.h"
#include "base/VisibleText.h"
#include "cli/commands/CommandOutput.h"
#include "cli/commands/SearchText.h"
#include "contacts/CardDuplicates.h"
#include "storage/FolderFiles.h"

namespace norvella {

namespace {

std::string RecordList(const std::vector<int64_t>& records) {
  std::string list;
  for (int64_t record : records) {
    if (!list.empty()) list += ' ';
    list += std::to_string(record);
  }
  return list;
}

}  // namespace

int DuplicatesCommand() {
  try {
    std::string note;
    const std::vector<DuplicateGroup> groups = FindDuplicates(kCardFileName, &note);
    if (!note.empty()) Say("duplicates: " + note);
    BufferedOutput out;
    for (const DuplicateGroup& group : groups) {
      // Each line appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on a
      // chain of + over temporaries.
      for (size_t k = 0; k < group.records.size(); ++k)
        out.Add(
            std::to_string(group.records[k]).append("\t").append(VisibleText(group.names[k])).append("\n"));
      for (const DuplicateGroup::Reason& reason : group.reasons)
        out.Add(RecordList(reason.records).append("\t").append(VisibleText(reason.words)).append("\n"));
      out.Add("\n");
    }
    out.Flush();
    return groups.empty() ? kNotFound : kFound;
  } catch (const Failure& failure) {
    Say(std::string("duplicates: ") + failure.what());
    return kTrouble;
  }
}

CommandSpec DuplicatesSpec() {
  return {.name = "duplicates",
          .readsCards = true,
          .failureStatus = 2,
          .synopsis = "duplicates",
          .help =
              "Lists the groups of cards that look like one person: the same name (case, accents, word "
              "order and \"Family, Given\" do not count), the same e-mail address or the same telephone "
              "number (digits only, the country code and the leading 0 do not count). Each group is a "
              "block: a line per card, its record number, a tab and its line 1; then a line per reason, the "
              "records that share it, a tab and the reason; a blank line. \"norvella merge A B\" merges "
              "two of them. Exit status as grep's: 0 found, 1 none found, 2 failed.",
          .run = [](const ParsedCommand&) { return DuplicatesCommand(); }};
}

}  // namespace norvella
