// The run goes through a console over the batch face, as the menu's goes through the
// terminal's: the same reports, the same printer stream at the same width, a fresh
// random source for the sort's pivots as at start-up. The cards `find` would list are
// marked by record; the sort still runs over the whole file, as the menu's does, so
// cards with equal keys come in the order the menu would print them.
#include "cli/commands/PrintCommand.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/Ending.h"
#include "base/Failure.h"
#include "cli/CardFolder.h"
#include "cli/commands/CommandOutput.h"
#include "cli/commands/PrintProgress.h"
#include "cli/commands/SearchText.h"
#include "console/BatchFace.h"
#include "console/Console.h"
#include "contacts/CardLookup.h"
#include "printers/Printer.h"
#include "printers/cups/CupsPort.h"
#include "printers/pdf/PdfPort.h"
#include "reports/Directory.h"
#include "reports/Labels.h"
#include "reports/ReportOrder.h"
#include "storage/CardFile.h"
#include "storage/FolderFiles.h"

namespace norvella {
namespace {

// The count reads whole blocks of this size into one buffer, so the number trades memory against
// the number of reads and of checks for a signal.
constexpr int64_t kCountBlock = 1024;  // records read at a time to count the live cards

// One row ties the word typed on the command line to the choice and kind that drive the run.
// `choice` goes into the print state, while `kind` picks PrintDirectory or PrintLabels and is
// handed to BeginPrintRun.
struct Report {
  const char* word;
  const char* choice;
  PrintKind kind;
  const char* what;  // for the summary
};
// `what` is followed directly by a space and the number of cards in the summary, so a new row's
// wording has to read on into it, as "the directory of" does.
constexpr Report kReports[] = {
    {"directory", "D", PrintKind::Directory, "the directory of"},
    {"labels", "1", PrintKind::Labels1Inch, "3\u00bd x 1 labels for"},
    {"labels-large", "2", PrintKind::Labels1HalfInch, "3\u00bd x 1\u00bd labels for"},
};

// The match is exact, case included. The pointer goes into the constant table, so it stays valid
// for the whole run; an unknown word gives null, which PrintCommand turns into a usage message.
const Report* ReportNamed(const std::string& word) {
  for (const Report& report : kReports) {
    if (word == report.word) return &report;
  }
  return nullptr;
}

struct Destination {
  std::unique_ptr<PrinterPort> port;
  std::string name;       // for the summary
  bool rendered = false;  // as PDF pages, where label sheets can be had
};

// The tests run from the most special form to the plainest: "-", then a print queue, then a PDF
// name, and whatever is left goes to MakePrinterPort. `rendered` is set for the queue and the PDF
// alone, and it decides whether label sheets are accepted.
Destination DestinationOf(const PrintRequest& request) {
  if (request.output && *request.output == "-") return {MakeStandardOutputPort(), "standard output"};
  const char* setting = request.output ? request.output->c_str() : std::getenv("NORVELLA_PRINTER");
  // The queue form is tested before the name is anchored, so that it is not taken for a relative
  // file name. A queue that is present but empty, as "cups:" gives, means the default one and is
  // not the same as no queue.
  if (const auto queue = CupsQueueIn(setting != nullptr ? setting : "")) {
    return {MakeCupsPort(*queue), queue->empty() ? "the default print queue" : "the print queue " + *queue,
            true};
  }
  // The card files are opened by bare name in the current folder, which may not be where the user
  // started, so a relative output name is first tied to `startFolder`.
  const std::string anchored = AnchoredPrinterSetting(setting, request.startFolder);
  if (NamesPdfFile(anchored)) return {MakePdfPort(anchored), anchored, true};
  // With no setting the port is made from the empty name, and only the summary puts the default
  // file's name in its place.
  return {MakePrinterPort(anchored), anchored.empty() ? kDefaultPrinterFileName : anchored};
}

// Used when no text narrows the run: deleted records still take up places in the file, so Count()
// alone would give too many for the summary and the progress bar.
int64_t LiveCards(const CardFile& cards) {
  std::vector<char> block(static_cast<size_t>(kCountBlock) * kRecordSize);
  int64_t live = 0;
  const int64_t count = cards.Count();
  Card card;
  for (int64_t first = 1; first <= count;) {
    EndIfSignalled();
    // The last block is cut to what is left: with 2500 records the reads ask for 1024, 1024 and
    // 452. A read may give fewer than asked, so `first` moves on by what came.
    const int64_t got = cards.ReadBlock(first, std::min(kCountBlock, count - first + 1), block.data());
    // A read that gives nothing has to end the count here, since `first` would not move and the
    // loop would never finish.
    if (got <= 0) throw Failure(cards.path() + ": record " + std::to_string(first) + " cannot be read");
    for (int64_t n = 0; n < got; ++n) {
      std::memcpy(card.bytes.data(), block.data() + n * kRecordSize, kRecordSize);
      live += !card.IsDeleted();
    }
    first += got;
  }
  return live;
}

// The handler only notes the signal. Ordinary code picks it up at its next check, as LiveCards
// does before each block, so that the run unwinds and its cleanup happens outside the handler.
void NoteEnding(int signal) {
  NoteEndingSignal(signal);
}

// The run itself; a Failure or Terminated goes to the caller.
int Print(const PrintRequest& request, const Report& report, int sortLine, Destination& destination) {
  CardFile cards;
  cards.Open(kCardFileName);
  PrintState print;
  // Both arrays get one entry more than the capacity, so kSortCapacity itself is a valid index.
  print.sortKeys.assign(kSortCapacity + 1, std::string());
  print.sortRecords.assign(kSortCapacity + 1, 0);
  print.sortLine = sortLine;
  print.printChoice = report.choice;

  int64_t chosen = 0;
  // Both ways of choosing settle whether there is anything to print before the console exists, so
  // a run without cards ends with status 1 and never reaches BeginPrintRun.
  if (request.match) {
    const Matching matching = request.ignoreCase ? Matching::IgnoringCaseAndAccents : Matching::Exact;
    const std::optional<std::string> text = SearchedText("print", *request.match, matching);
    // SearchedText has already told the reason on standard error, so nothing more is said here.
    if (!text) return kNotFound;
    // Records are numbered from 1 and index the marks directly: 500 records need 501 entries, and
    // entry 0 stays false.
    print.chosenRecords.assign(static_cast<size_t>(cards.Count()) + 1, false);
    chosen = ForEachCardHolding(kCardFileName, *text, matching, [&](int64_t record, const Card&) {
      // The search reads the file by name, apart from `cards`, so a record number is checked
      // against the size fixed above before it is used as an index.
      if (record >= 1 && static_cast<size_t>(record) < print.chosenRecords.size())
        print.chosenRecords[record] = true;
    });
    if (chosen == 0) {
      Say("print: no card holds \"" + *request.match + "\"");
      return kNotFound;
    }
  } else {
    chosen = LiveCards(cards);
    if (chosen == 0) {
      Say("print: there are no cards to print");
      return kNotFound;
    }
  }

  // Declared before the console that refers to it, so it is destroyed after it. The port belongs
  // to the caller and outlives both.
  BatchFace face;
  Console console(face, *destination.port);
  console.SetPrinterWidth(132);
  std::unique_ptr<PrintProgress> progress;
  // Only a terminal gets the bar; in a log file the carriage returns would pile up as clutter. The
  // callback holds `progress` by reference, so the pointer must stay in place until printing is
  // over.
  if (::isatty(STDERR_FILENO)) {
    progress = std::make_unique<PrintProgress>(stderr, chosen);
    print.progress = [&](int64_t printed, int64_t, int64_t) { progress->Show(printed); };
  }
  if (sortLine >= 1)
    SortForReport(cards, print, console.RandomSource(), [&console] { console.ServeEvents(); });
  console.BeginPrintRun(report.kind);
  std::vector<std::string> leftOut;
  if (report.kind == PrintKind::Directory) {
    PrintDirectory(console, cards, print);
  } else {
    leftOut = PrintLabels(console, cards, print).leftOut;
  }
  // The run is closed before anything is reported: a Failure up to this point skips the summary,
  // so no line claims that cards went out when they did not.
  console.EndPrintRun();
  // The bar is wiped first, or the summary would be written over its remains on the same terminal
  // line.
  if (progress) progress->Clear();

  Say("print: " + std::string(report.what) + " " + Plural(chosen, "card", "cards") + " went to " +
      destination.name);
  if (!leftOut.empty())
    Say("print: " + NamedList(leftOut, "card", "cards", "had lines that the label leaves out"));
  // The port is asked only after the run has ended, when its notes cover all the labels.
  const RunNotes notes = destination.port->LastRunNotes();
  if (!notes.cutLabels.empty()) {
    Say("print: " +
        NamedList(notes.cutLabels, "label", "labels", "had lines too long for it even at 6 pt, cut"));
  }
  return kFound;
}

}  // namespace

int PrintCommand(const PrintRequest& request) {
  const Report* report = ReportNamed(request.report);
  if (report == nullptr) {
    Say("print: \"" + request.report + "\" is no report: directory, labels or labels-large");
    return kTrouble;
  }
  const std::string& sort = request.sortLine;
  if (sort.size() != 1 || sort[0] < '0' || sort[0] > '8') {
    Say("print: --sort " + sort + ": the sort line is 0 (file order) or a FRONT line 1 to 8");
    return kTrouble;
  }
  if (report->kind == PrintKind::Directory && (request.labels || request.start)) {
    Say("print: --labels and --start are for label runs");
    return kTrouble;
  }
  // The label settings are read by the PDF destination when the run begins.
  if (request.labels) ::setenv("NORVELLA_LABELS", request.labels->c_str(), 1);
  if (request.start) ::setenv("NORVELLA_LABEL_START", request.start->c_str(), 1);
  // A printer command that stops reading must not kill the program; the write fails instead.
  ::signal(SIGPIPE, SIG_IGN);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, NoteEnding);

  Destination destination;
  try {
    destination = DestinationOf(request);
    // The byte stream of a label run is for a strip of labels; only a rendered run has sheets.
    if ((request.labels || request.start) && !destination.rendered) {
      Say("print: --labels and --start are for a .pdf or cups: output; " + destination.name +
          " gets the byte stream for a strip of labels");
      return kTrouble;
    }
    const char* sheet = std::getenv("NORVELLA_LABELS");
    if (request.start && (sheet == nullptr || *sheet == '\0')) {
      Say("print: --start is a label of a sheet: it needs --labels (or NORVELLA_LABELS)");
      return kTrouble;
    }
    return Print(request, *report, sort[0] - '0', destination);
  } catch (const Failure& failure) {
    Say(std::string("print: ") + failure.what());
    return kTrouble;
  } catch (const Terminated& terminated) {
    // A run cut short leaves no part of its output behind (a PDF's temporary file, a
    // print queue's run folder).
    destination.port.reset();
    ::signal(terminated.signal, SIG_DFL);
    ::raise(terminated.signal);
    return 128 + terminated.signal;
  }
}

// The spec declares exactly one operand, and the run function relies on that when it takes
// operands[0].
CommandSpec PrintSpec() {
  return {
      .name = "print",
      .options = {{.longName = "sort",
                   .value = OptionValue::kRequired,
                   .valueName = "N",
                   .help = "order the cards by FRONT line N (1-8), as the menu's sort does; 0, the default, "
                           "is file order"},
                  {.longName = "match",
                   .value = OptionValue::kRequired,
                   .valueName = "TEXT",
                   .help = "print only the cards holding TEXT, those find TEXT lists"},
                  {.longName = "ignore-case",
                   .shortName = 'i',
                   .help = "with --match: case and accents do not count"},
                  {.longName = "output",
                   .value = OptionValue::kRequired,
                   .valueName = "DEST",
                   .help =
                       "a file to append to, |COMMAND, a .pdf file, cups:QUEUE, or - for standard output; "
                       "NORVELLA_PRINTER by default"},
                  {.longName = "labels",
                   .value = OptionValue::kRequired,
                   .valueName = "TEMPLATE",
                   .help = "label sheets of the template (norvella labels lists them), in place of "
                           "NORVELLA_LABELS"},
                  {.longName = "start",
                   .value = OptionValue::kRequired,
                   .valueName = "N",
                   .help = "begin on label N of the first sheet, in place of NORVELLA_LABEL_START"}},
      .minOperands = 1,
      .maxOperands = 1,
      .readsCards = true,
      .failureStatus = 2,
      .synopsis =
          "print directory|labels|labels-large [--sort N] [--match TEXT [-i]] [--output DEST] "
          "[--labels TEMPLATE] [--start N]",
      .help =
          "Makes the print run the P)rint menu makes, without the terminal: the directory, or labels "
          "3\u00bd x 1 (labels) or 3\u00bd x 1\u00bd inches (labels-large), over every card or those "
          "holding a text, to the destination the menu would use or the one given. A line on standard "
          "error says what went where, and names the cards with lines a label leaves out. Exit status "
          "0 printed, 1 no card to print, 2 failed.",
      .run = [](const ParsedCommand& command) {
        PrintRequest request;
        request.report = command.operands[0];
        // Assigned only when given, so the request keeps its own default of "0", file order. The
        // optional fields below can be copied as they are, since unset has a meaning there.
        if (const auto sort = command.Value("sort")) request.sortLine = *sort;
        request.match = command.Value("match");
        request.ignoreCase = command.Has("ignore-case");
        request.output = command.Value("output");
        request.labels = command.Value("labels");
        request.start = command.Value("start");
        request.startFolder = command.startFolder;
        return PrintCommand(request);
      }};
}

}  // namespace norvella
