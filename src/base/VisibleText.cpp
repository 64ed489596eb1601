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
      out += "\\\\";
    } else {
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

}  // namespace norvella
