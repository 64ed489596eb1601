/*
 * Decodes and encodes UTF-8 one code point at a time. ReadUtf8Prefix holds all the rules of
 * validity; NextCodePoint turns its answer into a step through a text, and IsUtf8 repeats that
 * step until the end or the first refusal.
 */
#include "base/Utf8.h"

namespace norvella {

Utf8Prefix ReadUtf8Prefix(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Utf8Prefix::kPoint, lead, 1};
  size_t need = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  char32_t point = 0;
  // C0 and C1 are left out because they could only begin overlong forms of points below 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    point = lead & 0x0F;
    // E0 with a second byte below A0 would encode a point under 0x800, and ED with one above 9F a
    // surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Utf8Prefix::kInvalid, 0, 1};
  }
  for (size_t k = 1; k < need; ++k) {
    if (k >= bytes.size()) return {Utf8Prefix::kIncomplete, 0, 0};
    const auto c = static_cast<unsigned char>(bytes[k]);
    const bool fits = k == 1 ? (c >= low && c <= high) : (c & 0xC0) == 0x80;
    if (!fits) return {Utf8Prefix::kInvalid, 0, k};
    // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro sign.
    point = (point << 6) | (c & 0x3F);
  }
  return {Utf8Prefix::kPoint, point, need};
}

std::optional<char32_t> NextCodePoint(std::string_view text, size_t& at) {
  // `at` must be less than the text's size, since the reader looks at the first byte unasked.
  const Utf8Prefix read = ReadUtf8Prefix(text.substr(at));
  if (read.kind != Utf8Prefix::kPoint) return std::nullopt;
  at += read.length;
  return read.point;
}

// Does not check `point`; a surrogate given here becomes bytes that NextCodePoint refuses.
void AppendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

bool IsUtf8(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    if (!NextCodePoint(text, at)) return false;
  }
  return true;
}

}  // namespace norvella
