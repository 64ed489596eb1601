// The one file that includes terminfo's header (its capability macros would clash with
// ordinary names elsewhere). The entry is loaded, read and freed again at once.
#include "console/terminal/TerminalDescription.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "console/Keys.h"

namespace norvella {

namespace {

// A string capability, or empty when the entry has none.
std::string StringCapability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

bool IsLinuxConsole(const char* term) {
  return std::strcmp(term, "linux") == 0 || std::strncmp(term, "linux-", 6) == 0;
}

}  // namespace

TerminalDescription DescribeTerminal() {
  TerminalDescription description;
  const char* term = std::getenv("TERM");
  if (term == nullptr) term = "";
  description.term = term;
  const char* noColour = std::getenv("NO_COLOR");
  description.capabilities.noColour = noColour != nullptr && *noColour != '\0';
  description.movesCursor = std::strcmp(term, "dumb") != 0;
  int error = 0;
  if (*term == '\0' || setupterm(term, STDOUT_FILENO, &error) != OK) {
    // Unknown here, which mostly means a newer emulator than the entries: those all take
    // 90-97 for bright colours, and many no longer show bold as bright.
    description.capabilities.colours = 16;
    if (IsLinuxConsole(term)) description.capabilities.cursorStyle = CursorStyle::kLinuxCons;
    if (IsLinuxConsole(term)) description.capabilities.cursorStyleReset = "\x1b[?0c";
    return description;
  }

  if (StringCapability("cup").empty()) description.movesCursor = false;
  const int colours = tigetnum("colors");
  description.capabilities.colours = colours > 0 ? colours : 8;
  const std::string styleSet = StringCapability("Ss");
  if (IsLinuxConsole(term)) {
    description.capabilities.cursorStyle = CursorStyle::kLinuxCons;
    description.capabilities.cursorStyleReset = "\x1b[?0c";
  } else if (!styleSet.empty()) {
    description.capabilities.cursorStyle = CursorStyle::kDecscusr;
    const std::string styleReset = StringCapability("Se");
    description.capabilities.cursorStyleReset = styleReset.empty() ? "\x1b[0 q" : styleReset;
  }

  struct Named {
    const char* capability;
    unsigned char scan;
  };
  static constexpr Named kKeys[] = {
      {"kcuu1", kScanUp},       {"kcud1", kScanDown},    {"kcub1", kScanLeft},     {"kcuf1", kScanRight},
      {"khome", kScanHome},     {"kend", kScanEnd},      {"kich1", kScanIns},      {"kdch1", kScanDel},
      {"kpp", kScanPgUp},       {"knp", kScanPgDn},      {"kLFT5", kScanCtrlLeft}, {"kRIT5", kScanCtrlRight},
      {"kHOM5", kScanCtrlHome}, {"kEND5", kScanCtrlEnd}, {"kcbt", kScanShiftTab},
  };
  for (const Named& key : kKeys) {
    std::string bytes = StringCapability(key.capability);
    if (!bytes.empty()) description.extraKeys.push_back({std::move(bytes), ExtendedKey(key.scan)});
  }
  for (int n = 1; n <= 12; ++n) {
    std::string bytes = StringCapability(("kf" + std::to_string(n)).c_str());
    if (!bytes.empty()) {
      description.extraKeys.push_back({std::move(bytes), ExtendedKey(FunctionKeyScan(n, Modifier::kNone))});
    }
  }
  del_curterm(cur_term);
  return description;
}

}  // namespace norvella
