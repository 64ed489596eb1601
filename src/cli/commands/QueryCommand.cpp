/*
 * Answers an address query in one pass over the cards, holding the result lines back because the
 * status line with their number must come first. The typed text goes through SearchedText, and
 * each matching card adds its lines and its count to shared locals. A Failure along the way
 * becomes a message and status 2.
 */
#include "cli/commands/QueryCommand.h"

#include <cstdio>
#include <optional>

#include "base/Failure.h"
#include "cli/commands/CommandOutput.h"
#include "cli/commands/SearchText.h"
#include "contacts/CardLookup.h"
#include "storage/FolderFiles.h"

namespace norvella {

int QueryCommand(const std::string& typed) {
  const std::optional<std::string> text = SearchedText("query", typed, Matching::IgnoringCaseAndAccents);
  if (!text) {
    // The status line goes out even for a text no card can hold, so the calling program still gets
    // the first line it expects.
    std::printf("NORVELLA: no address found\n");
    return kNotFound;
  }
  try {
    std::string lines, note;
    int64_t addresses = 0;
    ForEachCardHolding(
        kCardFileName, *text, Matching::IgnoringCaseAndAccents,
        [&](int64_t, const Card& card) {
          const std::string more = QueryLines(card);
          // Each newline counts as one address: a card with two adds 2, a card with none adds
          // nothing.
          for (char c : more) addresses += c == '\n';
          lines += more;
        },
        &note);
    if (!note.empty()) Say("query: " + note);
    BufferedOutput out;
    out.Add(addresses == 0   ? std::string("NORVELLA: no address found\n")
            : addresses == 1 ? std::string("NORVELLA: 1 address found\n")
                             : "NORVELLA: " + std::to_string(addresses) + " addresses found\n");
    out.Add(lines);
    out.Flush();
    // The status follows addresses, not cards: a matching card without an e-mail address still
    // gives 1.
    return addresses > 0 ? kFound : kNotFound;
  } catch (const Failure& failure) {
    Say(std::string("query: ") + failure.what());
    return kTrouble;
  }
}

CommandSpec QuerySpec() {
  return {.name = "query",
          .minOperands = 1,
          .maxOperands = 1,
          .readsCards = true,
          .failureStatus = 2,
          .synopsis = "query TEXT",
          .help =
              "Answers a mail program's address query (set query_command = \"norvella query %s\"): "
              "a status line, then address, tab, name, tab, the card's line 2 for every e-mail "
              "address on the cards holding TEXT, case and accents aside. Exit status 0 when an "
              "address was found, 1 when none was, 2 failed.",
          .run = [](const ParsedCommand& command) { return QueryCommand(command.operands[0]); }};
}

}  // namespace norvella
