// Text from other programs made into card lines: UTF-8 turned into code page 437 with
// every character the cards cannot hold replaced (by its nearest letter where there is
// one, "ł" by "l", else by "?"), and a long text wrapped at spaces into 48-character
// lines. Only the formats of other programs use this; our own CSV stays exact.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norvella {

// The code page 437 text of `utf8`. Each replacement is added to `replaced` once, in
// words: "ł" by "l". Bytes that are not UTF-8 and control characters count as
// characters without a code; a tab becomes a space.
std::string CardTextFromUtf8(std::string_view utf8, std::vector<std::string>& replaced);

// The text cut into lines of at most `width` characters, each break at the last space
// that fits (the spaces at a break dropped), or inside a word longer than a line.
// A text that fits is one line, kept exactly; an empty text is one empty line.
std::vector<std::string> WrapText(std::string_view text, size_t width);

}  // namespace norvella
