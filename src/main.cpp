// norvella: the card index. With no argument it runs on vant.m and vant.d in the current
// folder; export and import move its cards out and in as CSV; --help and --version
// answer and end.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/Console.h"
#include "console/Failure.h"
#include "console/Printer.h"
#include "console/terminal/TerminalFace.h"
#include "exchange/ExchangeCommands.h"
#include "flow/MainScreen.h"
#include "printing/pdf/PdfPort.h"

namespace {

void PrintUsage(FILE* out) {
  std::fputs(
      "Usage: norvella [--help | --version]\n"
      "       norvella export [--all]\n"
      "       norvella import FILE|-\n"
      "\n"
      "NORVELLA is a card index for the terminal. Each card has a FRONT and a BACK of\n"
      "eight 48-character lines. It works on the files vant.m (the cards) and vant.d\n"
      "(the numbers of deleted cards) in the current folder, creating them when absent.\n"
      "It needs a terminal of at least 80 x 25.\n"
      "\n"
      "export writes the cards to standard output as CSV: a header row, then a row per\n"
      "card with the columns record, front1 ... front8, back1 ... back8; --all includes\n"
      "deleted cards. import adds the cards of such a file (- for standard input); it\n"
      "checks the whole file first and adds nothing when a row is wrong. Exit status:\n"
      "0 done, 1 failed (with a message), 2 bad usage.\n"
      "\n"
      "Printing: each print run is appended to vant.prn in the current folder, unless\n"
      "NORVELLA_PRINTER names another file or device (for example /dev/usb/lp0), or a\n"
      "command that receives the run on its standard input (\"|lp -o raw\"). A file\n"
      "name ending in .pdf gets each run rendered as a PDF for any printer\n"
      "(NORVELLA_PRINTER=cards.pdf norvella).\n",
      out);
}

int RunInteractive() {
  using namespace norvella;
  // A printer command that stops reading must not kill the program; the write fails instead.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  const char* setting = std::getenv("NORVELLA_PRINTER");
  const std::string destination = setting ? setting : "";
  auto printer = NamesPdfFile(destination) ? MakePdfPort(destination) : MakePrinterPort(destination);
  std::unique_ptr<TerminalFace> face;
  try {
    face = std::make_unique<TerminalFace>();
    Console console(*face, *printer);
    Program program(console);
    RunProgram(program);
    face->Restore();
    return 0;
  } catch (const Failure& failure) {
    if (face) face->Restore();
    std::fprintf(stderr, "norvella: %s\n", failure.what());
    return 1;
  } catch (const Terminated& terminated) {
    if (face) face->Restore();
    face.reset();
    ::signal(terminated.signal, SIG_DFL);
    ::raise(terminated.signal);
    return 128 + terminated.signal;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return RunInteractive();
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    PrintUsage(stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("norvella %s\n", NORVELLA_VERSION);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "export") == 0) return norvella::ExportCommand(false);
  if (argc == 3 && std::strcmp(argv[1], "export") == 0 && std::strcmp(argv[2], "--all") == 0) {
    return norvella::ExportCommand(true);
  }
  // An option after import is a slip; a file whose name begins with "-" is given as ./-name.
  if (argc == 3 && std::strcmp(argv[1], "import") == 0 && (argv[2][0] != '-' || argv[2][1] == '\0')) {
    return norvella::ImportCommand(argv[2]);
  }
  PrintUsage(stderr);
  return 2;
}
