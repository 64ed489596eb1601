// Outside text (names, values and file names from a file being read) made safe to put
// into a message on a terminal: control characters are shown as \xNN (\n, \r and \t as
// themselves escaped), and bytes that are not UTF-8 as \xNN too, so that no message can
// move the cursor, change colours or hide what follows. What a message quotes of a
// file's own text is cut to kLongestQuote characters, so that no file makes it long.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace norvella {

// The most characters of a file's text that one message quotes; "…" marks the cut.
constexpr size_t kLongestQuote = 100;

std::string VisibleText(std::string_view text);

// `text` as it is when it holds at most `longest` characters (a byte that is not UTF-8
// counting as one), else its first `longest` characters and "…". Only what is kept is
// looked at, so a text of any length costs the same.
std::string ShortenedText(std::string_view text, size_t longest = kLongestQuote);

// VisibleText of ShortenedText: a file's text as a message quotes it.
std::string VisibleExcerpt(std::string_view text);

}  // namespace norvella
