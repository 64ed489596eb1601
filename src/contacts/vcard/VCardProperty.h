// One logical line of a vCard (its folds and soft breaks already joined) split into
// group, name, parameters and raw value, and that value's transfer encoding and charset
// undone into UTF-8. Names are upper case; a bare 2.1 parameter ("HOME", "QUOTED-PRINTABLE")
// is named TYPE or ENCODING, as it means. The reader and the converter between versions
// both take properties this way, so that they decode 2.1 alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvella {

struct VCardParameter {
  std::string name;                 // upper case; "TYPE" for a bare 2.1 parameter
  std::vector<std::string> values;  // as written, quotes removed
  bool bare = false;                // written as a value alone, as 2.1 does
};

struct VCardProperty {
  int64_t line = 0;
  std::string group;  // upper case, "" when none
  std::string name;   // upper case
  std::vector<VCardParameter> parameters;
  std::string value;  // raw: still encoded and escaped
};

// "group.NAME;PARAM=a,b;BARE:value" split; nothing when the line has no colon.
std::optional<VCardProperty> SplitVCardLine(std::string_view line, int64_t number = 0);

const VCardParameter* FindVCardParameter(const VCardProperty& property, std::string_view name);

// The first value of the parameter, upper case, or "".
std::string VCardParameterWord(const VCardProperty& property, std::string_view name);

// Whether the value is binary data: ENCODING=BASE64 or b.
bool IsBinaryVCardValue(const VCardProperty& property);

struct DecodedVCardValue {
  std::string text;              // UTF-8, its backslash escapes still in it
  std::string problem;           // "" when decoded; else why not
  bool fromWindows1252 = false;  // it was not UTF-8 and named no charset
};

// The raw value with QUOTED-PRINTABLE and CHARSET undone. A value that names no charset
// and is not UTF-8 is read as Windows-1252, the 8-bit charset of nearly every phone that
// writes one and of the programs that save an "ANSI" file on Windows.
DecodedVCardValue DecodeVCardValue(const VCardProperty& property);

// A text value as 3.0 and 4.0 write it: backslash, comma and semicolon escaped, a line
// break as \n (a CR dropped); and a written one read back (\n and \N a line break,
// \\ \, \; \: the character, any other backslash kept).
std::string EscapeVCardText(std::string_view text);
std::string UnescapeVCardText(std::string_view text);

// Splits at `separator` where it is neither inside double quotes (`honourEscapes`
// false) nor escaped by a backslash (`honourEscapes` true).
std::vector<std::string> SplitVCardOutside(std::string_view text, char separator, bool honourEscapes);

}  // namespace norvella
