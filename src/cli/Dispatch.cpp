#include "cli/Dispatch.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/Failure.h"
#include "base/Settings.h"
#include "base/VisibleText.h"
#include "cli/CardFolder.h"

namespace norvella {

int RunCommandLine(std::span<const CommandSpec> commands, const std::vector<std::string>& arguments,
                   const UsageTexts& texts) {
  CommandLine line = ParseCommandLine(commands, arguments);
  switch (line.action) {
    case CommandAction::kHelp:
      std::fputs(UsageText(commands, texts.about, texts.closing).c_str(), stdout);
      return 0;
    case CommandAction::kVersion:
      std::printf("norvella %s\n", NORVELLA_VERSION);
      return 0;
    case CommandAction::kUsageError:
      // The reason quotes the words given, which may hold control characters.
      std::fprintf(stderr, "norvella: %s\nTry \"norvella --help\" for more information.\n",
                   VisibleText(line.error).c_str());
      return 2;
    case CommandAction::kRun:
      break;
  }
  // A write past the file size limit (ulimit -f) fails with EFBIG and is told like any
  // other failed write, instead of ending the command by SIGXFSZ without a word.
  ::signal(SIGXFSZ, SIG_IGN);
  // -C DIR is the command line's value of the dir setting; given after any --set dir.
  std::vector<std::string> settings = line.settings;
  if (!line.cardFolder.empty()) settings.push_back("dir=" + line.cardFolder);
  if (const auto problem = LoadSettings(settings)) {
    std::fprintf(stderr, "norvella: %s\n", problem->c_str());
    return 2;
  }
  try {
    // A start folder that cannot be named (it was removed) leaves relative names as given.
    try {
      line.command.startFolder = CurrentFolder();
    } catch (const Failure&) {
    }
    // Names stay as the user spelled them, for the messages, unless the program moves.
    const std::string cardFolder = Setting("dir");
    if (!cardFolder.empty()) AnchorPaths(line.command, line.command.startFolder);
    EnterCardFolder(cardFolder);
    if (line.command.command->readsCards) {
      const std::string missing = MissingCardFileMessage();
      if (!missing.empty()) throw Failure(missing);
    }
  } catch (const Failure& failure) {
    std::fprintf(stderr, "norvella: %s\n", failure.what());
    return line.command.command->failureStatus;
  }
  try {
    return line.command.command->run(line.command);
  } catch (const std::bad_alloc&) {
    // A command that can say what it kept catches this itself; the card file is changed
    // only under its journal, which the unwinding rolled back.
    std::fputs("norvella: out of memory\n", stderr);
    return line.command.command->failureStatus;
  }
}

}  // namespace norvella
