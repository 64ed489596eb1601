// The key reader: waits for a key, capitalises the first letter of each word as it is
// typed (as the case mode says), and hands the key back as one key code: the character
// code of a character key, control keys included, or scan code * 256 for a key without
// a character, so every code above 255 is such a key. lastKey is the key it returned last.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/Console.h"
#include "console/Keys.h"

namespace norvella {

// How letters typed at a word's start are taken: as typed, as capitals, or as capitals
// except in a word that turns out to be an e-mail or web address (the line editor
// takes that capital back).
enum class CaseMode { Off, Words, Smart };

// The case mode the capitals setting names ("words", "smart", "off").
CaseMode CaseModeNamed(std::string_view name);

// The keys the line editor acts on by name. Any other code from 32 to 255 is a typed
// code page 437 character.
enum class KeyCode : uint16_t {
  None = 0,  // a character the cards cannot hold, not even as a near letter
  Backspace = 8,
  Tab = 9,
  Enter = 13,
  CtrlQ = 17,
  CtrlY = 25,
  Escape = 27,
  Home = kScanHome * 256,
  Up = kScanUp * 256,
  Left = kScanLeft * 256,
  Right = kScanRight * 256,
  End = kScanEnd * 256,
  Down = kScanDown * 256,
  Ins = kScanIns * 256,
  Del = kScanDel * 256,
  CtrlLeft = kScanCtrlLeft * 256,
  CtrlRight = kScanCtrlRight * 256,
  TakeBack = kScanTakeBack * 256,  // the key decoder takes back the last letter it gave
};

// A character key's code page 437 code (32-255), typed into the field.
constexpr bool IsTypedCharacter(KeyCode code) {
  return static_cast<uint16_t>(code) >= 32 && static_cast<uint16_t>(code) <= 255;
}

struct KeyReaderState {
  KeyString lastKey;         // empty: no previous key
  bool capitalised = false;  // the key returned last was made a capital here
};

// The key code of a key string: first byte + 256 * second byte.
KeyCode KeyCodeOf(const KeyString& key);

KeyCode ReadKey(Console& console, KeyReaderState& state, CaseMode caseMode, int fieldPos);

}  // namespace norvella
