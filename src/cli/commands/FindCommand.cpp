/*
 * Puts the typed text into the form the search needs, then prints each card the lookup hands over.
 * One matching choice goes to both steps, so the text is prepared for the same comparison it will
 * meet. The exit status comes from the count of cards found.
 */
#include "cli/commands/FindCommand.h"

#include <optional>

#include "base/Failure.h"
#include "cli/commands/CommandOutput.h"
#include "cli/commands/SearchText.h"
#include "contacts/CardLookup.h"
#include "contacts/CardPlainText.h"
#include "storage/FolderFiles.h"

namespace norvella {

int FindCommand(const std::string& typed, bool ignoreCase) {
  const Matching matching = ignoreCase ? Matching::IgnoringCaseAndAccents : Matching::Exact;
  const std::optional<std::string> text = SearchedText("find", typed, matching);
  // Without a text to look for, the command ends as if nothing matched, before any card is read.
  if (!text) return kNotFound;
  try {
    BufferedOutput out;
    bool first = true;
    std::string note;
    const int64_t found = ForEachCardHolding(
        kCardFileName, *text, matching,
        [&](int64_t, const Card& card) {
          // The separator goes before each card but the first, so a single match prints none.
          if (!first) out.Add("\n");
          first = false;
          out.Add(CardAsPlainText(card));
        },
        &note);
    // The note is told even when no card matched, and it leaves the exit status alone.
    if (!note.empty()) Say("find: " + note);
    out.Flush();
    return found > 0 ? kFound : kNotFound;
  } catch (const Failure& failure) {
    Say(std::string("find: ") + failure.what());
    return kTrouble;
  }
}

CommandSpec FindSpec() {
  return {.name = "find",
          .options = {{.longName = "ignore-case", .shortName = 'i', .help = "case and accents do not count"}},
          .minOperands = 1,
          .maxOperands = 1,
          .readsCards = true,
          .failureStatus = 2,
          .synopsis = "find [-i] TEXT",
          .help =
              "Prints every card holding TEXT within one of its lines, as the search finds them: "
              "FRONT and BACK side by side, a blank line between cards. Exit status as grep's: "
              "0 found, 1 nothing found, 2 failed.",
          .run = [](const ParsedCommand& command) {
            return FindCommand(command.operands[0], command.Has("ignore-case"));
          }};
}

}  // namespace norvella
