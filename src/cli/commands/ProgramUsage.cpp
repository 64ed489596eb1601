// The settings part of the closing lines is made from the settings table, so a new
// setting shows in --help with its environment variable and default as soon as it is
// in the table.
#include "cli/commands/ProgramUsage.h"

#include <string>

#include "base/Settings.h"

namespace norvella {

namespace {

// This text and the three below are printed as they stand, without going through Wrapped, so their
// line breaks are kept by hand.
const char kAbout[] =
    "NORVELLA is a card index for the terminal. Each card has a FRONT and a BACK of\n"
    "eight 48-character lines. It works on the files vant.m (the cards) and vant.d\n"
    "(the numbers of deleted cards) in the card folder: the current folder, or the\n"
    "one given with -C DIR or the dir setting. File names given on the command line\n"
    "are taken from the folder you are in.\n";

const char kExitStatus[] =
    "Exit status: 0 done, 1 failed (with a message), 2 bad usage or a bad setting,\n"
    "where a command above does not say otherwise.\n";

const char kPrinterNotes[] =
    "The printer setting: a file or device (for example /dev/usb/lp0) is appended\n"
    "to; a relative name is taken from the folder you are in. \"|command\" gives each\n"
    "run to the command on its standard input (\"|lp -o raw\"). A name ending in .pdf\n"
    "gets each run rendered as a PDF for any printer (NORVELLA_PRINTER=cards.pdf\n"
    "norvella). cups:QUEUE sends each run so rendered to that print queue as a PDF\n"
    "job, cups: to the default printer.\n";

const char kEnvironment[] =
    "Environment, besides the settings' own variables:\n"
    "  NO_COLOR          set and not empty: the screen in the terminal's own colours,\n"
    "                    reverse video for the bars and the card, bold for hot letters.\n"
    "  XDG_CONFIG_HOME   the folder of the settings file (else ~/.config).\n";

// `text` wrapped to 79 columns, each line indented by `indent`.
std::string Wrapped(const std::string& text, size_t indent) {
  // Words are laid one at a time, and `column` is the length of the current line so far. It is 0
  // only before the first word, which therefore gets the indent without a line break.
  std::string out;
  size_t column = 0;
  for (size_t at = 0; at < text.size();) {
    // Without a further space find() gives npos, and the minimum turns that into the end of the
    // text; `at` then passes the end and the loop stops.
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    // Two spaces in a row give an empty word; skipping it folds them into one.
    if (word.empty()) continue;
    if (column == 0) {
      out.append(indent, ' ');
      column = indent;
    } else if (column + 1 + word.size() > 79) {
      // At column 70 a word of 8 letters still fits (70 + 1 + 8 = 79) and one of 9 moves down. A
      // word longer than a line is not cut but runs past the edge.
      out.append(1, '\n').append(indent, ' ');
      column = indent;
    } else {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out + "\n";
}

std::string SettingsText() {
  std::string text =
      "Settings: each is read from the settings file, " + SettingsFileName() +
      ", as a line \"key = value\" (lines beginning with # are comments, and so is a # after a value; "
      "a value holding # goes in double quotes; words in any case); the variable NORVELLA_KEY "
      "(NORVELLA_LABEL_START for label-start) set and not empty is taken over the file, and --set "
      "KEY=VALUE over both. A bad line or value stops the program with a message naming it.";
  std::string out = Wrapped(text, 0);
  for (const SettingSpec& entry : SettingTable()) {
    std::string choices = entry.choices;
    for (char& c : choices) {
      if (c == ' ') c = '|';
    }
    out += "  " + std::string(entry.key) + (choices.empty() ? "" : " = " + choices) + "   (" +
           EnvironmentName(entry.key) +
           (entry.defaultValue[0] != '\0' ? ", default " + std::string(entry.defaultValue) : "") + ")\n";
    out += Wrapped(entry.help, 6);
  }
  return out;
}

}  // namespace

// Each piece ends with its own newline, so the single ones added between them make blank lines.
UsageTexts ProgramUsage() {
  return {kAbout,
          std::string(kExitStatus) + "\n" + SettingsText() + "\n" + kPrinterNotes + "\n" + kEnvironment};
}

}  // namespace norvella
