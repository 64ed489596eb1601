// The key reader: the line editor's only source of keys. lastKey is the key string it
// returned last (after capitalisation); a letter is capitalised when it is typed on the
// field's first position or right after the space bar.
#include "editing/KeyReader.h"

#include "base/Cp437.h"

namespace norvella {

CaseMode CaseModeNamed(std::string_view name) {
  if (name == "off") return CaseMode::Off;
  if (name == "smart") return CaseMode::Smart;
  return CaseMode::Words;
}

KeyCode KeyCodeOf(const KeyString& key) {
  if (key.empty()) return KeyCode::None;
  const unsigned first = static_cast<unsigned char>(key[0]);
  const unsigned second = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0;
  return static_cast<KeyCode>(first + 256 * second);
}

KeyCode ReadKey(Console& console, KeyReaderState& state, CaseMode caseMode, int fieldPos) {
  // The console serves the tick and an armed F1 between polls and sleeps while no key
  // is waiting; an F1 press never comes back from here.
  KeyString key;
  while (key.empty()) key = console.ReadKey();

  if (fieldPos == 0) state.lastKey.clear();
  const bool wordStart = state.lastKey.empty() || state.lastKey == " ";
  // The accented small letters whose capitals the code page holds count as letters too,
  // so that "ñuñez" comes out as "Ñuñez" and sorts with the other N's.
  const auto code = key.size() == 1 ? static_cast<uint8_t>(key[0]) : uint8_t{0};
  state.capitalised = caseMode != CaseMode::Off && wordStart && key.size() == 1 && Cp437Capital(code) != code;
  if (state.capitalised) key[0] = static_cast<char>(Cp437Capital(code));
  state.lastKey = key;
  return KeyCodeOf(key);
}

}  // namespace norvella
