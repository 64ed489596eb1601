// Parsing walks the words once, left to right. Until the subcommand's name has been read
// the options are those of the program itself; after it, those of the subcommand. The
// options every command takes are looked up last, so a subcommand never loses them.
#include "cli/CommandLine.h"

#include <algorithm>
#include <string_view>

namespace norvella {

namespace {

const OptionSpec kCommonOptions[] = {
    {"dir", 'C', OptionValue::kRequired, "DIR", true,
     "work on the cards in DIR (vant.m, vant.d and the default printer file vant.prn); "
     "without it, the dir setting (NORVELLA_DIR or the settings file), else the current folder"},
    {"set", 0, OptionValue::kRequired, "KEY=VALUE", false,
     "use VALUE for the setting KEY for this run, over NORVELLA_KEY and the settings file "
     "(--set capitals=off); it may be given more than once"},
    {"help", 'h', OptionValue::kNone, "", false, "show this help and end"},
    {"version", 'V', OptionValue::kNone, "", false, "show the version and end"},
};

// As given: RunCommandLine makes the whole reason visible before it is shown.
std::string Quoted(const std::string& word) {
  return "\"" + word + "\"";
}

const OptionSpec* FindLong(const CommandSpec& command, const std::string& name) {
  for (const OptionSpec& option : command.options) {
    if (name == option.longName) return &option;
  }
  for (const OptionSpec& option : kCommonOptions) {
    if (name == option.longName) return &option;
  }
  return nullptr;
}

const OptionSpec* FindShort(const CommandSpec& command, char name) {
  for (const OptionSpec& option : command.options) {
    if (option.shortName != 0 && option.shortName == name) return &option;
  }
  for (const OptionSpec& option : kCommonOptions) {
    if (option.shortName == name) return &option;
  }
  return nullptr;
}

bool IsCommon(const OptionSpec* option) {
  return option >= std::begin(kCommonOptions) && option < std::end(kCommonOptions);
}

// How an option was written, for messages: "--dir" or "-C".
std::string Spelling(const OptionSpec& option, bool asShort) {
  return asShort ? std::string("-") + option.shortName : std::string("--") + option.longName;
}

std::string OptionSynopsis(const OptionSpec& option) {
  std::string text;
  if (option.shortName != 0) {
    text += std::string("-") + option.shortName;
    if (option.value == OptionValue::kRequired) text += std::string(" ") + option.valueName;
    text += ", ";
  }
  text += std::string("--") + option.longName;
  if (option.value == OptionValue::kRequired) text += std::string("=") + option.valueName;
  if (option.value == OptionValue::kOptional) text += std::string("[=") + option.valueName + "]";
  return text;
}

// Appends `text` wrapped to 79 columns, every line indented by `indent` spaces; the first
// line continues `out` when `hang` is set.
void Wrap(std::string& out, const std::string& text, size_t indent, bool hang = false) {
  size_t column = hang ? out.size() - (out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1) : 0;
  bool lineHasWord = false;
  if (!hang) {
    out += std::string(indent, ' ');
    column = indent;
  }
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (lineHasWord && column + 1 + word.size() > 79) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      lineHasWord = false;
    }
    if (lineHasWord) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineHasWord = true;
  }
  out += '\n';
}

void AddOptionHelp(std::string& out, const OptionSpec& option, size_t indent) {
  std::string head = std::string(indent, ' ') + OptionSynopsis(option);
  if (head.size() < 26)
    head.resize(26, ' ');
  else
    head += "\n" + std::string(26, ' ');
  out += head;
  Wrap(out, option.help, 26, true);
}

// The program's own entry of the table (the one without a name), or one that takes
// neither options nor operands when the table has none.
const CommandSpec& RootOf(std::span<const CommandSpec> commands) {
  static const CommandSpec kNoProgram{.name = ""};
  const CommandSpec* root = &kNoProgram;
  for (const CommandSpec& command : commands) {
    if (command.name[0] == '\0') root = &command;
  }
  return *root;
}

enum class WordKind { kEndOfOptions, kLongOption, kShortOptions, kOperand };

WordKind KindOf(const std::string& word, bool optionsEnded) {
  if (optionsEnded) return WordKind::kOperand;
  if (word == "--") return WordKind::kEndOfOptions;
  if (word.size() > 2 && word.starts_with("--")) return WordKind::kLongOption;
  if (word.size() > 1 && word[0] == '-') return WordKind::kShortOptions;
  return WordKind::kOperand;
}

std::string NeedsAValue(const OptionSpec& option, bool asShort) {
  return "option " + Quoted(Spelling(option, asShort)) + " needs a value";
}

// One walk over the words. Each step returns false where the parse ends: a refusal, or
// --help or --version.
class LineParser {
 public:
  LineParser(std::span<const CommandSpec> commands, const std::vector<std::string>& arguments)
      : commands_(commands), arguments_(arguments), root_(&RootOf(commands)), current_(root_) {}

  CommandLine Parse() {
    for (at_ = 0; at_ < arguments_.size(); ++at_) {
      const std::string& word = arguments_[at_];
      bool goOn = true;
      switch (KindOf(word, optionsEnded_)) {
        case WordKind::kEndOfOptions:
          optionsEnded_ = true;
          break;
        case WordKind::kLongOption:
          goOn = TakeLongOption(word);
          break;
        case WordKind::kShortOptions:
          goOn = TakeShortOptions(word);
          break;
        case WordKind::kOperand:
          goOn = TakeOperand(word);
          break;
      }
      if (!goOn) return line_;
    }
    if (OperandCountFits()) line_.command.command = current_;
    return line_;
  }

 private:
  bool Refuse(std::string error) {
    line_.action = CommandAction::kUsageError;
    line_.error = std::move(error);
    return false;
  }

  // Records an option given to the command, or answers one that every command takes.
  bool Take(const OptionSpec& option, std::string value) {
    if (IsCommon(&option)) {
      if (std::string_view(option.longName) == "set") line_.settings.push_back(std::move(value));
      if (option.shortName == 'h') line_.action = CommandAction::kHelp;
      if (option.shortName == 'V') line_.action = CommandAction::kVersion;
      if (option.shortName == 'C') line_.cardFolder = std::move(value);
      return line_.action == CommandAction::kRun;
    }
    line_.command.options.emplace_back(option.longName, std::move(value));
    return true;
  }

  // The next word as the value of an option that needs one and has none in its own word.
  bool TakeNextWord(const OptionSpec& option, bool asShort, std::string& value) {
    if (at_ + 1 == arguments_.size()) return Refuse(NeedsAValue(option, asShort));
    value = arguments_[++at_];
    return true;
  }

  // "--name", "--name=value", or "--name value" for an option that needs a value.
  bool TakeLongOption(const std::string& word) {
    const size_t equals = word.find('=');
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionSpec* option = FindLong(*current_, name);
    if (option == nullptr) return Refuse("unknown argument " + Quoted(word));
    std::string value;
    if (equals != std::string::npos) {
      if (option->value == OptionValue::kNone) {
        return Refuse("option " + Quoted(Spelling(*option, false)) + " takes no value");
      }
      value = word.substr(equals + 1);
    } else if (option->value == OptionValue::kRequired && !TakeNextWord(*option, false, value)) {
      return false;
    }
    if (option->value == OptionValue::kRequired && value.empty()) return Refuse(NeedsAValue(*option, false));
    return Take(*option, std::move(value));
  }

  // "-ab" as -a -b; an option with a value takes the rest of the word ("-Cdir"), or the
  // next word when that rest is empty and it needs one.
  bool TakeShortOptions(const std::string& word) {
    for (size_t at = 1; at < word.size(); ++at) {
      const OptionSpec* option = FindShort(*current_, word[at]);
      if (option == nullptr) return Refuse("unknown argument " + Quoted(word));
      std::string value;
      if (option->value != OptionValue::kNone) {
        value = word.substr(at + 1);
        const bool needsNext = value.empty() && option->value == OptionValue::kRequired;
        if (needsNext && !TakeNextWord(*option, true, value)) return false;
        if (value.empty() && option->value == OptionValue::kRequired) {
          return Refuse(NeedsAValue(*option, true));
        }
        at = word.size();
      }
      if (!Take(*option, std::move(value))) return false;
    }
    return true;
  }

  // The first operand names the subcommand, unless the program itself takes operands and
  // no subcommand has that name; after the options have ended it is always an operand.
  bool TakeOperand(const std::string& word) {
    if (commandNamed_ || !line_.command.operands.empty()) {
      line_.command.operands.push_back(word);
      return true;
    }
    const CommandSpec* named = nullptr;
    for (const CommandSpec& command : commands_) {
      if (command.name[0] != '\0' && word == command.name) named = &command;
    }
    if (named != nullptr && !optionsEnded_) {
      // An option of a subcommand given before its name is one the program does not take.
      if (!line_.command.options.empty()) {
        return Refuse("unknown argument " + Quoted("--" + line_.command.options.front().first));
      }
      current_ = named;
      commandNamed_ = true;
    } else if (root_->maxOperands != 0) {
      line_.command.operands.push_back(word);
    } else {
      return Refuse("unknown argument " + Quoted(word));
    }
    return true;
  }

  bool OperandCountFits() {
    const int given = static_cast<int>(line_.command.operands.size());
    if (current_->maxOperands >= 0 && given > current_->maxOperands) {
      return Refuse("unknown argument " + Quoted(line_.command.operands[current_->maxOperands]));
    }
    if (given < current_->minOperands) {
      return Refuse(std::string(current_->name) + " needs an argument: norvella " + current_->synopsis);
    }
    return true;
  }

  std::span<const CommandSpec> commands_;
  const std::vector<std::string>& arguments_;
  const CommandSpec* root_;
  const CommandSpec* current_;  // whose options apply: the program's until a subcommand is named
  size_t at_ = 0;               // the word being read
  bool commandNamed_ = false;
  bool optionsEnded_ = false;
  CommandLine line_;
};

}  // namespace

bool ParsedCommand::Has(const std::string& longName) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const auto& given) { return given.first == longName; });
}

std::optional<std::string> ParsedCommand::Value(const std::string& longName) const {
  for (auto given = options.rbegin(); given != options.rend(); ++given) {
    if (given->first == longName) return given->second;
  }
  return std::nullopt;
}

CommandLine ParseCommandLine(std::span<const CommandSpec> commands,
                             const std::vector<std::string>& arguments) {
  return LineParser(commands, arguments).Parse();
}

std::string AnchoredPath(const std::string& path, const std::string& startFolder) {
  if (path.empty() || path[0] == '/' || startFolder.empty()) return path;
  return startFolder + (startFolder.back() == '/' ? "" : "/") + path;
}

void AnchorPaths(ParsedCommand& command, const std::string& startFolder) {
  if (command.command == nullptr) return;
  if (command.command->operandsArePaths) {
    for (std::string& operand : command.operands) {
      if (operand != "-") operand = AnchoredPath(operand, startFolder);
    }
  }
  for (auto& [name, value] : command.options) {
    const OptionSpec* option = FindLong(*command.command, name);
    if (option != nullptr && option->valueIsPath && value != "-") value = AnchoredPath(value, startFolder);
  }
}

std::string UsageText(std::span<const CommandSpec> commands, const std::string& about,
                      const std::string& closing) {
  std::string text;
  const char* lead = "Usage: ";
  for (const CommandSpec& command : commands) {
    text += lead;
    text += "norvella [-C DIR]";
    if (command.synopsis[0] != '\0') text += std::string(" ") + command.synopsis;
    text += '\n';
    lead = "       ";
  }
  text += std::string(lead) + "norvella --help | --version\n\n";
  text += about;
  text += "\nCommands:\n";
  for (const CommandSpec& command : commands) {
    text += "  norvella";
    if (command.synopsis[0] != '\0') text += std::string(" ") + command.synopsis;
    text += '\n';
    Wrap(text, command.help, 6);
    for (const OptionSpec& option : command.options) AddOptionHelp(text, option, 6);
  }
  text += "\nOptions for every command:\n";
  for (const OptionSpec& option : kCommonOptions) AddOptionHelp(text, option, 2);
  text += '\n';
  text += closing;
  return text;
}

}  // namespace norvella
