/*
 * Holds a screen until a key settles it: AwaitChoice consumes keys until one matches, while
 * AwaitKeyFor only watches for one until its deadline.
 */
#include "screens/KeyChoice.h"

namespace norvella {

char AwaitChoice(Console& console, std::string_view choices, ChoiceCursor cursor) {
  for (;;) {
    if (cursor == ChoiceCursor::Hidden) console.PositionCursor({.visible = false});
    const KeyString key = console.ReadKey();
    if (key.size() != 1) continue;
    const char upper = (key[0] >= 'a' && key[0] <= 'z') ? static_cast<char>(key[0] - 'a' + 'A') : key[0];
    if (choices.find(upper) != std::string_view::npos) return upper;
  }
}

bool AwaitKeyFor(Console& console, int64_t ms) {
  // Fixed once, so a pass that ends early does not lengthen the wait.
  const int64_t deadline = console.NowMs() + ms;
  for (;;) {
    console.PositionCursor({.visible = false});
    if (console.AwaitKeyUntil(deadline)) return true;
    if (console.NowMs() >= deadline) return false;
  }
}

}  // namespace norvella
