// Our own CSV, other programs' CSV in a file, and vCard in UTF-8 are checked as they
// arrive and each good card written at once under the journal, which a problem anywhere
// rolls back; other programs' CSV in UTF-16 or from a pipe, and vCard in UTF-16, are read
// whole first, since their encoding is told by the whole text.
#include "cli/commands/ImportCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

#include "base/Ending.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/Settings.h"
#include "base/VisibleText.h"
#include "cli/commands/CommandOutput.h"
#include "contacts/csv/CardImport.h"
#include "contacts/csv/Csv.h"
#include "contacts/csv/CsvEncoding.h"
#include "contacts/csv/CsvImport.h"
#include "contacts/sync/StoredExchange.h"
#include "contacts/vcard/VCardImport.h"
#include "contacts/vcard/VCardText.h"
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
// What a pass over a contact CSV reads at a time.
constexpr size_t kPieceSize = 1 << 20;

// The file or standard input an import reads, and how much of it has been read.
class ImportSource {
 public:
  explicit ImportSource(const std::string& source)
      : source_(source), name_(source == "-" ? "standard input" : VisibleText(source)) {
    if (source != "-") {
      file_.Reset(OpenRetrying(source, O_RDONLY));
      // The message quotes the file's name as it was given.
      if (!file_) throw Failure(VisibleText(SystemMessage(source, errno)));
    }
  }

  const std::string& source() const { return source_; }
  // The name messages give it, made visible.
  const std::string& name() const { return name_; }
  // The name the vCard reader's messages give it.
  std::string vcardName() const { return source_ == "-" ? "standard input" : source_; }

  // The next piece, at most `size` bytes; 0 at the end.
  size_t Read(char* buffer, size_t size) {
    for (;;) {
      const ssize_t got = ::read(fd(), buffer, size);
      if (got < 0) {
        if (errno != EINTR) throw Failure(SystemMessage(name_, errno));
        EndIfSignalled();
        continue;
      }
      if (static_cast<size_t>(got) > kLongestImport - total_) {
        throw Failure(name_ + ": longer than " + std::to_string(kLongestImport) + " bytes");
      }
      total_ += static_cast<size_t>(got);
      return static_cast<size_t>(got);
    }
  }

  // The first kHeadSize bytes, or all there is when the source is shorter.
  std::string ReadHead() {
    std::string head(kHeadSize, '\0');
    size_t headSize = 0;
    for (size_t got = 1; got > 0 && headSize < kHeadSize; headSize += got) {
      got = Read(head.data() + headSize, kHeadSize - headSize);
    }
    head.resize(headSize);
    return head;
  }

  // Whether the source is a regular file, which can be read twice.
  bool CanRewind() const {
    struct stat status {};
    return source_ != "-" && ::fstat(fd(), &status) == 0 && S_ISREG(status.st_mode);
  }

  // Back to the first byte of a regular file, for a second pass.
  void Rewind() {
    if (::lseek(fd(), 0, SEEK_SET) != 0) throw Failure(SystemMessage(name_, errno));
    total_ = 0;
  }

  // The rest of the source after `head`, read into it.
  std::string ReadRest(std::string head) {
    try {
      AppendAllFrom(fd(), name_, kLongestImport, head);
    } catch (const Failure& failure) {
      throw Failure(VisibleText(failure.what()));
    }
    return head;
  }

 private:
  int fd() const { return source_ == "-" ? STDIN_FILENO : file_.get(); }

  std::string source_;
  std::string name_;
  FileDescriptor file_;
  size_t total_ = 0;
};

// What a CSV import added, and what its summary tells.
struct CsvImported {
  CsvCards csv;
  int64_t count = 0;
  AddedCards added;
};

// Lists the problems found, and that nothing was imported; the exit status.
int Refused(const std::string& name, const CheckedCards& checked) {
  for (const std::string& problem : checked.problems) Say(name + ": " + problem);
  if (checked.problemCount > static_cast<int64_t>(checked.problems.size())) {
    const int64_t more = checked.problemCount - static_cast<int64_t>(checked.problems.size());
    Say(name + ": and " + Plural(more, "more problem", "more problems"));
  }
  Say("nothing was imported");
  return 1;
}

// The cards of a CSV checked as they were added: kept when no row had a problem, else
// the files put back as they were.
void EndAdding(CardAdder& adder, CsvImported& result) {
  if (result.csv.checked.problemCount > 0) {
    adder.Abandon();
    return;
  }
  result.added = adder.Finish();
  result.count = adder.added();
}

// Our own layout, checked a row at a time as the text arrives, each good card written at
// once; a problem anywhere puts the files back as they were.
CsvImported ImportOwnCsv(ImportSource& input, const std::string& head, char separator) {
  CsvImported result;
  std::string note;
  CardAdder adder(kCardFileName, kFreeSlotFileName, &note);
  if (!note.empty()) Say(note);
  std::string_view unread = head;
  CsvReader reader(
      [&](char* buffer, size_t size) {
        if (unread.empty()) return input.Read(buffer, size);
        const size_t piece = std::min(size, unread.size());
        std::memcpy(buffer, unread.data(), piece);
        unread.remove_prefix(piece);
        return piece;
      },
      separator);
  reader.SetLongestRow(kLongestRow);
  result.csv.checked = CheckCardRows(reader, [&adder](const Card& card) { adder.Add(card); });
  EndAdding(adder, result);
  return result;
}

// Another program's contact CSV from a regular file, in two passes: the first tells
// UTF-8 from Windows-1252 (it stops at the first UTF-8 character), the second checks a
// row at a time and writes each good card at once, converted as the first pass said; a
// problem anywhere puts the files back as they were.
CsvImported ImportStreamedContactCsv(ImportSource& input, const std::string& head, char separator,
                                     CsvLayout layout, Strictness strictness) {
  CsvImported result;
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  Windows1252Watch watch;
  std::string piece(kPieceSize, '\0');
  const std::string_view text = head.starts_with(kUtf8Mark) ? std::string_view(head).substr(3) : head;
  watch.Add(text);
  if (head.size() == kHeadSize) {
    for (size_t got = 1; got > 0 && !watch.Settled();) {
      got = input.Read(piece.data(), piece.size());
      watch.Add(std::string_view(piece).substr(0, got));
    }
  }
  input.Rewind();
  const bool fromWindows1252 = watch.IsWindows1252();

  std::string note;
  CardAdder adder(kCardFileName, kFreeSlotFileName, &note);
  if (!note.empty()) Say(note);
  std::string converted;  // Windows-1252 text as UTF-8, not yet handed to the reader
  std::string_view unread;
  CsvReader reader(
      [&](char* buffer, size_t size) {
        if (!fromWindows1252) return input.Read(buffer, size);
        if (unread.empty()) {
          const size_t got = input.Read(piece.data(), piece.size());
          converted.clear();
          AppendUtf8FromWindows1252(converted, std::string_view(piece).substr(0, got));
          unread = converted;
        }
        const size_t part = std::min(size, unread.size());
        std::memcpy(buffer, unread.data(), part);
        unread.remove_prefix(part);
        return part;
      },
      separator);
  reader.SkipPrefix(kUtf8Mark);
  result.csv = CheckContactCsv(reader, layout, strictness, [&adder](const Card& card) { adder.Add(card); });
  result.csv.fromWindows1252 = fromWindows1252;
  EndAdding(adder, result);
  return result;
}

// Another program's contact CSV, read whole, checked, then added all at once.
CsvImported ImportContactCsv(std::string text, Strictness strictness) {
  CsvImported result;
  result.csv = CheckCsvFile(std::move(text), strictness);
  if (result.csv.checked.problemCount > 0) return result;
  std::string note;
  result.added = AddCards(result.csv.checked.cards, kCardFileName, kFreeSlotFileName, &note);
  if (!note.empty()) Say(note);
  result.count = static_cast<int64_t>(result.added.records.size());
  return result;
}

// The losses of a contact CSV, then the summary line on standard output.
void ReportCsvImport(const std::string& name, const CsvImported& result) {
  const CsvCards& csv = result.csv;
  const int64_t appended = result.count - result.added.intoFreed;
  std::string from;
  if (csv.layout) {
    const std::string layout = CsvLayoutName(*csv.layout);
    from = (layout.starts_with("O") ? " from an " : " from a ") + layout + " CSV";
    if (csv.fromWindows1252) from += " (read as Windows-1252, as it is not UTF-8)";
    if (!csv.unknownColumns.empty()) {
      std::string columns;
      for (const std::string& column : csv.unknownColumns)
        columns += (columns.empty() ? "\"" : ", \"") + VisibleExcerpt(column) + "\"";
      Say(name + ": " + (csv.unknownColumns.size() == 1 ? "a column" : "columns") + " the " + layout +
          " layout does not have, put on the BACK under " +
          (csv.unknownColumns.size() == 1 ? "its name: " : "their names: ") + columns);
    }
    for (const std::string& loss : csv.losses) Say(name + ": " + loss);
    for (const std::string& row : csv.shortRows) Say(name + ": " + row);
    if (csv.shortRowCount > static_cast<int64_t>(csv.shortRows.size())) {
      const int64_t more = csv.shortRowCount - static_cast<int64_t>(csv.shortRows.size());
      Say(name + ": and " + Plural(more, "more row", "more rows") + " shorter than the header");
    }
  }
  std::string notes = csv.tally.Summary();
  if (csv.shortRowCount > 0) {
    notes += "; " + Plural(csv.shortRowCount, "row", "rows") + " shorter than the header (listed above)";
  }
  if (csv.emptyRows > 0) {
    notes += "; " + Plural(csv.emptyRows, "row", "rows") + " without anything for a card left out";
  }
  std::printf("%s imported%s: %s, %lld added at the end%s\n", Plural(result.count, "card", "cards").c_str(),
              from.c_str(),
              Plural(result.added.intoFreed, "into a freed record", "into freed records").c_str(),
              static_cast<long long>(appended), notes.c_str());
}

// What a vCard import did: where its new cards went, and what it did by UID.
struct VCardsImported {
  AddedCards added;
  ImportCounts counts;
};

// The summary of a vCard import. One that only added says so as a CSV import does; one
// that found its contacts' UIDs on cards counts what it updated and what was here already.
void ReportVCardImport(const VCardsImported& result, const std::string& lost) {
  const AddedCards& added = result.added;
  const ImportCounts& counts = result.counts;
  const int64_t newCards = static_cast<int64_t>(added.records.size());
  const int64_t appended = newCards - added.intoFreed;
  for (const std::string& line : counts.conflictLines) Say(line);
  std::string notes;
  if (counts.conflicts > 0) notes += "; " + Plural(counts.conflicts, "conflict", "conflicts");
  if (counts.givenAgain > 0) {
    notes += "; " + Plural(counts.givenAgain, "contact", "contacts") +
             " given again later in the file (the later version kept)";
  }
  const bool onlyAdded = counts.updated == 0 && counts.alreadyHere == 0 && notes.empty();
  notes += lost;
  if (onlyAdded) {
    std::printf("%s imported: %s, %lld added at the end%s\n", Plural(newCards, "card", "cards").c_str(),
                Plural(added.intoFreed, "into a freed record", "into freed records").c_str(),
                static_cast<long long>(appended), notes.c_str());
    return;
  }
  const int64_t contacts = newCards + counts.updated + counts.alreadyHere + counts.givenAgain;
  std::printf("%s imported: %lld added (%s, %lld at the end), %lld updated, %lld already here%s\n",
              Plural(contacts, "contact", "contacts").c_str(), static_cast<long long>(newCards),
              Plural(added.intoFreed, "into a freed record", "into freed records").c_str(),
              static_cast<long long>(appended), static_cast<long long>(counts.updated),
              static_cast<long long>(counts.alreadyHere), notes.c_str());
}

// The cards read from vCard, their losses told; `add` adds them (or finishes the adding
// of those already written) and gives where they went, unless a problem or --strict
// refuses them, when `refuse` puts back what was written.
int AddContactCards(const ContactCards& read, Strictness strictness,
                    const std::function<VCardsImported()>& add, const std::function<void()>& refuse) {
  for (const std::string& entry : read.passedOver) Say(entry);
  if (!read.problem.empty()) {
    refuse();
    Say(read.problem);
    Say("nothing was imported");
    return 1;
  }
  for (const std::string& line : read.lossLines) Say(line);
  const int64_t refused = read.tally.Refused(strictness);
  const int64_t outside = strictness == Strictness::kNone ? 0 : read.linesOutsideCards;
  if (refused > 0 || outside > 0) {
    refuse();
    std::string why = strictness == Strictness::kLetters
                          ? "with --strict=letters, no card may lose text or have letters replaced ("
                          : "with --strict, no card may lose text (";
    why += Plural(refused, "card would", "cards would");
    if (outside > 0)
      why += ", and " + Plural(outside, "line", "lines") + " between the cards were passed over";
    Say("nothing was imported: " + why + ")");
    return 1;
  }
  std::string lost = read.tally.Summary();
  if (read.linesOutsideCards > 0) {
    lost += "; " + Plural(read.linesOutsideCards, "line", "lines") +
            " between the cards passed over (listed above)";
  }
  for (const std::string& file : read.windows1252)
    Say(VisibleText(file) + ": text that is not UTF-8 and names no charset was read as Windows-1252");
  if (!read.windows1252.empty()) {
    lost += read.windows1252.size() == 1 ? "; text that is not UTF-8 read as Windows-1252"
                                         : "; text that is not UTF-8 read as Windows-1252 in " +
                                               std::to_string(read.windows1252.size()) + " files";
  }
  ReportVCardImport(add(), lost);
  return 0;
}

// The cards are in; a store that cannot take their vCards only costs them their UIDs.
void SayStoreFailure(const Failure& failure) {
  Say(std::string(failure.what()) + "; the cards were imported, without their vCards' UIDs");
}

// The cards of a vCard file or folder read whole, added all at once, then their vCards
// kept in the sync store.
int AddContactCards(const ContactCards& read, Strictness strictness, bool asNew) {
  return AddContactCards(
      read, strictness,
      [&read, asNew] {
        // The store is taken first: one in use by another run stops the import before a card is added.
        ImportedVCards kept(kSyncStoreFileName, asNew);
        VCardsImported result;
        try {
          CardAdder adder(kCardFileName, kFreeSlotFileName);
          for (size_t k = 0; k < read.cards.size(); ++k) {
            const std::string_view vcard = k < read.vcards.size() ? std::string_view(read.vcards[k]) : "";
            kept.Take(adder, read.cards[k], vcard, VCardUid(vcard));
          }
          kept.Settle(adder);
          result.added = adder.Finish(true);
        } catch (const Failure&) {
          kept.Abandon();
          throw;
        }
        result.counts = kept.counts();
        try {
          kept.Commit();
        } catch (const Failure& failure) {
          SayStoreFailure(failure);
        }
        return result;
      },
      [] {});
}

// vCard text in UTF-8 read in pieces, each card written at once under the journal and
// its vCard put into the store's open transaction; a problem, or with --strict a card
// that lost text, puts the files back as they were and leaves the store as it was. The
// store commits only after the cards' journal has.
int ImportVCardPieces(ImportSource& input, std::string head, Strictness strictness, bool asNew) {
  std::string note;
  CardAdder adder(kCardFileName, kFreeSlotFileName, &note);
  if (!note.empty()) Say(note);
  ImportedVCards kept(kSyncStoreFileName, asNew);
  const ContactCards read =
      CardsFromVCardPieces([&input](char* buffer, size_t size) { return input.Read(buffer, size); },
                           std::move(head), input.vcardName(),
                           [&adder, &kept](const Card& card, std::string_view vcard, std::string_view uid) {
                             kept.Take(adder, card, vcard, uid);
                           });
  return AddContactCards(
      read, strictness,
      [&adder, &kept] {
        VCardsImported result;
        kept.Settle(adder);
        result.added = adder.Finish(true);
        result.counts = kept.counts();
        try {
          kept.Commit();
        } catch (const Failure& failure) {
          SayStoreFailure(failure);
        }
        return result;
      },
      [&adder, &kept] {
        kept.Abandon();
        adder.Abandon();
      });
}

}  // namespace

int ImportCommand(const std::string& source, Strictness strict, bool asNew) {
  try {
    if (IsFolder(source)) return AddContactCards(CardsFromVCardFolder(source), strict, asNew);
    ImportSource input(source);
    // The first piece tells vCard from CSV, and our own CSV from other programs' layouts.
    std::string head = input.ReadHead();
    const bool whole = head.size() < kHeadSize;
    char separator = ',';
    CsvImported result;
    const bool vcard = IsVCardSource(source, head);
    std::optional<CsvLayout> layout;
    if (vcard && IsVCardTextInUtf8(head)) {
      return ImportVCardPieces(input, std::move(head), strict, asNew);
    } else if (!vcard && IsOwnCsvInUtf8(head, whole, separator)) {
      result = ImportOwnCsv(input, head, separator);
    } else if (!vcard && input.CanRewind() && (layout = ContactLayoutOfHead(head, whole, separator))) {
      result = ImportStreamedContactCsv(input, head, separator, *layout, strict);
    } else {
      std::string text = input.ReadRest(std::move(head));
      if (IsVCardSource(source, text))
        return AddContactCards(CardsFromVCardText(text, input.vcardName()), strict, asNew);
      result = ImportContactCsv(std::move(text), strict);
    }
    if (result.csv.checked.problemCount > 0) return Refused(input.name(), result.csv.checked);
    ReportCsvImport(input.name(), result);
    return 0;
  } catch (const StoreInUse& inUse) {
    Say(std::string(inUse.what()) + "; nothing was imported");
    return 1;
  } catch (const Failure& failure) {
    Say(failure.what());
    Say("nothing was imported");
    return 1;
  } catch (const std::bad_alloc&) {
    // The unwinding freed what was read, and the adder's journal put the files back.
    Say("out of memory; nothing was imported");
    return 1;
  }
}

bool IsFolder(const std::string& source) {
  struct stat status {};
  return source != "-" && ::stat(source.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsVCardSource(const std::string& source, std::string_view text) {
  const bool vcfName = source.size() > 4 && (source.compare(source.size() - 4, 4, ".vcf") == 0 ||
                                             source.compare(source.size() - 4, 4, ".VCF") == 0);
  return vcfName || LooksLikeVCard(text);
}

CommandSpec ImportSpec() {
  return {
      .name = "import",
      .options = {{.longName = "strict",
                   .value = OptionValue::kOptional,
                   .valueName = "letters",
                   .help = "refuse the import when a contact's card would lose text (--strict=letters: or "
                           "have a letter replaced by its nearest)"},
                  {.longName = "as-new",
                   .help = "add every vCard contact as a new card, even one already here"}},
      .minOperands = 1,
      .maxOperands = 1,
      .operandsArePaths = true,
      .synopsis = "import [--strict[=letters]] [--as-new] FILE|DIR|-",
      .help =
          "Adds the cards of a CSV file in the form export writes (- for standard input), the "
          "contacts of a CSV file exported by Google Contacts, Outlook or Thunderbird (told by "
          "its header row; commas, semicolons or tabs, UTF-8 or UTF-16), or the contacts of a "
          "vCard file (.vcf, or a file whose first line is BEGIN:VCARD) or of a folder of .vcf "
          "files, each contact laid onto a card with the address on the FRONT. "
          "It checks the whole input first and adds nothing when a row or a card is wrong. "
          "A contact that loses text (too long for its side, or a character the cards lack) is "
          "listed by name; --strict then adds nothing and ends with exit status 1 (--strict=letters also "
          "when a letter would only be replaced by its nearest). "
          "A vCard contact whose UID is on a card (imported or synced before) updates that card when "
          "the card is unchanged since, is passed over when the card holds it already, and is kept as a "
          "second card marked as a conflict copy when the card changed here too; --as-new adds every "
          "contact as a new card under a UID of its own. A file whose name "
          "begins with \"-\" "
          "is given as ./-name or after \"--\".",
      .run = [](const ParsedCommand& command) {
        // The option over the setting; a bare --strict is "text".
        const std::string word =
            command.Has("strict") ? command.Value("strict").value_or("") : Setting("import-strict");
        Strictness strictness = Strictness::kNone;
        if (!StrictnessNamed(word, strictness) || (command.Has("strict") && word == "off")) {
          Say("--strict=" + VisibleText(word) +
              ": the only value is letters (--strict alone refuses lost text)");
          return 2;
        }
        return ImportCommand(command.operands[0], strictness, command.Has("as-new"));
      }};
}

}  // namespace norvella
