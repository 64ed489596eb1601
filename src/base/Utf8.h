// UTF-8, the encoding of every text that comes from outside or goes out: strict
// decoding one code point at a time, and encoding a code point.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norvella {

// The next code point of strict UTF-8 at `at`, moving `at` past it; nothing (and `at`
// unmoved) for bytes that are not UTF-8: a stray continuation byte, a cut sequence, an
// overlong form, a surrogate or a point above U+10FFFF.
std::optional<char32_t> NextCodePoint(std::string_view text, size_t& at);

// Appends the UTF-8 bytes of `point` to `out`.
void AppendUtf8(std::string& out, char32_t point);

bool IsUtf8(std::string_view text);

}  // namespace norvella
