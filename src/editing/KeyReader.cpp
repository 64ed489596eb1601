// The key reader: the line editor's only source of keys. lastKey is the key string it
// returned last (after capitalisation); a letter is capitalised when it is typed on the
// field's first position or right after the space bar.
#include "editing/KeyReader.h"

namespace norvella {

int16_t KeyCodeOf(const KeyString& key) {
  if (key.empty()) return 0;
  const unsigned first = static_cast<unsigned char>(key[0]);
  const unsigned second = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0;
  // Scan codes of 0x80 and up come out negative, as the editor's tone rows expect.
  return static_cast<int16_t>(static_cast<uint16_t>(first + 256 * second));
}

int16_t ReadKey(Console& console, KeyReaderState& state, int caseMode, int fieldPos) {
  // The console serves the tick and an armed F1 between polls and sleeps while no key
  // is waiting; an F1 press never comes back from here.
  KeyString key;
  while (key.empty()) key = console.ReadKey();

  if (fieldPos == 0) state.lastKey.clear();
  const bool wordStart = state.lastKey.empty() || state.lastKey == " ";
  if (caseMode == 1 && wordStart && key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') {
    key[0] = static_cast<char>(key[0] - 32);
  }
  state.lastKey = key;
  return KeyCodeOf(key);
}

}  // namespace norvella
