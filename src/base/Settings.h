// The user's settings: one table of keys, each with its environment variable (NORVELLA_
// and the key in upper case, dashes as underscores) and its default. A value comes from
// the command line, else from a set, non-empty environment variable, else from the
// settings file, else the default. The file and the command line are taken whole or not
// at all: a bad line leaves the settings as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvella {

struct SettingSpec {
  const char* key = "";           // "label-start"
  const char* defaultValue = "";  // "" means unset: the program's own behaviour
  const char* choices = "";       // "words smart off": the only values; "" for any text
  bool isPath = false;            // a leading "~/" names the home folder
  const char* help = "";          // for --help and the manual page
  // Any other rule a value must keep: what is wrong with a value that is not empty
  // ("\"0\" is not a whole number from 1"), "" when it is good.
  std::string (*check)(std::string_view value) = nullptr;
};

// Every setting, in the order --help lists them.
std::span<const SettingSpec> SettingTable();

// "NORVELLA_LABEL_START" for "label-start".
std::string EnvironmentName(std::string_view key);

// $XDG_CONFIG_HOME/norvella/config when XDG_CONFIG_HOME is an absolute name, else
// $HOME/.config/norvella/config; "" when neither tells.
std::string SettingsFileName();

// A value as the file or the command line gave it; `line` is its line in the file.
struct SettingValue {
  std::string key;
  std::string value;
  int line = 0;
};
using SettingValues = std::vector<SettingValue>;

// The key-value pairs of a settings file's text: "key = value" lines, blank lines and
// lines whose first non-blank character is "#". A "#" after a value begins a comment,
// unless the value is written in double quotes ("a#b"), which are not part of it. A
// problem comes back as the message "FILE:LINE: ..." naming the key, and `values` is
// then left as it was.
std::optional<std::string> ParseSettingsText(std::string_view text, const std::string& fileName,
                                             SettingValues& values);

// The problem with `value` for `key` ("" when there is none); `key` must be in the table.
// A setting of words takes them in any case ("Off" for "off").
std::string SettingProblem(std::string_view key, std::string_view value);

// The sizes of label text a setting may name, in points.
constexpr double kSmallestPoints = 6;
constexpr double kLargestPoints = 72;

// Numbers as the file's check and the run both read them, so that a value the check lets
// pass is one the run can use: a whole number from 1 (at most nine digits, no leading
// zero), and a size in points from 6 to 72 with perhaps a decimal fraction ("10.5").
// Nothing for anything else: a sign, an exponent, hex ("0x10"), blanks.
std::optional<int64_t> SettingWholeNumber(std::string_view value);
std::optional<double> SettingPoints(std::string_view value);

// Reads the settings file (a missing file is no file), checks the environment's values
// and takes `commandLine` ("KEY=VALUE" texts, the last of a key counting). Returns the
// message of the first problem, with nothing changed, or nothing when all are good.
std::optional<std::string> LoadSettings(const std::vector<std::string>& commandLine);

// The value of `key` now, a word of the table's in its spelling; throws
// std::logic_error for a key the table lacks.
std::string Setting(std::string_view key);

// Where the value of `key` came from, for messages: NORVELLA_LABELS="x", --set labels=x,
// or labels = x (FILE line N); empty when it is the default.
std::string SettingOrigin(std::string_view key);

// Forgets the file's and the command line's values (for tests).
void ForgetSettings();

}  // namespace norvella
