// From the words the shell passed to a finished run: parse them against the command
// table, answer --help and --version, refuse bad usage in two lines (exit status 2),
// move into the card folder and hand over to the command's handler.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

namespace norvella {

struct UsageTexts {
  std::string about;    // what the program is, after the synopsis
  std::string closing;  // exit status, environment, printing
};

// Returns the exit status: the handler's, 0 for --help and --version, the command's
// failure status (1 unless it says otherwise) when the card folder cannot be used or a
// command that reads cards finds none, 2 for bad usage.
int RunCommandLine(std::span<const CommandSpec> commands, const std::vector<std::string>& arguments,
                   const UsageTexts& texts);

}  // namespace norvella
