// Charsets other than UTF-8 go through iconv, as the C library has it.
#include "contacts/vcard/VCardProperty.h"

#include <iconv.h>

#include "base/Text.h"
#include "base/Utf8.h"
#include "base/VisibleText.h"

namespace norvella {

namespace {

// Compares exactly, so the caller must pass the word in upper case. A bare parameter that matches
// none of these becomes a TYPE.
bool IsEncodingWord(const std::string& upper) {
  return upper == "QUOTED-PRINTABLE" || upper == "BASE64" || upper == "B" || upper == "8BIT" ||
         upper == "7BIT";
}

// The size check keeps a lone quote, which is both front and back, from being stripped with a
// length that wraps below zero.
std::string Unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return std::string(text.substr(1, text.size() - 2));
  return std::string(text);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Gives nothing for the whole text when one escape is malformed, so a caller never gets a
// half-decoded value.
std::optional<std::string> QuotedPrintable(std::string_view text) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '=') {
      out += text[k];
      continue;
    }
    if (k + 1 == text.size()) break;  // a soft line break left at the very end
    if (k + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[k + 1]);
    const int low = HexDigit(text[k + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "=C3" gives 12 * 16 + 3 = 195, the byte 0xC3. The bytes are in the text's own charset, not
    // necessarily UTF-8.
    out += static_cast<char>(high * 16 + low);
    k += 2;
  }
  return out;
}

std::optional<std::string> FromCharset(const std::string& bytes, const std::string& charset) {
  const iconv_t converter = ::iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // One call must fit the whole result: a UTF-8 character takes at most 4 bytes, and the 16 keep
  // the buffer from being empty for empty input.
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* at = out.data();
  size_t outLeft = out.size();
  const size_t done = ::iconv(converter, &in, &inLeft, &at, &outLeft);
  ::iconv_close(converter);
  // Bytes invalid in the charset, a character cut off at the end and a full buffer all end here,
  // so no partial text is returned.
  if (done == static_cast<size_t>(-1)) return std::nullopt;
  // outLeft is what iconv left unused: the single Windows-1252 byte E9 gets a buffer of 20, leaves
  // 18, and the result is 2 bytes long.
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::vector<std::string> SplitVCardOutside(std::string_view text, char separator, bool honourEscapes) {
  // Starting with one part means even empty text yields one empty string, which lets
  // SplitVCardLine take head[0] unchecked.
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    // The backslash stays in the part with the character it escapes, for a later unescaping:
    // `a\;b;c` split at ';' gives `a\;b` and `c`.
    if (honourEscapes && c == '\\' && k + 1 < text.size()) {
      parts.back() += c;
      parts.back() += text[++k];
    } else if (!honourEscapes && c == '"') {
      quoted = !quoted;
      parts.back() += c;
    } else if (c == separator && !quoted) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::optional<VCardProperty> SplitVCardLine(std::string_view line, int64_t number) {
  bool quoted = false;
  size_t colon = std::string_view::npos;
  // A colon inside quotes belongs to a parameter value, so `X;P="a:b":v` has the value `v`. A
  // quote left open hides every later colon, and the line is refused.
  for (size_t k = 0; k < line.size(); ++k) {
    if (line[k] == '"') quoted = !quoted;
    if (line[k] == ':' && !quoted) {
      colon = k;
      break;
    }
  }
  if (colon == std::string_view::npos) return std::nullopt;
  VCardProperty property;
  property.line = number;
  property.value = std::string(line.substr(colon + 1));
  const std::vector<std::string> head = SplitVCardOutside(line.substr(0, colon), ';', false);
  std::string name = head[0];
  const size_t dot = name.find('.');
  if (dot != std::string::npos) {
    property.group = AsciiUpper(name.substr(0, dot));
    name = name.substr(dot + 1);
  }
  property.name = AsciiUpper(name);
  for (size_t k = 1; k < head.size(); ++k) {
    const std::string& text = head[k];
    const size_t equals = text.find('=');
    VCardParameter parameter;
    std::string values;
    if (equals == std::string::npos) {
      const std::string upper = AsciiUpper(text);
      parameter.name = IsEncodingWord(upper) ? "ENCODING" : "TYPE";
      parameter.bare = true;
      values = text;
    } else {
      parameter.name = AsciiUpper(text.substr(0, equals));
      values = text.substr(equals + 1);
    }
    // Quotes must survive until this split, since they protect commas: `"a,b",c` gives the values
    // `a,b` and `c`.
    for (const std::string& value : SplitVCardOutside(values, ',', false))
      parameter.values.push_back(Unquoted(value));
    property.parameters.push_back(std::move(parameter));
  }
  return property;
}

const VCardParameter* FindVCardParameter(const VCardProperty& property, std::string_view name) {
  // The first match wins, so later parameters of the same name are not seen here. The pointer is
  // into the property and lasts only as long as its parameter list is unchanged.
  for (const VCardParameter& parameter : property.parameters) {
    if (parameter.name == name) return &parameter;
  }
  return nullptr;
}

std::string VCardParameterWord(const VCardProperty& property, std::string_view name) {
  const VCardParameter* parameter = FindVCardParameter(property, name);
  return parameter == nullptr || parameter->values.empty() ? "" : AsciiUpper(parameter->values.front());
}

bool IsBinaryVCardValue(const VCardProperty& property) {
  const std::string how = VCardParameterWord(property, "ENCODING");
  return how == "BASE64" || how == "B";
}

DecodedVCardValue DecodeVCardValue(const VCardProperty& property) {
  DecodedVCardValue out{property.value, "", false};
  if (VCardParameterWord(property, "ENCODING") == "QUOTED-PRINTABLE") {
    const std::optional<std::string> decoded = QuotedPrintable(out.text);
    if (!decoded) return {"", "broken quoted-printable text", false};
    out.text = *decoded;
  }
  if (const VCardParameter* charset = FindVCardParameter(property, "CHARSET")) {
    const std::string name = charset->values.empty() ? "" : charset->values.front();
    if (AsciiUpper(name) != "UTF-8") {
      const std::optional<std::string> converted = FromCharset(out.text, name);
      if (!converted)
        return {"", "the text is not in the charset \"" + VisibleExcerpt(name) + "\", or it is unknown",
                false};
      out.text = *converted;
    }
  }
  if (!IsUtf8(out.text)) {
    // Five bytes Windows-1252 leaves undefined, which iconv refuses, are no text in any charset.
    const std::optional<std::string> converted = FromCharset(out.text, "WINDOWS-1252");
    if (!converted) return {"", "the text is neither UTF-8 nor Windows-1252", false};
    out.text = *converted;
    out.fromWindows1252 = true;
  }
  return out;
}

std::string EscapeVCardText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

std::string UnescapeVCardText(std::string_view text) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\\' && k + 1 < text.size()) {
      const char next = text[++k];
      if (next == 'n' || next == 'N') {
        out += '\n';
      } else if (next == '\\' || next == ',' || next == ';' || next == ':') {
        out += next;
      } else {
        out += '\\';
        out += next;
      }
    } else {
      out += text[k];
    }
  }
  return out;
}

}  // namespace norvella
