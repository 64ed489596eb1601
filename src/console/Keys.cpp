#include "console/Keys.h"

#include <map>
#include <stdexcept>

namespace norvella {

namespace {

KeyString NamedKey(const std::string& name) {
  static const std::map<std::string, KeyString> names = {
      {"Enter", "\r"},
      {"Esc", "\x1b"},
      {"BS", "\b"},
      {"Tab", "\t"},
      {"C-Q", "\x11"},
      {"C-S", "\x13"},
      {"C-Y", "\x19"},
      {"C-Z", "\x1a"},
      {"lt", "<"},
      {"S-Tab", ExtendedKey(kScanShiftTab)},
      {"Up", ExtendedKey(kScanUp)},
      {"Down", ExtendedKey(kScanDown)},
      {"Left", ExtendedKey(kScanLeft)},
      {"Right", ExtendedKey(kScanRight)},
      {"Home", ExtendedKey(kScanHome)},
      {"End", ExtendedKey(kScanEnd)},
      {"Ins", ExtendedKey(kScanIns)},
      {"Del", ExtendedKey(kScanDel)},
      {"PgUp", ExtendedKey(kScanPgUp)},
      {"PgDn", ExtendedKey(kScanPgDn)},
      {"C-Left", ExtendedKey(kScanCtrlLeft)},
      {"C-Right", ExtendedKey(kScanCtrlRight)},
      {"C-Home", ExtendedKey(kScanCtrlHome)},
      {"C-End", ExtendedKey(kScanCtrlEnd)},
      {"TakeBack", ExtendedKey(kScanTakeBack)},
  };
  auto found = names.find(name);
  if (found != names.end()) return found->second;
  static const std::map<std::string, Modifier> prefixes = {
      {"", Modifier::kNone}, {"S-", Modifier::kShift}, {"C-", Modifier::kCtrl}, {"A-", Modifier::kAlt}};
  for (const auto& [prefix, modifier] : prefixes) {
    const size_t at = prefix.size();
    if (name.size() >= at + 2 && name.compare(0, at, prefix) == 0 && name[at] == 'F') {
      const int n = std::stoi(name.substr(at + 1));
      if (n >= 1 && n <= 12) return ExtendedKey(FunctionKeyScan(n, modifier));
    }
  }
  if (name.size() == 3 && name[0] == 'x') {
    return KeyString(1, static_cast<char>(std::stoi(name.substr(1), nullptr, 16)));
  }
  throw std::invalid_argument("unknown key name <" + name + ">");
}

}  // namespace

// Needs n from 1 to 12, which NamedKey checks before calling.
unsigned char FunctionKeyScan(int n, Modifier modifier) {
  // The codes of F11 and F12 do not follow on from F10, so they have bases of their own: Ctrl with
  // F12 is 137 + 12 - 11 = 138, while Ctrl with F3 is 94 + 3 - 1 = 96.
  if (n >= 11) {
    const int first = modifier == Modifier::kAlt     ? kScanAltF11
                      : modifier == Modifier::kCtrl  ? kScanCtrlF11
                      : modifier == Modifier::kShift ? kScanShiftF11
                                                     : kScanF11;
    return static_cast<unsigned char>(first + n - 11);
  }
  const int first = modifier == Modifier::kAlt     ? kScanAltF1
                    : modifier == Modifier::kCtrl  ? kScanCtrlF1
                    : modifier == Modifier::kShift ? kScanShiftF1
                                                   : kScanF1;
  return static_cast<unsigned char>(first + n - 1);
}

std::vector<KeyString> ParseKeys(std::string_view notation) {
  std::vector<KeyString> keys;
  for (size_t at = 0; at < notation.size();) {
    if (notation[at] == '<') {
      const size_t end = notation.find('>', at);
      if (end == std::string_view::npos) throw std::invalid_argument("unclosed key name");
      keys.push_back(NamedKey(std::string(notation.substr(at + 1, end - at - 1))));
      at = end + 1;
    } else {
      keys.emplace_back(1, notation[at]);
      ++at;
    }
  }
  return keys;
}

}  // namespace norvella
