// Messages go to standard error as "norvella: what: why"; an import that finds problems
// in its file lists them (each naming its row and column) and writes nothing.
#include "cli/commands/ExchangeCommands.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Ending.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/VisibleText.h"
#include "cli/commands/VCardCommands.h"
#include "contacts/csv/CardExport.h"
#include "contacts/csv/CardImport.h"
#include "contacts/csv/Csv.h"
#include "contacts/csv/CsvImport.h"
#include "storage/CardAdding.h"
#include "storage/FolderFiles.h"

namespace norvella {

namespace {

// Far more than the CSV of the largest card file; a source without end (a device, an
// endless pipe) is refused there instead of filling the memory or the disk.
constexpr size_t kLongestImport = size_t{2} << 30;

// Far more than a card's row can take (17 fields of 48 characters of up to 4 bytes,
// quoted); a source without line ends is refused there instead of filling the memory.
constexpr size_t kLongestRow = 64 * 1024;
// What import reads before it decides between vCard and CSV.
constexpr size_t kHeadSize = 64 * 1024;

// The next piece of the import text from `fd`, counting what has been read in `total`.
size_t ReadPiece(int fd, const std::string& name, char* buffer, size_t size, size_t& total) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got < 0) {
      if (errno != EINTR) throw Failure(SystemMessage(name, errno));
      EndIfSignalled();
      continue;
    }
    if (static_cast<size_t>(got) > kLongestImport - total) {
      throw Failure(name + ": longer than " + std::to_string(kLongestImport) + " bytes");
    }
    total += static_cast<size_t>(got);
    return static_cast<size_t>(got);
  }
}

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
    ExportCards(kCardFileName, includeDeleted, WriteToStandardOutput, &note);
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
    FileDescriptor file;
    if (source != "-") {
      file.Reset(OpenRetrying(source, O_RDONLY));
      // The message quotes the file's name as it was given.
      if (!file) throw Failure(VisibleText(SystemMessage(source, errno)));
    }
    const int fd = source == "-" ? STDIN_FILENO : file.get();
    size_t total = 0;
    // The first piece tells vCard from CSV, and our own CSV from other programs' layouts.
    std::string head(kHeadSize, '\0');
    size_t headSize = 0;
    for (size_t got = 1; got > 0 && headSize < kHeadSize; headSize += got) {
      got = ReadPiece(fd, name, head.data() + headSize, kHeadSize - headSize, total);
    }
    head.resize(headSize);
    const bool whole = headSize < kHeadSize;
    // Lists the problems found, and that nothing was imported.
    auto refused = [&](const CheckedCards& checked) {
      for (const std::string& problem : checked.problems) {
        Say(name + ": " + problem);
      }
      if (checked.problemCount > static_cast<int64_t>(checked.problems.size())) {
        const int64_t more = checked.problemCount - static_cast<int64_t>(checked.problems.size());
        Say(name + ": and " + Plural(more, "more problem", "more problems"));
      }
      Say("nothing was imported");
      return 1;
    };
    char separator = ',';
    CsvCards csv;
    int64_t count = 0;
    AddedCards added;
    if (!IsVCardSource(source, head) && IsOwnCsvInUtf8(head, whole, separator)) {
      // Our own layout is checked a row at a time as the text arrives, and each good card
      // is written at once; a problem anywhere puts the files back as they were.
      std::string note;
      CardAdder adder(kCardFileName, kFreeSlotFileName, &note);
      if (!note.empty()) Say(note);
      std::string_view unread = head;
      CsvReader reader(
          [&](char* buffer, size_t size) {
            if (unread.empty()) return ReadPiece(fd, name, buffer, size, total);
            const size_t piece = std::min(size, unread.size());
            std::memcpy(buffer, unread.data(), piece);
            unread.remove_prefix(piece);
            return piece;
          },
          separator);
      reader.SetLongestRow(kLongestRow);
      csv.checked = CheckCardRows(reader, [&adder](const Card& card) { adder.Add(card); });
      if (csv.checked.problemCount > 0) {
        adder.Abandon();
        return refused(csv.checked);
      }
      added = adder.Finish();
      count = adder.added();
    } else {
      std::string text = std::move(head);
      try {
        text += ReadAllFrom(fd, name, kLongestImport - text.size());
      } catch (const Failure& failure) {
        throw Failure(VisibleText(failure.what()));
      }
      if (IsVCardSource(source, text)) {
        return ImportVCardTextCommand(text, source == "-" ? "standard input" : source, strict);
      }
      csv = CheckCsvFile(text, strict);
      if (csv.checked.problemCount > 0) return refused(csv.checked);
      std::string note;
      added = AddCards(csv.checked.cards, kCardFileName, kFreeSlotFileName, &note);
      if (!note.empty()) Say(note);
      count = static_cast<int64_t>(added.records.size());
    }
    const int64_t appended = count - added.intoFreed;
    std::string from;
    if (csv.layout) {
      const std::string layout = CsvLayoutName(*csv.layout);
      from = (layout.starts_with("O") ? " from an " : " from a ") + layout + " CSV";
      if (csv.fromWindows1252) from += " (read as Windows-1252, as it is not UTF-8)";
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
    std::printf("%s imported%s: %s, %lld added at the end%s\n", Plural(count, "card", "cards").c_str(),
                from.c_str(), Plural(added.intoFreed, "into a freed record", "into freed records").c_str(),
                static_cast<long long>(appended), notes.c_str());
    return 0;
  } catch (const Failure& failure) {
    Say(failure.what());
    Say("nothing was imported");
    return 1;
  }
}

}  // namespace norvella
