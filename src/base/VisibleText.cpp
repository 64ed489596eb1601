/*
 * Escapes and shortens text for messages, walking it by code points with NextCodePoint so that no
 * character is split.
 */
#include "base/VisibleText.h"

#include <cstdio>

#include "base/Utf8.h"

namespace norvella {

namespace {

void AppendHex(std::string& out, unsigned value) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", value);
  out += hex;
}

}  // namespace

std::string VisibleText(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = at;
    const std::optional<char32_t> point = NextCodePoint(text, at);
    if (!point) {
      // A failed read leaves `at` where it was, so the step past the bad byte is taken here;
      // without it the loop would not end.
      AppendHex(out, static_cast<unsigned char>(text[at++]));
    } else if (*point == '\n') {
      out += "\\n";
    } else if (*point == '\r') {
      out += "\\r";
    } else if (*point == '\t') {
      out += "\\t";
    } else if (*point < 0x20 || *point == 0x7F || (*point >= 0x80 && *point < 0xA0)) {
      AppendHex(out, static_cast<unsigned>(*point));
    } else if (*point == '\\') {
      // Doubled so that a backslash in the text can't be taken for the start of an escape.
      out += "\\\\";
    } else {
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

std::string ShortenedText(std::string_view text, size_t longest) {
  size_t at = 0;
  for (size_t count = 0; count < longest && at < text.size(); ++count) {
    if (!NextCodePoint(text, at)) ++at;
  }
  if (at >= text.size()) return std::string(text);
  return std::string(text.substr(0, at)) + "\xE2\x80\xA6";
}

std::string VisibleExcerpt(std::string_view text) {
  // Cutting comes first, so no escape is cut in half, though the escaped result may be longer than
  // the limit.
  return VisibleText(ShortenedText(text));
}

}  // namespace norvella
