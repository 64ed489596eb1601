// The wait for a one-key answer: a letter or digit out of a set, typed in either case.
// Every other key, extended keys included, is dropped without a sound; keys typed
// earlier are read first, and the tick and F1 are served while it waits.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/Console.h"

namespace norvella {

// What the wait does with the cursor: the tick leaves it visible, so a screen whose
// cursor rests hidden hides it again on every pass.
enum class ChoiceCursor { Hidden, AsItIs };

// The key typed, upper-cased; `choices` holds upper-case letters and digits.
char AwaitChoice(Console& console, std::string_view choices, ChoiceCursor cursor = ChoiceCursor::Hidden);

// Keeps the screen as it is for `ms` milliseconds or until a key comes, which is left for
// the next read; the cursor hidden on every pass. True when a key came.
bool AwaitKeyFor(Console& console, int64_t ms);

}  // namespace norvella
