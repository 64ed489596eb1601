// The key reader: waits for a key, capitalises the first letter of each word as it is
// typed, and hands the key back as one signed 16-bit key code (character code, or scan
// code * 256 for a key without a character). lastKey is the key it returned last.
#pragma once

#include <cstdint>

#include "console/Console.h"

namespace norvella {

struct KeyReaderState {
  KeyString lastKey;  // empty: no previous key
};

// The key code of a key string: first byte + 256 * second byte, as a signed 16-bit number.
int16_t KeyCodeOf(const KeyString& key);

int16_t ReadKey(Console& console, KeyReaderState& state, int caseMode, int fieldPos);

}  // namespace norvella
