// Small helpers for plain text: trimming spaces or white space at the ends, and ASCII case.
// They look only at ASCII bytes, so UTF-8 and code page 437 text pass through unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norvella {

// The text without the spaces (code 32) at its two ends.
std::string_view TrimSpaces(std::string_view text);

// The text without the spaces at its right end, as a card line's text stands.
std::string_view TrimRightSpaces(std::string_view text);

// The text without white space (space, tab, line ends, form feed) at its two ends.
std::string_view TrimWhiteSpace(std::string_view text);

// The parts that are not empty, with `between` between each two.
std::string JoinedNonEmpty(const std::vector<std::string>& parts, std::string_view between);

// The text with its ASCII letters in lower (upper) case and every other byte as it is.
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);

}  // namespace norvella
