// norvella: the card index. Without a subcommand it runs on the terminal; the table
// below lists every subcommand with its options and its handler, and RunCommandLine
// parses the words, answers --help and --version and moves into the card folder.
// A new subcommand is one more entry in kCommands and a handler beside the others.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "base/VisibleText.h"
#include "cli/CardFolder.h"
#include "cli/Dispatch.h"
#include "cli/commands/ExchangeCommands.h"
#include "cli/commands/LabelsCommand.h"
#include "cli/commands/LookupCommands.h"
#include "cli/commands/VCardCommands.h"
#include "console/Console.h"
#include "console/terminal/TerminalFace.h"
#include "printers/Printer.h"
#include "printers/cups/CupsPort.h"
#include "printers/pdf/PdfPort.h"
#include "screens/MainScreen.h"

namespace {

using norvella::CommandSpec;
using norvella::OptionSpec;
using norvella::OptionValue;
using norvella::ParsedCommand;

int RunInteractive(const ParsedCommand& command) {
  using namespace norvella;
  // A printer command that stops reading must not kill the program; the write fails instead.
  // (SIGXFSZ is ignored for every command, by the dispatch.)
  ::signal(SIGPIPE, SIG_IGN);
  const char* setting = std::getenv("NORVELLA_PRINTER");
  // A queue name is no file name: it is taken before the setting is anchored.
  const std::optional<std::string> queue = CupsQueueIn(setting != nullptr ? setting : "");
  const std::string destination = AnchoredPrinterSetting(setting, command.startFolder);
  std::unique_ptr<PrinterPort> printer;
  std::unique_ptr<TerminalFace> face;
  std::unique_ptr<Console> console;
  std::unique_ptr<Program> program;
  // A change cut off in an earlier run and rolled back at start-up is told once the
  // terminal is back.
  const auto tellRecovery = [&program] {
    if (program && !program->storage.cardFile.recoveryNote().empty()) {
      std::fprintf(stderr, "norvella: %s\n", program->storage.cardFile.recoveryNote().c_str());
    }
  };
  try {
    printer = queue                       ? MakeCupsPort(*queue)
              : NamesPdfFile(destination) ? MakePdfPort(destination)
                                          : MakePrinterPort(destination);
    face = std::make_unique<TerminalFace>();
    console = std::make_unique<Console>(*face, *printer);
    program = std::make_unique<Program>(*console);
    RunProgram(*program);
    face->Restore();
    tellRecovery();
    return 0;
  } catch (const Failure& failure) {
    if (face) face->Restore();
    tellRecovery();
    std::fprintf(stderr, "norvella: %s\n", failure.what());
    return 1;
  } catch (const Terminated& terminated) {
    if (face) face->Restore();
    tellRecovery();
    face.reset();
    // A print run cut short leaves no part of its output behind (a print queue's run
    // folder, a PDF's temporary file).
    printer.reset();
    if (!terminated.kept.empty()) {
      std::fprintf(stderr, "norvella: %s; %s\n", ::strsignal(terminated.signal), terminated.kept.c_str());
    }
    ::signal(terminated.signal, SIG_DFL);
    ::raise(terminated.signal);
    return 128 + terminated.signal;
  }
}

int RunExport(const ParsedCommand& command) {
  const bool vcard = command.Has("vcard");
  const bool folder = command.Has("vdir");
  if (!vcard && !folder) return norvella::ExportCommand(command.Has("all"));
  const std::optional<norvella::VCardVersion> version =
      norvella::VCardVersionNamed(command.Value("vcard").value_or(""));
  if (!version) {
    std::fprintf(stderr, "norvella: --vcard=%s: the versions written are 3.0 and 4.0\n",
                 norvella::VisibleText(*command.Value("vcard")).c_str());
    return 2;
  }
  if (command.Has("all")) {
    std::fprintf(stderr, "norvella: --all goes only with the CSV export; vCard holds live cards only\n");
    return 2;
  }
  if (folder) return norvella::ExportVCardFolderCommand(*command.Value("vdir"), *version);
  return norvella::ExportVCardCommand(*version);
}

int RunImport(const ParsedCommand& command) {
  return norvella::ImportCommand(command.operands[0], command.Has("strict"));
}

int RunFind(const ParsedCommand& command) {
  return norvella::FindCommand(command.operands[0], command.Has("ignore-case"));
}

int RunQuery(const ParsedCommand& command) {
  return norvella::QueryCommand(command.operands[0]);
}

int RunLabels(const ParsedCommand& command) {
  return norvella::LabelsCommand(command.operands, stdout, stderr);
}

const CommandSpec kCommands[] = {
    {.name = "",
     .help = "The card index on the terminal: E)nter, S)earch, P)rint and Q)uit from the main menu. "
             "It creates vant.m and vant.d when they are absent. F1 saves the card being "
             "entered or edited, the line under edit as it stands; Ctrl+S does the same, for "
             "terminals that take F1. ESC leaves the card unsaved; Ctrl+Z suspends the program "
             "until the shell's fg. It needs a terminal of at least 80 x 24.",
     .run = RunInteractive},
    {.name = "export",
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
     .help = "Writes the cards to standard output as CSV: a header row, then a row per card with "
             "the columns record, front1 ... front8, back1 ... back8. With --vcard it writes every "
             "card as a vCard, the name from FRONT 1, the address from the FRONT, phones, e-mail and "
             "web addresses from the BACK lines that are plainly one, the rest as the note. With "
             "--vdir DIR it keeps DIR a mirror of the cards, one file per card named by its UID: "
             "only changed files are written, and only files it wrote are removed.",
     .run = RunExport},
    {.name = "import",
     .options = {{.longName = "strict", .help = "refuse the import when a contact does not fit its card"}},
     .minOperands = 1,
     .maxOperands = 1,
     .operandsArePaths = true,
     .synopsis = "import [--strict] FILE|DIR|-",
     .help = "Adds the cards of a CSV file in the form export writes (- for standard input), the "
             "contacts of a CSV file exported by Google Contacts, Outlook or Thunderbird (told by "
             "its header row; commas, semicolons or tabs, UTF-8 or UTF-16), or the contacts of a "
             "vCard file (.vcf, or a file whose first line is BEGIN:VCARD) or of a folder of .vcf "
             "files, each contact laid onto a card with the address on the FRONT. "
             "It checks the whole input first and adds nothing when a row or a card is wrong. "
             "A contact that loses text (too long for its side, or a character the cards lack) is "
             "listed by name; --strict then adds nothing and ends with exit status 1. A file whose name "
             "begins with \"-\" "
             "is given as ./-name or after \"--\".",
     .run = RunImport},
    {.name = "find",
     .options = {{.longName = "ignore-case", .shortName = 'i', .help = "case and accents do not count"}},
     .minOperands = 1,
     .maxOperands = 1,
     .readsCards = true,
     .failureStatus = 2,
     .synopsis = "find [-i] TEXT",
     .help = "Prints every card holding TEXT within one of its lines, as the search finds them: "
             "FRONT and BACK side by side, a blank line between cards. Exit status as grep's: "
             "0 found, 1 nothing found, 2 failed.",
     .run = RunFind},
    {.name = "query",
     .minOperands = 1,
     .maxOperands = 1,
     .readsCards = true,
     .failureStatus = 2,
     .synopsis = "query TEXT",
     .help = "Answers a mail program's address query (set query_command = \"norvella query %s\"): "
             "a status line, then address, tab, name, tab, the card's line 2 for every e-mail "
             "address on the cards holding TEXT, case and accents aside. Exit status 0 when an "
             "address was found, 1 when none was, 2 failed.",
     .run = RunQuery},
    {.name = "labels",
     .maxOperands = -1,
     .synopsis = "labels [WORD...]",
     .help = "Lists the sheet label templates whose brand, part or description holds every "
             "word: the name to give NORVELLA_LABELS, the label's size in millimetres and "
             "inches, the labels on a sheet and the paper.",
     .run = RunLabels},
};

const char kAbout[] =
    "NORVELLA is a card index for the terminal. Each card has a FRONT and a BACK of\n"
    "eight 48-character lines. It works on the files vant.m (the cards) and vant.d\n"
    "(the numbers of deleted cards) in the card folder: the current folder, or the\n"
    "one given with -C DIR or NORVELLA_DIR. File names given on the command line are\n"
    "taken from the folder you are in.\n";

const char kClosing[] =
    "Exit status: 0 done, 1 failed (with a message), 2 bad usage, where a command\n"
    "above does not say otherwise.\n"
    "\n"
    "Environment:\n"
    "  NORVELLA_DIR      the card folder when -C DIR is not given.\n"
    "  NORVELLA_PRINTER  where print runs go. Unset, each run is appended to vant.prn\n"
    "                    in the card folder. A file or device (for example\n"
    "                    /dev/usb/lp0) is appended to; a relative name is taken from\n"
    "                    the folder you are in. \"|command\" gives each run to the\n"
    "                    command on its standard input (\"|lp -o raw\"). A name ending\n"
    "                    in .pdf gets each run rendered as a PDF for any printer\n"
    "                    (NORVELLA_PRINTER=cards.pdf norvella). cups:QUEUE sends each\n"
    "                    run so rendered to that print queue as a PDF job, cups: to\n"
    "                    the default printer.\n"
    "  NO_COLOR          set and not empty: the screen in the terminal's own colours,\n"
    "                    reverse video for the bars and the card, bold for hot letters.\n"
    "  NORVELLA_LABELS   a sheet label template (\"Avery 5160\", see norvella labels):\n"
    "                    label runs to a PDF or print queue come out on its sheets,\n"
    "                    one card per label, instead of one label per page.\n"
    "  NORVELLA_LABEL_START  the label of the first sheet to begin on (1 the first),\n"
    "                    for a sheet already partly used.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return norvella::RunCommandLine(kCommands, arguments, {kAbout, kClosing});
}
