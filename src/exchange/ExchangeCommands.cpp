// Messages go to standard error as "norvella: what: why"; an import that finds problems
// in its file lists them (each naming its row and column) and writes nothing.
#include "exchange/ExchangeCommands.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/VisibleText.h"
#include "exchange/CardAdding.h"
#include "exchange/CardExport.h"
#include "exchange/CardImport.h"
#include "exchange/CsvImport.h"
#include "exchange/VCardCommands.h"

namespace norvella {

namespace {

constexpr const char* kCardFile = "vant.m";
constexpr const char* kFreeSlotFile = "vant.d";
// Far more than the CSV of the largest card file; a source without end (a device, an
// endless pipe) is refused there instead of filling the memory.
constexpr size_t kLongestImport = size_t{2} << 30;

void WriteToStandardOutput(std::string_view text) {
  WriteAll(STDOUT_FILENO, text, "standard output");
}

// One line on standard error. Outside text in it (the import file's name, names from
// the file) has had its control characters made visible where the line was made.
void Say(const std::string& line) {
  std::fprintf(stderr, "norvella: %s\n", line.c_str());
}

std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int ExportCommand(bool includeDeleted) {
  try {
    std::string note;
    ExportCards(kCardFile, includeDeleted, WriteToStandardOutput, &note);
    if (!note.empty()) Say(note);
    return 0;
  } catch (const Failure& failure) {
    Say(failure.what());
    return 1;
  }
}

int ImportCommand(const std::string& source, bool strict) {
  // Past the file size limit a write must fail with a message, not end the process.
  ::signal(SIGXFSZ, SIG_IGN);
  const std::string name = source == "-" ? "standard input" : VisibleText(source);
  try {
    if (IsFolder(source)) return ImportVCardFolderCommand(source, strict);
    std::string text;
    try {
      text = source == "-" ? ReadAllFrom(STDIN_FILENO, name, kLongestImport)
                           : ReadWholeFile(source, kLongestImport);
    } catch (const Failure& failure) {
      // The message quotes the file's name as it was given.
      throw Failure(VisibleText(failure.what()));
    }
    if (IsVCardSource(source, text)) {
      return ImportVCardTextCommand(text, source == "-" ? "standard input" : source, strict);
    }
    const CsvCards csv = CheckCsvFile(text, strict);
    const CheckedCards& checked = csv.checked;
    if (checked.problemCount > 0) {
      for (const std::string& problem : checked.problems) {
        Say(name + ": " + problem);
      }
      if (checked.problemCount > static_cast<int64_t>(checked.problems.size())) {
        const int64_t more = checked.problemCount - static_cast<int64_t>(checked.problems.size());
        Say(name + ": and " + Plural(more, "more problem", "more problems"));
      }
      Say("nothing was imported");
      return 1;
    }
    std::string note;
    const AddedCards added = AddCards(checked.cards, kCardFile, kFreeSlotFile, &note);
    if (!note.empty()) Say(note);
    const int64_t appended = static_cast<int64_t>(added.records.size()) - added.intoFreed;
    std::string from;
    if (csv.layout) {
      const std::string layout = CsvLayoutName(*csv.layout);
      from = (layout.starts_with("O") ? " from an " : " from a ") + layout + " CSV";
      for (const std::string& loss : csv.losses) Say(name + ": " + loss);
    }
    std::string notes;
    if (!csv.losses.empty()) {
      notes += "; " + Plural(static_cast<int64_t>(csv.losses.size()), "card", "cards") +
               " lost text (listed above)";
    }
    if (csv.emptyRows > 0) {
      notes += "; " + Plural(csv.emptyRows, "row", "rows") + " without anything for a card left out";
    }
    std::printf("%s imported%s: %s, %lld added at the end%s\n",
                Plural(static_cast<int64_t>(added.records.size()), "card", "cards").c_str(), from.c_str(),
                Plural(added.intoFreed, "into a freed record", "into freed records").c_str(),
                static_cast<long long>(appended), notes.c_str());
    return 0;
  } catch (const Failure& failure) {
    Say(failure.what());
    Say("nothing was imported");
    return 1;
  }
}

}  // namespace norvella
