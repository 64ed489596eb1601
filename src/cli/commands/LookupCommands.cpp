// The text is taken as the interactive search takes its field: spaces around it are
// dropped, and it is matched in code page 437, so a character the cards cannot hold
// finds nothing (with a word on standard error saying why).
#include "cli/commands/LookupCommands.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/Failure.h"
#include "base/Text.h"
#include "base/VisibleText.h"
#include "contacts/CardLookup.h"
#include "contacts/CardPlainText.h"
#include "contacts/CardText.h"
#include "contacts/csv/CardImport.h"
#include "storage/FolderFiles.h"

namespace norvella {

namespace {

constexpr int kFound = 0;
constexpr int kNotFound = 1;
constexpr int kTrouble = 2;

// Output in pieces; a failing write (a full disc, a closed pipe) is a failure, not a find.
class Output {
 public:
  void Add(std::string_view text) {
    pending_ += text;
    if (pending_.size() >= (1 << 16)) Flush();
  }
  void Flush() {
    if (!pending_.empty() && std::fwrite(pending_.data(), 1, pending_.size(), stdout) != pending_.size()) {
      throw Failure(SystemMessage("standard output", errno));
    }
    pending_.clear();
    if (std::fflush(stdout) != 0) throw Failure(SystemMessage("standard output", errno));
  }

 private:
  std::string pending_;
};

// The text in code page 437, or nothing when no card line can hold it (then said why).
// Where accents do not count, a character the cards lack stands for the nearest letter
// that import put in its place ("ł" for "l").
std::optional<std::string> SearchedText(const char* command, const std::string& text, Matching matching) {
  std::string problem;
  std::optional<std::string> line = CardLineFromUtf8(TrimSpaces(text), problem);
  if (!line && matching == Matching::IgnoringCaseAndAccents &&
      problem.find("code page 437") != std::string::npos) {
    std::vector<std::string> replaced;
    std::string nearest = CardTextFromUtf8(TrimSpaces(text), replaced);
    if (nearest.size() <= static_cast<size_t>(kLineLength)) return nearest;
  }
  if (!line) {
    std::fprintf(stderr, "norvella: %s: \"%s\" cannot be on a card: %s\n", command, VisibleText(text).c_str(),
                 problem.c_str());
  }
  return line;
}

}  // namespace

int FindCommand(const std::string& typed, bool ignoreCase) {
  const Matching matching = ignoreCase ? Matching::IgnoringCaseAndAccents : Matching::Exact;
  const std::optional<std::string> text = SearchedText("find", typed, matching);
  if (!text) return kNotFound;
  try {
    Output out;
    bool first = true;
    std::string note;
    const int64_t found = ForEachCardHolding(
        kCardFileName, *text, matching,
        [&](int64_t, const Card& card) {
          if (!first) out.Add("\n");
          first = false;
          out.Add(CardAsPlainText(card));
        },
        &note);
    if (!note.empty()) std::fprintf(stderr, "norvella: find: %s\n", note.c_str());
    out.Flush();
    return found > 0 ? kFound : kNotFound;
  } catch (const Failure& failure) {
    std::fprintf(stderr, "norvella: find: %s\n", failure.what());
    return kTrouble;
  }
}

int QueryCommand(const std::string& typed) {
  const std::optional<std::string> text = SearchedText("query", typed, Matching::IgnoringCaseAndAccents);
  if (!text) {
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
          for (char c : more) addresses += c == '\n';
          lines += more;
        },
        &note);
    if (!note.empty()) std::fprintf(stderr, "norvella: query: %s\n", note.c_str());
    Output out;
    out.Add(addresses == 0   ? std::string("NORVELLA: no address found\n")
            : addresses == 1 ? std::string("NORVELLA: 1 address found\n")
                             : "NORVELLA: " + std::to_string(addresses) + " addresses found\n");
    out.Add(lines);
    out.Flush();
    return addresses > 0 ? kFound : kNotFound;
  } catch (const Failure& failure) {
    std::fprintf(stderr, "norvella: query: %s\n", failure.what());
    return kTrouble;
  }
}

}  // namespace norvella
