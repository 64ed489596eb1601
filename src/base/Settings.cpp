// The file's and the command line's values are kept for the run; the environment is
// asked at every lookup, so a variable set later (as tests do) is seen. A new setting is
// one more entry of kSettings: its key, default, allowed values or check, and help.
#include "base/Settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/Text.h"
#include "base/VisibleText.h"

namespace norvella {

namespace {

std::string WholeNumberFromOne(std::string_view value) {
  const bool digits = value.find_first_not_of("0123456789") == std::string_view::npos;
  if (digits && value[0] != '0' && value.size() <= 9) return "";
  return std::string("\"").append(VisibleText(value)).append("\" is not a whole number from 1");
}

// A size of label text in points: 6 to 72, perhaps with a fraction ("10.5").
std::string LabelFontSize(std::string_view value) {
  char* end = nullptr;
  const std::string text(value);
  const double points = std::strtod(text.c_str(), &end);
  if (!text.empty() && end == text.c_str() + text.size() && points >= 6 && points <= 72) return "";
  return std::string("\"").append(VisibleText(value)).append("\" is not a size in points from 6 to 72");
}

const SettingSpec kSettings[] = {
    {.key = "dir",
     .isPath = true,
     .help = "the card folder, which holds vant.m and vant.d (-C DIR on the command line); unset, the "
             "current folder"},
    {.key = "printer",
     .isPath = true,
     .help = "where print runs go: a file or device appended to, \"|command\", a name ending in .pdf, "
             "or cups:QUEUE; unset, vant.prn in the card folder"},
    {.key = "labels",
     .help = "a sheet label template (\"Avery 5160\", see norvella labels) that label runs to a PDF or a "
             "print queue come out on; unset, one label per page"},
    {.key = "label-start",
     .defaultValue = "1",
     .help = "the label of the first sheet a label run begins on, for a sheet already partly used",
     .check = WholeNumberFromOne},
    {.key = "label-font",
     .defaultValue = "DejaVu Sans",
     .help = "the font of label text in a PDF or print queue run, as fontconfig names it; \"DejaVu Sans "
             "Mono\" keeps the card's columns"},
    {.key = "label-font-size",
     .defaultValue = "11",
     .help = "the largest size of label text in points, 6 to 72; it falls to fit the label and the "
             "longest line, to 6 at least",
     .check = LabelFontSize},
    {.key = "label-align",
     .defaultValue = "left",
     .choices = "left centre center",
     .help = "label lines left-aligned at the label's margin, or centred across it"},
    {.key = "capitals",
     .defaultValue = "words",
     .choices = "words smart off",
     .help = "words: a letter typed at a word's start becomes a capital; smart: the same, but an "
             "e-mail or web address being typed gets its first letter back in lower case; off: letters "
             "stay as typed"},
    {.key = "search",
     .defaultValue = "exact",
     .choices = "exact ignore-case",
     .help = "exact: the search finds the text with the same capitals and accents; ignore-case: it "
             "finds it whatever its case and accents, as norvella find -i does"},
    {.key = "sort",
     .defaultValue = "bytes",
     .choices = "bytes locale",
     .help = "bytes: print runs sorted by a line put its characters in code order; locale: in the "
             "order of the user's language (LC_COLLATE, LC_ALL)"},
    {.key = "import-strict",
     .defaultValue = "off",
     .choices = "off text letters",
     .help = "what makes norvella import refuse a file (as --strict does): text: a card that would lose "
             "text; letters: that, or a letter replaced by its nearest (\"Ł\" by \"L\"); off: nothing, "
             "the losses are listed"},
    {.key = "vdir-version",
     .defaultValue = "3.0",
     .choices = "3.0 4.0",
     .help = "the vCard version of every file norvella sync and export --vdir write into a vCard "
             "folder; a card kept in another version (an import's 2.1) is converted as its file is "
             "written, every property kept"},
};

struct LoadedSettings {
  std::string fileName;
  SettingValues file;
  SettingValues commandLine;
};

LoadedSettings& Loaded() {
  static LoadedSettings loaded;
  return loaded;
}

const SettingSpec* FindSetting(std::string_view key) {
  for (const SettingSpec& entry : kSettings) {
    if (key == entry.key) return &entry;
  }
  return nullptr;
}

const SettingSpec& KnownSetting(std::string_view key) {
  const SettingSpec* entry = FindSetting(key);
  if (entry == nullptr) throw std::logic_error("no setting \"" + std::string(key) + "\"");
  return *entry;
}

std::string KeyList() {
  std::string list;
  for (const SettingSpec& entry : kSettings) list += std::string(list.empty() ? "" : ", ") + entry.key;
  return list;
}

const SettingValue* LastValue(const SettingValues& values, std::string_view key) {
  for (auto at = values.rbegin(); at != values.rend(); ++at) {
    if (at->key == key) return &*at;
  }
  return nullptr;
}

const char* EnvironmentValue(std::string_view key) {
  const char* value = std::getenv(EnvironmentName(key).c_str());
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string WithHome(const SettingSpec& entry, std::string value) {
  if (!entry.isPath || !value.starts_with("~/")) return value;
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? std::string(home) + value.substr(1) : value;
}

}  // namespace

std::span<const SettingSpec> SettingTable() {
  return kSettings;
}

std::string EnvironmentName(std::string_view key) {
  std::string name = "NORVELLA_" + AsciiUpper(key);
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

std::string SettingsFileName() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/norvella/config";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::string(home) + "/.config/norvella/config";
  return "";
}

std::string SettingProblem(std::string_view key, std::string_view value) {
  const SettingSpec& entry = KnownSetting(key);
  if (entry.choices[0] != '\0' && !value.empty()) {
    const std::string choices = entry.choices;
    for (size_t at = 0; at < choices.size();) {
      const size_t end = std::min(choices.find(' ', at), choices.size());
      if (value == std::string_view(choices).substr(at, end - at)) return "";
      at = end + 1;
    }
    std::string named;
    for (char c : choices) named += c == ' ' ? std::string(", ") : std::string(1, c);
    return std::string("\"").append(VisibleText(value)).append("\" is not one of ").append(named);
  }
  if (entry.check != nullptr && !value.empty()) return entry.check(value);
  return "";
}

std::optional<std::string> ParseSettingsText(std::string_view text, const std::string& fileName,
                                             SettingValues& values) {
  SettingValues read;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = TrimWhiteSpace(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
      return where + "\"" + VisibleText(line) + "\" is no setting (a line reads key = value)";
    const std::string key(TrimWhiteSpace(line.substr(0, equals)));
    const std::string value(TrimWhiteSpace(line.substr(equals + 1)));
    if (FindSetting(key) == nullptr)
      return where + "unknown setting \"" + VisibleText(key) + "\" (the settings are " + KeyList() + ")";
    if (const std::string problem = SettingProblem(key, value); !problem.empty())
      return where + key + ": " + problem;
    read.push_back({key, value, lineNumber});
  }
  values = std::move(read);
  return std::nullopt;
}

std::optional<std::string> LoadSettings(const std::vector<std::string>& commandLine) {
  LoadedSettings loaded;
  loaded.fileName = SettingsFileName();
  if (!loaded.fileName.empty()) {
    const FileDescriptor fd(OpenRetrying(loaded.fileName, O_RDONLY));
    if (fd.get() < 0 && errno != ENOENT && errno != ENOTDIR)
      return SystemMessage(VisibleText(loaded.fileName), errno);
    if (fd.get() >= 0) {
      std::string text;
      try {
        text = ReadAllFrom(fd.get(), VisibleText(loaded.fileName), 1 << 20);
      } catch (const Failure& failure) {
        return failure.what();
      }
      if (auto problem = ParseSettingsText(text, VisibleText(loaded.fileName), loaded.file)) return problem;
    }
  }
  for (const SettingSpec& entry : kSettings) {
    const char* value = EnvironmentValue(entry.key);
    if (value == nullptr) continue;
    if (const std::string problem = SettingProblem(entry.key, value); !problem.empty())
      return EnvironmentName(entry.key) + ": " + problem;
  }
  for (const std::string& given : commandLine) {
    const size_t equals = given.find('=');
    const std::string key = given.substr(0, equals);
    if (equals == std::string::npos || FindSetting(key) == nullptr)
      return "--set " + VisibleText(given) + ": unknown setting \"" + VisibleText(key) +
             "\" (the settings are " + KeyList() + ")";
    const std::string value = given.substr(equals + 1);
    if (const std::string problem = SettingProblem(key, value); !problem.empty())
      return "--set " + key + ": " + problem;
    loaded.commandLine.push_back({key, value});
  }
  Loaded() = std::move(loaded);
  return std::nullopt;
}

std::string Setting(std::string_view key) {
  const SettingSpec& entry = KnownSetting(key);
  const LoadedSettings& loaded = Loaded();
  if (const SettingValue* given = LastValue(loaded.commandLine, key)) return WithHome(entry, given->value);
  if (const char* value = EnvironmentValue(key)) return WithHome(entry, value);
  if (const SettingValue* given = LastValue(loaded.file, key); given != nullptr && !given->value.empty())
    return WithHome(entry, given->value);
  return entry.defaultValue;
}

std::string SettingOrigin(std::string_view key) {
  KnownSetting(key);
  const LoadedSettings& loaded = Loaded();
  if (const SettingValue* given = LastValue(loaded.commandLine, key))
    return "--set " + std::string(key) + "=\"" + given->value + "\"";
  if (const char* value = EnvironmentValue(key)) return EnvironmentName(key) + "=\"" + value + "\"";
  if (const SettingValue* given = LastValue(loaded.file, key); given != nullptr && !given->value.empty())
    return std::string(key) + " = \"" + given->value + "\" (" + loaded.fileName + " line " +
           std::to_string(given->line) + ")";
  return "";
}

void ForgetSettings() {
  Loaded() = LoadedSettings{};
}

}  // namespace norvella
