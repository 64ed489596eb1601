// norvella: the card index. Without a subcommand it runs on the terminal; each
// subcommand is a file of cli/commands/ with its options, help and handler, and the
// command line's dispatch parses the words, answers --help and --version, moves into
// the card folder and runs the handler. A new subcommand is one more entry here.
#include <string>
#include <vector>

#include "cli/Dispatch.h"
#include "cli/commands/DuplicatesCommand.h"
#include "cli/commands/ExportCommand.h"
#include "cli/commands/FindCommand.h"
#include "cli/commands/ImportCommand.h"
#include "cli/commands/InteractiveCommand.h"
#include "cli/commands/LabelsCommand.h"
#include "cli/commands/MergeCommand.h"
#include "cli/commands/PrintCommand.h"
#include "cli/commands/ProgramUsage.h"
#include "cli/commands/QueryCommand.h"
#include "cli/commands/RestoreCommand.h"
#include "cli/commands/SyncCommand.h"
#include "cli/commands/TrashCommand.h"

int main(int argc, char** argv) {
  using namespace norvella;
  const CommandSpec commands[] = {InteractiveSpec(), ExportSpec(),  ImportSpec(),     SyncSpec(),
                                  FindSpec(),        QuerySpec(),   LabelsSpec(),     PrintSpec(),
                                  TrashSpec(),       RestoreSpec(), DuplicatesSpec(), MergeSpec()};
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return RunCommandLine(commands, arguments, ProgramUsage());
}
