// Key strings of the keys the program names, and a notation for them ("<F1>", "<C-Left>")
// that tests and scripts use to type keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/Face.h"

namespace norvella {

enum Scan : unsigned char {
  kScanShiftTab = 15,
  kScanF1 = 59,
  kScanF2 = 60,
  kScanF10 = 68,
  kScanShiftF1 = 84,  // Shift, Ctrl and Alt with F1-F10 run on from here
  kScanCtrlF1 = 94,
  kScanAltF1 = 104,
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanIns = 82,
  kScanDel = 83,
  kScanCtrlLeft = 115,
  kScanCtrlRight = 116,
  kScanCtrlEnd = 117,
  kScanCtrlHome = 119,
  kScanF11 = 133,  // F11 and F12, then the same with Shift, Ctrl and Alt, two by two
  kScanF12 = 134,
  kScanShiftF11 = 135,
  kScanCtrlF11 = 137,
  kScanAltF11 = 139,
  // No key of a keyboard: the key decoder's taking back of a letter it gave a moment
  // before, when a Greek or Cyrillic letter typed after it changed its spelling.
  kScanTakeBack = 254,
};

// The key string of a key without a character: 0, then the scan code.
inline KeyString ExtendedKey(unsigned char scan) {
  return KeyString{'\0', static_cast<char>(scan)};
}

// The modifier a function key was pressed with; of several, Alt counts first, then Ctrl.
enum class Modifier { kNone, kShift, kCtrl, kAlt };

// The scan code of function key n (1-12) with `modifier`: only F1 without one is 59, the
// key that saves a card.
unsigned char FunctionKeyScan(int n, Modifier modifier);

// Splits "ab<Enter><C-Left>" into key strings: plain characters are taken as code
// page 437 bytes; names in angle brackets are keys ("<" itself is "<lt>").
// Names: Enter Esc BS Tab S-Tab C-Q C-S C-Y C-Z Up Down Left Right Home End Ins Del PgUp
// PgDn C-Left C-Right C-Home C-End F1..F12, S-F1 C-F1 A-F1 (Shift, Ctrl, Alt with
// F1..F12), TakeBack (the key decoder's), and "xNN" for the byte with hex code NN.
std::vector<KeyString> ParseKeys(std::string_view notation);

}  // namespace norvella
