// UTF-8, the encoding of every text that comes from outside or goes out: strict
// decoding one code point at a time, and encoding a code point.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norvella {

// How the bytes at the start of a text read as strict UTF-8: a whole code point, the
// beginning of one that more bytes may complete (input arriving in pieces), or bytes
// that are no UTF-8 at all.
struct Utf8Prefix {
  enum Kind { kPoint, kIncomplete, kInvalid } kind;
  char32_t point = 0;  // kPoint: the code point
  size_t length = 0;   // kPoint: its bytes; kInvalid: how many bytes to drop (at least 1)
};

// Reads the first code point of `bytes` (which is not empty). A second byte out of its
// lead's range rules out overlong forms, surrogates and points above U+10FFFF; a broken
// sequence is dropped up to the byte that broke it, which is read anew.
Utf8Prefix ReadUtf8Prefix(std::string_view bytes);

// The next code point of strict UTF-8 at `at`, moving `at` past it; nothing (and `at`
// unmoved) for bytes that are not UTF-8: a stray continuation byte, a cut sequence, an
// overlong form, a surrogate or a point above U+10FFFF.
std::optional<char32_t> NextCodePoint(std::string_view text, size_t& at);

// Appends the UTF-8 bytes of `point` to `out`.
void AppendUtf8(std::string& out, char32_t point);

bool IsUtf8(std::string_view text);

}  // namespace norvella
