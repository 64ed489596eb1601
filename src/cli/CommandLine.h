// The command line as a table: each subcommand names its options and how many operands
// it takes, and has a handler. ParseCommandLine reads the words the shell passed against
// that table in the GNU manner ("--opt=value" and "--opt value", "-x value" and "-xvalue",
// "--" ending the options) and says what to do: run a command, answer --help or
// --version, or refuse with the one-line reason. A new subcommand is one more entry.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace norvella {

enum class OptionValue { kNone, kRequired, kOptional };

struct OptionSpec {
  const char* longName = "";  // "all" for --all
  char shortName = 0;         // 'i' for -i; 0 when there is none
  OptionValue value = OptionValue::kNone;
  const char* valueName = "";  // "DIR" in the help; for kOptional the value is given only as --opt=value
  bool valueIsPath = false;    // a file or folder named from where the user started the program
  const char* help = "";
};

struct ParsedCommand;

struct CommandSpec {
  const char* name = "";  // "" for the program itself (no subcommand)
  std::vector<OptionSpec> options = {};
  int minOperands = 0;
  int maxOperands = 0;  // -1: any number
  bool operandsArePaths = false;
  bool readsCards = false;  // refused with a clear message when the card folder has no card file
  int failureStatus = 1;    // the exit status when the card folder cannot be used (2 for find's grep manner)
  const char* synopsis = "";  // the usage line after "norvella ", e.g. "export [--all]"
  const char* help = "";      // what the command does, for --help
  std::function<int(const ParsedCommand&)> run = nullptr;
};

struct ParsedCommand {
  const CommandSpec* command = nullptr;
  // The options given, in order, each with its value ("" for an option without one).
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> operands;
  std::string startFolder;  // where the user started the program, for names they gave relative to it

  bool Has(const std::string& longName) const;
  // The value of the last use of the option, if it was given with one.
  std::optional<std::string> Value(const std::string& longName) const;
};

enum class CommandAction { kRun, kHelp, kVersion, kUsageError };

struct CommandLine {
  CommandAction action = CommandAction::kRun;
  std::string error;                  // for kUsageError: "unknown argument \"foo\""
  std::string cardFolder;             // -C DIR or --dir=DIR; empty when not given
  std::vector<std::string> settings;  // the values of --set, "KEY=VALUE", in order
  ParsedCommand command;
};

// `arguments` are the words after the program name. The options every command takes,
// anywhere on the line, are -h/--help, -V/--version, -C DIR/--dir=DIR and --set KEY=VALUE.
CommandLine ParseCommandLine(std::span<const CommandSpec> commands,
                             const std::vector<std::string>& arguments);

// Relative paths among the command's path operands and path option values made to name
// the same files from `startFolder`, so that they keep their meaning once the program
// works in the card folder. "-" (standard input or output) stays as it is.
void AnchorPaths(ParsedCommand& command, const std::string& startFolder);

// `path` as seen from `startFolder` when it is relative; unchanged when absolute or empty.
std::string AnchoredPath(const std::string& path, const std::string& startFolder);

// The usage text of --help: the synopsis of every command, then `about`, then what each
// command does and its options, then `closing` (exit status and the environment).
std::string UsageText(std::span<const CommandSpec> commands, const std::string& about,
                      const std::string& closing);

}  // namespace norvella
