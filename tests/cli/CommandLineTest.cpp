// The parser against a table shaped like the program's: the interactive program without
// operands, a subcommand with a flag, one with a required path value and an optional
// value, one taking path operands.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/CommandLine.h"

namespace norvella {
namespace {

// Checks the command line parser and its helpers against one fixed table of commands. Each row of
// words is parsed and flattened into a single line of text, so one string comparison covers the
// action, command, options, operands, card folder and settings together. The later tests parse
// lines with the same table, rewrite their relative paths against a start folder, and render the
// usage text from it. Changing an entry of the table therefore affects the expectations of all
// three tests.
const std::vector<CommandSpec>& Table() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  // Members an entry leaves out keep their defaults: export sets no operand limits, and the cases
  // below expect it to refuse any operand. A maxOperands of -1 lets import take more than one
  // file.
  static const std::vector<CommandSpec> table = {
      {.name = "", .help = "the program"},
      {.name = "export",
       .options =
           {{.longName = "all", .help = "deleted too"},
            {.longName = "vcard", .value = OptionValue::kOptional, .valueName = "VERSION"},
            {.longName = "vdir", .value = OptionValue::kRequired, .valueName = "DIR", .valueIsPath = true}},
       .synopsis = "export [--all]"},
      {.name = "find",
       .options = {{.longName = "ignore-case", .shortName = 'i'}},
       .minOperands = 1,
       .maxOperands = 1,
       .synopsis = "find [-i] TEXT"},
      {.name = "import",
       .minOperands = 1,
       .maxOperands = -1,
       .operandsArePaths = true,
       .synopsis = "import FILE..."},
  };
  return table;
}

// The outcome as one line: "run export all= vcard=4.0 | a b | dir=D", or the error.
std::string Outcome(const std::vector<std::string>& words) {
  const CommandLine line = ParseCommandLine(Table(), words);
  switch (line.action) {
    case CommandAction::kHelp:
      return "help";
    case CommandAction::kVersion:
      return "version";
    // The parser's message is passed on word for word, so the cases pin its exact wording too.
    case CommandAction::kUsageError:
      return "error: " + line.error;
    // The one action that goes on to the text below; the other three return at once, and whatever
    // else was parsed doesn't show.
    case CommandAction::kRun:
      break;
  }
  // The interactive program has an empty name, which leaves two spaces before the bar: "run  |".
  std::string text = std::string("run ") + line.command.command->name;
  // A flag, and an optional value that was left out, both show nothing after the "=": "all=" and
  // "vcard=".
  for (const auto& [name, value] : line.command.options) text += " " + name + "=" + value;
  text += " |";
  for (const std::string& operand : line.command.operands) text += " " + operand;
  if (!line.cardFolder.empty()) text += " | dir=" + line.cardFolder;
  // Settings are shown in the order held, none merged, so a changed order fails the comparison.
  for (const std::string& setting : line.settings) text += " | set " + setting;
  return text;
}

TEST(CommandLine, WordsAgainstTheTable) {
  struct Case {
    std::vector<std::string> words;
    const char* outcome;
  };
  const Case cases[] = {
      {{}, "run  |"},
      {{"export"}, "run export |"},
      {{"export", "--all"}, "run export all= |"},
      {{"export", "--vcard"}, "run export vcard= |"},
      {{"export", "--vcard=4.0"}, "run export vcard=4.0 |"},
      {{"export", "--vcard", "4.0"}, "error: unknown argument \"4.0\""},  // an optional value only with "="
      {{"export", "--vdir", "out"}, "run export vdir=out |"},
      {{"export", "--vdir=out"}, "run export vdir=out |"},
      {{"export", "--vdir"}, "error: option \"--vdir\" needs a value"},
      {{"export", "--vdir="}, "error: option \"--vdir\" needs a value"},
      {{"export", "--all=yes"}, "error: option \"--all\" takes no value"},
      {{"export", "--none"}, "error: unknown argument \"--none\""},
      {{"export", "more"}, "error: unknown argument \"more\""},
      {{"foo"}, "error: unknown argument \"foo\""},
      {{"--all", "export"}, "error: unknown argument \"--all\""},  // a subcommand's option before its name
      {{"-x"}, "error: unknown argument \"-x\""},
      {{"find", "-i", "smith"}, "run find ignore-case= | smith"},
      {{"find", "smith", "-i"}, "run find ignore-case= | smith"},  // options after operands too
      {{"find", "--ignore-case", "smith"}, "run find ignore-case= | smith"},
      {{"find", "--", "-i"}, "run find | -i"},  // "--" ends the options
      {{"find"}, "error: find needs an argument: norvella find [-i] TEXT"},
      {{"find", "a", "b"}, "error: unknown argument \"b\""},
      {{"find", "-iq", "a"}, "error: unknown argument \"-iq\""},
      {{"import", "-"}, "run import | -"},  // "-" alone is standard input, not an option
      {{"import", "a.csv", "b.csv"}, "run import | a.csv b.csv"},
      {{"--", "export"}, "error: unknown argument \"export\""},  // after "--" no word is a subcommand
      // The options of every command, anywhere on the line.
      {{"-C", "cards"}, "run  | | dir=cards"},
      {{"-Ccards", "export"}, "run export | | dir=cards"},
      {{"--dir=cards", "export"}, "run export | | dir=cards"},
      {{"export", "--dir", "cards"}, "run export | | dir=cards"},
      {{"-C", "a", "-C", "b"}, "run  | | dir=b"},  // the last one counts
      {{"-C"}, "error: option \"-C\" needs a value"},
      {{"--set", "capitals=off", "export"}, "run export | | set capitals=off"},
      {{"find", "x", "--set=search=ignore-case", "--set", "sort=locale"},
       "run find | x | set search=ignore-case | set sort=locale"},  // in order; the settings check them
      {{"--set"}, "error: option \"--set\" needs a value"},
      {{"--dir"}, "error: option \"--dir\" needs a value"},
      {{"-h"}, "help"},
      {{"--help"}, "help"},
      {{"export", "--help"}, "help"},
      {{"--help", "foo"}, "help"},  // answered before the rest is read
      {{"foo", "--help"}, "error: unknown argument \"foo\""},
      {{"-V"}, "version"},
      {{"--version"}, "version"},
      {{"find", "-iV"}, "version"},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& word : c.words) words += " " + word;
    // Outcome returns a std::string, so the text is compared and not the pointers. On a failure
    // the words are printed as the user would type them, such as "norvella export --all".
    EXPECT_EQ(Outcome(c.words), c.outcome) << "norvella" << words;
  }
}

TEST(CommandLine, PathsAnchoredToTheStartFolder) {
  // One operand of each kind: relative, absolute, standard input, and one that climbs out of the
  // folder, whose ".." is kept rather than resolved.
  CommandLine import = ParseCommandLine(Table(), {"import", "a.csv", "/abs/b.csv", "-", "../c.csv"});
  AnchorPaths(import.command, "/home/ann");
  EXPECT_EQ(import.command.operands,
            (std::vector<std::string>{"/home/ann/a.csv", "/abs/b.csv", "-", "/home/ann/../c.csv"}));

  CommandLine exported = ParseCommandLine(Table(), {"export", "--vdir", "out", "--vcard=4.0"});
  // This folder ends in a slash, and the result must still have just one: "/home/ann/out".
  AnchorPaths(exported.command, "/home/ann/");
  EXPECT_EQ(exported.command.Value("vdir"), "/home/ann/out");
  EXPECT_EQ(exported.command.Value("vcard"), "4.0");  // not a path
  // An option that wasn't given has no value at all, unlike a given flag, whose value is an empty
  // string.
  EXPECT_FALSE(exported.command.Value("all").has_value());

  // The table doesn't mark find's operands as paths, so anchoring must leave them alone.
  CommandLine find = ParseCommandLine(Table(), {"find", "notes"});
  AnchorPaths(find.command, "/home/ann");
  EXPECT_EQ(find.command.operands[0], "notes");  // a search text, not a path
}

TEST(CommandLine, UsageListsEveryCommandAndOption) {
  const std::string text = UsageText(Table(), "ABOUT\n", "CLOSING\n");
  // Each piece is looked for on its own, so their order isn't checked, except inside a piece: the
  // last usage line must be followed by a blank line and then the about text.
  for (const char* expected :
       {"Usage: norvella [-C DIR]\n", "       norvella [-C DIR] export [--all]\n",
        "       norvella [-C DIR] find [-i] TEXT\n", "       norvella --help | --version\n\nABOUT\n",
        "      --vcard[=VERSION]", "      --vdir=DIR", "      -i, --ignore-case", "  -C DIR, --dir=DIR",
        "  -h, --help", "  -V, --version", "\nCLOSING\n"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  std::istringstream lines(text);
  // getline drops the newline, so a row may hold 79 bytes of text and fails at 80.
  for (std::string row; std::getline(lines, row);) EXPECT_LE(row.size(), 79u) << row;
}

}  // namespace
}  // namespace norvella
