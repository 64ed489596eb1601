// The file's and the command line's values are kept for the run; the environment is
// asked at every lookup, so a variable set later (as tests do) is seen. A new setting is
// one more entry of kSettings: its key, default, allowed values or check, and help. A
// value that is one of a setting's words is taken in any case and handed on in the
// table's spelling, so that no reader of a setting compares cases.
#include "base/Settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/RegularFiles.h"
#include "base/Text.h"
#include "base/VisibleText.h"

namespace norvella {

namespace {

std::string WholeNumberFromOne(std::string_view value) {
  if (SettingWholeNumber(value)) return "";
  return std::string("\"").append(VisibleText(value)).append("\" is not a whole number from 1");
}

std::string LabelFontSize(std::string_view value) {
  if (SettingPoints(value)) return "";
  return std::string("\"").append(VisibleText(value)).append("\" is not a size in points from 6 to 72");
}

// The table's spelling of `value` among the words of `choices`, whatever its case.
std::optional<std::string_view> ChoiceNamed(std::string_view choices, std::string_view value) {
  const std::string lower = AsciiLower(value);
  for (size_t at = 0; at < choices.size();) {
    const size_t end = std::min(choices.find(' ', at), choices.size());
    if (lower == choices.substr(at, end - at)) return choices.substr(at, end - at);
    at = end + 1;
  }
  return std::nullopt;
}

// The value of a line after its "=": a bare value runs to a "#", which begins a comment;
// a value in double quotes runs to the closing quote, "#" and all, and only a comment
// may follow it. Spaces around the value are not part of it. A problem comes back in
// `problem`.
std::string LineValue(std::string_view rest, std::string& problem) {
  rest = TrimWhiteSpace(rest);
  if (rest.starts_with('"')) {
    const size_t close = rest.find('"', 1);
    // The messages are appended: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal + a
    // temporary.
    if (close == std::string_view::npos) {
      problem =
          std::string("the quote before \"").append(VisibleText(rest.substr(1))).append("\" is never closed");
      return "";
    }
    const std::string_view after = TrimWhiteSpace(rest.substr(close + 1));
    if (!after.empty() && after[0] != '#') {
      problem = std::string("\"")
                    .append(VisibleText(after))
                    .append("\" after the closing quote (a comment begins with #)");
      return "";
    }
    return std::string(rest.substr(1, close - 1));
  }
  return std::string(TrimWhiteSpace(rest.substr(0, std::min(rest.find('#'), rest.size()))));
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

// What one successful LoadSettings took in. Both lists keep duplicates in the order given, and
// LastValue decides between them; environment values are not stored here.
struct LoadedSettings {
  std::string fileName;
  SettingValues file;
  SettingValues commandLine;
};

// Built empty at the first call, so a lookup before LoadSettings finds just the environment and
// the defaults.
LoadedSettings& Loaded() {
  static LoadedSettings loaded;
  return loaded;
}

// The comparison is exact, capitals included. The pointer leads into the constant table and so
// stays good for the whole run.
const SettingSpec* FindSetting(std::string_view key) {
  for (const SettingSpec& entry : kSettings) {
    if (key == entry.key) return &entry;
  }
  return nullptr;
}

// For keys written in the program, where an unknown one is a programming error. Keys typed by the
// user go through FindSetting first, so that they end in a message and not in this exception.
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

// Searches from the back, so the last of several entries counts: after "dir = a" and "dir = b" the
// value is b. The pointer is good only while the list is unchanged.
const SettingValue* LastValue(const SettingValues& values, std::string_view key) {
  for (auto at = values.rbegin(); at != values.rend(); ++at) {
    if (at->key == key) return &*at;
  }
  return nullptr;
}

// A variable set to nothing counts as unset, so the lookup falls through to the settings file. The
// text belongs to the environment and is not copied here.
const char* EnvironmentValue(std::string_view key) {
  const char* value = std::getenv(EnvironmentName(key).c_str());
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// With HOME=/home/u, "~/cards" loses its first character and becomes "/home/u/cards". A lone "~"
// or "~name/cards" stays as it is, as does every value when HOME is unset or empty.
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
  // A relative XDG_CONFIG_HOME is passed over in favour of HOME, so the file's place does not
  // depend on the current folder.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/norvella/config";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::string(home) + "/.config/norvella/config";
  return "";
}

std::optional<int64_t> SettingWholeNumber(std::string_view value) {
  const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits || value[0] == '0' || value.size() > 9) return std::nullopt;
  int64_t number = 0;
  for (char c : value) number = number * 10 + (c - '0');
  return number;
}

std::optional<double> SettingPoints(std::string_view value) {
  // Digits, perhaps one "." with digits after it; never a sign, an exponent, hex or "inf",
  // which the C library would read.
  const size_t point = value.find('.');
  const std::string_view whole = value.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : value.substr(point + 1);
  auto allDigits = [](std::string_view part) {
    return !part.empty() && part.size() <= 9 &&
           part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!allDigits(whole) || (point != std::string_view::npos && !allDigits(fraction))) return std::nullopt;
  double points = 0;
  for (char c : whole) points = points * 10 + (c - '0');
  double scale = 1;
  for (char c : fraction) points += (c - '0') * (scale /= 10);
  if (points < kSmallestPoints || points > kLargestPoints) return std::nullopt;
  return points;
}

std::string SettingProblem(std::string_view key, std::string_view value) {
  const SettingSpec& entry = KnownSetting(key);
  if (entry.choices[0] != '\0' && !value.empty()) {
    const std::string choices = entry.choices;
    if (ChoiceNamed(choices, value)) return "";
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
    if (FindSetting(key) == nullptr)
      return where + "unknown setting \"" + VisibleText(key) + "\" (the settings are " + KeyList() + ")";
    std::string problem;
    const std::string value = LineValue(line.substr(equals + 1), problem);
    if (!problem.empty()) return where + key + ": " + problem;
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
    // Opened as the card files are: a FIFO, a device or a folder put in its place is
    // refused by name at once, never waited on.
    std::string text;
    try {
      const FileDescriptor fd = OpenRegularFile(loaded.fileName, O_RDONLY);
      if (fd.get() < 0 && errno != ENOENT && errno != ENOTDIR)
        return SystemMessage(VisibleText(loaded.fileName), errno);
      if (fd.get() >= 0) text = ReadAllFrom(fd.get(), VisibleText(loaded.fileName), 1 << 20);
    } catch (const Failure& failure) {
      return failure.what();
    }
    if (auto problem = ParseSettingsText(text, VisibleText(loaded.fileName), loaded.file)) return problem;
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

namespace {

std::string GivenValue(const SettingSpec& entry) {
  const LoadedSettings& loaded = Loaded();
  if (const SettingValue* given = LastValue(loaded.commandLine, entry.key)) return given->value;
  if (const char* value = EnvironmentValue(entry.key)) return value;
  if (const SettingValue* given = LastValue(loaded.file, entry.key);
      given != nullptr && !given->value.empty())
    return given->value;
  return entry.defaultValue;
}

}  // namespace

std::string Setting(std::string_view key) {
  const SettingSpec& entry = KnownSetting(key);
  const std::string value = GivenValue(entry);
  if (entry.choices[0] != '\0') {
    if (const std::optional<std::string_view> word = ChoiceNamed(entry.choices, value))
      return std::string(*word);
  }
  return WithHome(entry, value);
}

std::string SettingOrigin(std::string_view key) {
  // Called only for its exception, so that an unknown key fails here as it does in Setting. The
  // steps below must keep the order and the empty-value rules of Setting, or a message would name
  // the wrong source.
  KnownSetting(key);
  const LoadedSettings& loaded = Loaded();
  if (const SettingValue* given = LastValue(loaded.commandLine, key))
    return "--set " + std::string(key) + "=\"" + given->value + "\"";
  if (const char* value = EnvironmentValue(key)) return EnvironmentName(key) + "=\"" + value + "\"";
  // The value is shown as it was written, before WithHome replaces a leading "~/".
  if (const SettingValue* given = LastValue(loaded.file, key); given != nullptr && !given->value.empty())
    return std::string(key) + " = \"" + given->value + "\" (" + loaded.fileName + " line " +
           std::to_string(given->line) + ")";
  return "";
}

// Environment variables still count afterwards, since each lookup asks for them anew.
void ForgetSettings() {
  Loaded() = LoadedSettings{};
}

}  // namespace norvella
