// The nearest code page 437 letters of a character the code page lacks ("ł" → "l",
// "Ø" → "O", "œ" → "oe"), as the C library's transliteration of the C.UTF-8 locale
// gives them. Typed keys and imported text take the same letters from here.
#pragma once

#include <optional>
#include <string>

namespace norvella {

// The code page 437 characters nearest to `point`, none of them a control code; nothing
// when there are none (a "?" of the transliteration counts as none).
std::optional<std::string> NearestCp437(char32_t point);

}  // namespace norvella
