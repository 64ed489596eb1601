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
  CommandLine line;
  static const CommandSpec kNoProgram{.name = ""};
  const CommandSpec* root = &kNoProgram;
  for (const CommandSpec& command : commands) {
    if (command.name[0] == '\0') root = &command;
  }
  const CommandSpec* current = root;
  bool commandNamed = false;
  bool optionsEnded = false;
  auto refuse = [&line](std::string error) {
    line.action = CommandAction::kUsageError;
    line.error = std::move(error);
    return line;
  };
  // Records an option; false when it ends the parse (help, version).
  auto take = [&](const OptionSpec& option, std::string value) {
    if (IsCommon(&option)) {
      if (std::string_view(option.longName) == "set") line.settings.push_back(std::move(value));
      if (option.shortName == 'h') line.action = CommandAction::kHelp;
      if (option.shortName == 'V') line.action = CommandAction::kVersion;
      if (option.shortName == 'C') line.cardFolder = std::move(value);
      return line.action == CommandAction::kRun;
    }
    line.command.options.emplace_back(option.longName, std::move(value));
    return true;
  };

  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && word.size() > 2 && word.starts_with("--")) {
      const size_t equals = word.find('=');
      const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const OptionSpec* option = FindLong(*current, name);
      if (option == nullptr) return refuse("unknown argument " + Quoted(word));
      std::string value;
      if (equals != std::string::npos) {
        if (option->value == OptionValue::kNone) {
          return refuse("option " + Quoted(Spelling(*option, false)) + " takes no value");
        }
        value = word.substr(equals + 1);
      } else if (option->value == OptionValue::kRequired) {
        if (i + 1 == arguments.size())
          return refuse("option " + Quoted(Spelling(*option, false)) + " needs a value");
        value = arguments[++i];
      }
      if (option->value == OptionValue::kRequired && value.empty()) {
        return refuse("option " + Quoted(Spelling(*option, false)) + " needs a value");
      }
      if (!take(*option, std::move(value))) return line;
    } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
      for (size_t at = 1; at < word.size(); ++at) {
        const OptionSpec* option = FindShort(*current, word[at]);
        if (option == nullptr) return refuse("unknown argument " + Quoted(word));
        std::string value;
        if (option->value != OptionValue::kNone) {
          value = word.substr(at + 1);
          if (value.empty() && option->value == OptionValue::kRequired) {
            if (i + 1 == arguments.size())
              return refuse("option " + Quoted(Spelling(*option, true)) + " needs a value");
            value = arguments[++i];
          }
          if (value.empty() && option->value == OptionValue::kRequired) {
            return refuse("option " + Quoted(Spelling(*option, true)) + " needs a value");
          }
          at = word.size();
        }
        if (!take(*option, std::move(value))) return line;
      }
    } else if (!commandNamed && line.command.operands.empty()) {
      // The first operand names the subcommand, unless the program itself takes operands
      // and no subcommand has that name.
      const CommandSpec* named = nullptr;
      for (const CommandSpec& command : commands) {
        if (command.name[0] != '\0' && word == command.name) named = &command;
      }
      if (named != nullptr && !optionsEnded) {
        if (!line.command.options.empty()) {
          return refuse("unknown argument " + Quoted("--" + line.command.options.front().first));
        }
        current = named;
        commandNamed = true;
      } else if (root->maxOperands != 0) {
        line.command.operands.push_back(word);
      } else {
        return refuse("unknown argument " + Quoted(word));
      }
    } else {
      line.command.operands.push_back(word);
    }
  }

  const int given = static_cast<int>(line.command.operands.size());
  if (current->maxOperands >= 0 && given > current->maxOperands) {
    return refuse("unknown argument " + Quoted(line.command.operands[current->maxOperands]));
  }
  if (given < current->minOperands) {
    return refuse(std::string(current->name) + " needs an argument: norvella " + current->synopsis);
  }
  line.command.command = current;
  return line;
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
