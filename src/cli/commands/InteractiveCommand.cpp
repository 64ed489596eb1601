#include "cli/commands/InteractiveCommand.h"

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/Failure.h"
#include "base/Settings.h"
#include "cli/CardFolder.h"
#include "cli/commands/CommandOutput.h"
#include "console/Console.h"
#include "console/terminal/TerminalFace.h"
#include "printers/Printer.h"
#include "printers/cups/CupsPort.h"
#include "printers/pdf/PdfPort.h"
#include "screens/MainScreen.h"

namespace norvella {

namespace {

int RunInteractive(const ParsedCommand& command) {
  // A printer command that stops reading must not kill the program; the write fails instead.
  // (SIGXFSZ is ignored for every command, by the dispatch.)
  ::signal(SIGPIPE, SIG_IGN);
  const std::string setting = Setting("printer");
  // A queue name is no file name: it is taken before the setting is anchored.
  const std::optional<std::string> queue = CupsQueueIn(setting);
  const std::string destination = AnchoredPrinterSetting(setting.c_str(), command.startFolder);
  std::unique_ptr<PrinterPort> printer;
  std::unique_ptr<TerminalFace> face;
  std::unique_ptr<Console> console;
  std::unique_ptr<Program> program;
  // A change cut off in an earlier run and rolled back at start-up is told once the
  // terminal is back.
  // So is every printer failure, whole, which the bar row may have shown shortened, and
  // so are the cards whose lines a label run left out or cut.
  const auto tellRecovery = [&program] {
    if (program && !program->storage.cardFile.recoveryNote().empty()) {
      std::fprintf(stderr, "norvella: %s\n", program->storage.cardFile.recoveryNote().c_str());
    }
    if (program) {
      for (const std::string& failure : program->printerFailures)
        std::fprintf(stderr, "norvella: %s\n", failure.c_str());
      for (const std::string& line : LabelLossLines(program->print.leftOutCards, program->print.cutLabels))
        Say(line);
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

}  // namespace

CommandSpec InteractiveSpec() {
  return {.name = "",
          .help =
              "The card index on the terminal: E)nter, S)earch, P)rint and Q)uit from the main menu. "
              "It creates vant.m and vant.d when they are absent, and says so on the bar. It holds the "
              "cards' lock only while it saves or deletes a card, so sync, import, print and "
              "restore run beside it. F1 saves the card being "
              "entered or edited, the line under edit as it stands; Ctrl+S does the same, for "
              "terminals that take F1. ESC leaves the card unsaved; Ctrl+Z suspends the program "
              "until the shell's fg. It needs a terminal of at least 80 x 24.",
          .run = RunInteractive};
}

}  // namespace norvella
