// Each content line is converted alone: split by the reader's own splitting, its value
// decoded by the reader's own decoding, then written again only where a rule of the
// target version asks for it. The versions differ in how they name types (2.1 bare,
// later TYPE=), how they mark the preferred one (4.0 PREF=1), how they carry binary data
// (2.1 BASE64, 3.0 b, 4.0 a data: URI) and which characters they escape (2.1 none but ';').
#include "contacts/vcard/VCardConversion.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "base/Text.h"
#include "contacts/vcard/VCardProperty.h"
#include "contacts/vcard/VCardText.h"

namespace norvella {

namespace {

constexpr size_t kLongestLine = 75;  // bytes of a physical line, without its line end

// The names of the lines left out since TakeLeftOutVCardLines last took them.
struct LeftOutLines {
  std::mutex mutex;
  std::vector<std::string> names;
  std::set<std::string> named;
};
LeftOutLines& LeftOut() {
  static LeftOutLines leftOut;
  return leftOut;
}

// The line's name as written, group and all, for the message that names it.
std::string NameAsWritten(std::string_view logical) {
  std::string name(logical.substr(0, std::min(logical.find_first_of(";:"), logical.size())));
  if (name.size() > 60) name = name.substr(0, 60) + "...";
  return name;
}

void NoteLeftOut(const std::string& name) {
  LeftOutLines& leftOut = LeftOut();
  const std::lock_guard<std::mutex> lock(leftOut.mutex);
  if (leftOut.named.insert(name).second) leftOut.names.push_back(name);
}

// PROFILE:VCARD says only what BEGIN:VCARD says, and a common reader takes it for a
// second BEGIN and refuses the file: it is left out without a word.
bool SaysOnlyWhatBeginSays(const VCardContentLine& line) {
  return line.name == "PROFILE";
}

bool HoldsBinary(const std::string& name);

// A picture, logo, sound or key whose base64 text is cut short (data characters one more
// than a multiple of four, which no data is): a reader that decodes it refuses the whole file,
// so it is left out of what is written; the store keeps it as it came.
bool DataCutShort(std::string_view logical) {
  const std::optional<VCardProperty> property = SplitVCardLine(logical);
  if (!property || !HoldsBinary(property->name)) return false;
  std::string_view value = property->value;
  const size_t data = AsciiLower(value.substr(0, std::min<size_t>(value.size(), 200))).find(";base64,");
  if (AsciiLower(value.substr(0, 5)) == "data:" && data != std::string::npos) {
    value.remove_prefix(data + 8);
  } else if (!IsBinaryVCardValue(*property)) {
    return false;
  }
  size_t length = 0;  // the data characters, padding and white space aside
  for (char c : value) length += c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '=';
  return length % 4 == 1;
}

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

const char* VersionText(VCardSyntax syntax) {
  switch (syntax) {
    case VCardSyntax::k21:
      return "2.1";
    case VCardSyntax::k30:
      return "3.0";
    case VCardSyntax::k40:
      return "4.0";
  }
  return "3.0";
}

// Whether the value is text, where a comma separates a list from 3.0 on and so a plain
// comma of 2.1 is escaped; in numbers, addresses of the web, dates and data it is not.
bool HoldsText(const std::string& name) {
  for (const char* other :
       {"TEL", "URL",   "BDAY",  "ANNIVERSARY", "REV",       "GEO",    "TZ",     "PHOTO",  "LOGO", "SOUND",
        "KEY", "AGENT", "FBURL", "CALURI",      "CALADRURI", "CAPURI", "SOURCE", "MEMBER", "IMPP", "UID"}) {
    if (name == other) return false;
  }
  return true;
}

bool HoldsBinary(const std::string& name) {
  return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

// A 2.1 value as a later version escapes it: line breaks as \n, and in text a plain
// comma as \, and a backslash that escapes nothing as \\.
std::string EscapedFrom21(std::string_view text, bool holdsText) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    const char next = k + 1 < text.size() ? text[k + 1] : '\0';
    if (c == '\r' || c == '\n') {
      if (c == '\r' && next == '\n') ++k;
      out += "\\n";
    } else if (c == '\\' && holdsText) {
      if (next != '\0' && std::string_view("nN\\;,:").find(next) != std::string_view::npos) {
        out.append({c, next});
        ++k;
      } else {
        out += "\\\\";
      }
    } else if (c == ',' && holdsText) {
      out += "\\,";
    } else {
      out += c;
    }
  }
  return out;
}

// Quoted-printable text of 3.0 or 4.0 decoded: its escapes are already there, its line
// breaks become \n.
std::string LineBreaksEscaped(std::string_view text) {
  return EscapedFrom21(text, false);
}

// A 3.0 value as 2.1 writes it: \n a line break (CR LF), \, a plain comma.
std::string UnescapedFor21(std::string_view text) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    const char next = k + 1 < text.size() ? text[k + 1] : '\0';
    if (text[k] == '\\' && (next == 'n' || next == 'N')) {
      out += "\r\n";
      ++k;
    } else if (text[k] == '\\' && next == ',') {
      out += ',';
      ++k;
    } else {
      out += text[k];
    }
  }
  return out;
}

std::string QuotedPrintable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E || c == '=') {
      out.append({'=', kHex[byte >> 4], kHex[byte & 0xF]});
    } else {
      out += c;
    }
  }
  return out;
}

std::string ParameterText(const VCardParameter& parameter) {
  std::string out = parameter.name;
  out += '=';
  for (size_t k = 0; k < parameter.values.size(); ++k) {
    const std::string& value = parameter.values[k];
    if (k > 0) out += ',';
    if (value.find_first_of(",;:") == std::string::npos) {
      out += value;
    } else {
      out.append("\"").append(value).append("\"");
    }
  }
  return out;
}

// The media type of binary data, from its 2.1 or 3.0 type word ("JPEG", "X509").
std::string MediaTypeOf(const std::string& name, const std::string& type) {
  const std::string lower = AsciiLower(type);
  if (lower.find('/') != std::string::npos) return lower;
  if (lower.empty()) return "application/octet-stream";
  if (name == "KEY") {
    if (lower == "x509") return "application/pkix-cert";
    if (lower == "pgp") return "application/pgp-keys";
    return "application/" + lower;
  }
  return (name == "SOUND" ? "audio/" : "image/") + lower;
}

// The type word of a media type, the other way round.
std::string TypeWordOf(const std::string& mediaType) {
  if (mediaType == "application/pkix-cert") return "X509";
  if (mediaType == "application/pgp-keys") return "PGP";
  const size_t slash = mediaType.find('/');
  return slash == std::string::npos ? "" : AsciiUpper(mediaType.substr(slash + 1));
}

class LineConverter {
 public:
  LineConverter(VCardSyntax from, VCardSyntax to) : from_(from), to_(to) {}

  // The logical line in the target's syntax; nothing for a line that is no property.
  // `quotedPrintable` says that the value written is quoted-printable (only in 2.1).
  std::optional<std::string> Convert(std::string_view logical, bool& quotedPrintable) {
    quotedPrintable = false;
    std::optional<VCardProperty> split = SplitVCardLine(logical);
    if (!split) return std::nullopt;
    const VCardProperty& property = *split;
    if (property.name == "VERSION") return std::string("VERSION:") + VersionText(to_);
    if (property.name == "BEGIN" || property.name == "END") return std::string(logical);
    const std::string_view head = logical.substr(0, logical.size() - property.value.size() - 1);
    const std::string_view nameAsWritten = head.substr(0, head.find(';'));
    if (HoldsBinary(property.name)) {
      if (std::optional<std::string> binary = Binary(property, logical, nameAsWritten)) return binary;
    }
    return Text(property, head, nameAsWritten, quotedPrintable);
  }

 private:
  // Pictures, sounds and keys carried as the target carries data (the line itself when it
  // already is); nothing when the value is no data, as a web address of a picture.
  std::optional<std::string> Binary(const VCardProperty& property, std::string_view logical,
                                    std::string_view nameAsWritten) const {
    std::string data;
    std::string mediaType;
    std::string_view value = property.value;
    if (IsBinaryVCardValue(property)) {
      const VCardParameter* type = FindVCardParameter(property, "TYPE");
      mediaType = MediaTypeOf(property.name, type && !type->values.empty() ? type->values.front() : "");
    } else if (AsciiLower(value.substr(0, 5)) == "data:" &&
               value.find(";base64,") != std::string_view::npos) {
      const size_t comma = value.find(";base64,");
      mediaType = AsciiLower(value.substr(5, comma - 5));
      value.remove_prefix(comma + 8);
      if (to_ == VCardSyntax::k40) return std::string(logical);  // already as 4.0 has it
    } else {
      return std::nullopt;
    }
    for (const char c : value) {
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') data += c;
    }
    // A 3.0 picture already in 3.0's form stays as it is.
    if (to_ == VCardSyntax::k30 && from_ != VCardSyntax::k21 && IsBinaryVCardValue(property) &&
        VCardParameterWord(property, "ENCODING") == "B" && data == value)
      return std::string(logical);
    std::string out(nameAsWritten);
    for (const VCardParameter& parameter : property.parameters) {
      const std::string& name = parameter.name;
      if (name == "ENCODING" || name == "TYPE" || name == "VALUE" || name == "MEDIATYPE" || name == "CHARSET")
        continue;
      out.append(";").append(ParameterText(parameter));
    }
    if (to_ == VCardSyntax::k40)
      return out.append(":data:").append(mediaType).append(";base64,").append(data);
    out += to_ == VCardSyntax::k30 ? ";ENCODING=b" : ";ENCODING=BASE64";
    const std::string word = TypeWordOf(mediaType);
    if (!word.empty() && mediaType != "application/octet-stream") out.append(";TYPE=").append(word);
    return out.append(":").append(data);
  }

  std::string Text(const VCardProperty& property, std::string_view head, std::string_view nameAsWritten,
                   bool& quotedPrintable) const {
    const DecodedVCardValue decoded = DecodeVCardValue(property);
    if (!decoded.problem.empty())
      return std::string(head) + ":" + property.value;  // as the reader refuses it
    const bool wasQuotedPrintable = VCardParameterWord(property, "ENCODING") == "QUOTED-PRINTABLE";
    std::string value;
    if (to_ == VCardSyntax::k21) {
      value = UnescapedFor21(decoded.text);
    } else if (from_ == VCardSyntax::k21) {
      value = EscapedFrom21(decoded.text, HoldsText(property.name));
    } else {
      value = wasQuotedPrintable ? LineBreaksEscaped(decoded.text) : decoded.text;
    }

    bool rebuild = false;
    std::vector<std::string> types;
    bool typesMarked = false;
    bool preferred = false;
    std::vector<std::string> parameters;  // as written, TYPE's place marked by ""
    for (const VCardParameter& parameter : property.parameters) {
      if (parameter.name == "ENCODING" || parameter.name == "CHARSET") {
        rebuild = true;
      } else if (parameter.name == "TYPE") {
        if (!typesMarked) parameters.emplace_back();
        typesMarked = true;
        rebuild = rebuild || parameter.bare != (to_ == VCardSyntax::k21);
        for (const std::string& type : parameter.values) {
          if (AsciiUpper(type) == "PREF" && to_ == VCardSyntax::k40) {
            preferred = rebuild = true;
          } else {
            types.push_back(type);
          }
        }
      } else if (parameter.name == "PREF" && to_ != VCardSyntax::k40) {
        if (!typesMarked) parameters.emplace_back();
        typesMarked = true;
        types.emplace_back("PREF");
        rebuild = true;
      } else {
        parameters.push_back(ParameterText(parameter));
      }
    }
    if (preferred && FindVCardParameter(property, "PREF") == nullptr) parameters.emplace_back("PREF=1");
    const bool beyondAscii =
        std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    quotedPrintable = to_ == VCardSyntax::k21 && (beyondAscii || value.find('\n') != std::string::npos);
    if (!rebuild && !quotedPrintable) return std::string(head) + ":" + value;

    std::string out(nameAsWritten);
    for (const std::string& parameter : parameters) {
      if (!parameter.empty()) {
        out.append(";").append(parameter);
      } else if (types.empty()) {
        continue;
      } else if (to_ == VCardSyntax::k21) {
        for (const std::string& type : types) out.append(";").append(type);
      } else {
        out.append(";").append(ParameterText({"TYPE", types, false}));
      }
    }
    if (quotedPrintable) {
      if (beyondAscii) out += ";CHARSET=UTF-8";
      return out.append(";ENCODING=QUOTED-PRINTABLE:").append(QuotedPrintable(value));
    }
    return out.append(":").append(value);
  }

  VCardSyntax from_;
  VCardSyntax to_;
};

// Appends a 2.1 quoted-printable line with soft breaks, each physical line at most 75
// bytes with its '=', no =XX cut.
void AppendQuotedPrintableLine(std::string& out, std::string_view line) {
  while (line.size() > kLongestLine) {
    size_t cut = kLongestLine - 1;
    if (line[cut - 1] == '=') {
      cut -= 1;
    } else if (line[cut - 2] == '=') {
      cut -= 2;
    }
    out.append(line.substr(0, cut)).append("=\r\n");
    line.remove_prefix(cut);
  }
  out.append(line).append("\r\n");
}

// The content line's physical lines with CR LF line ends, when none is longer than a
// line may be; else nothing.
std::optional<std::string> WithCrLf(std::string_view raw) {
  std::string out;
  for (const std::string_view line : VCardPhysicalLines(raw)) {
    if (line.size() > kLongestLine) return std::nullopt;
    out.append(line).append("\r\n");
  }
  return out;
}

std::string ConvertLines(std::string_view text, VCardSyntax from, VCardSyntax to) {
  LineConverter converter(from, to);
  std::string out;
  bool versionWritten = false;
  for (const VCardContentLine& line : VCardContentLines(text)) {
    if (SaysOnlyWhatBeginSays(line)) continue;
    const std::string logical = UnfoldedVCardLine(line.raw);
    if (!IsValidVCardLine(logical)) {
      if (!TrimWhiteSpace(logical).empty()) NoteLeftOut(NameAsWritten(logical));
      continue;
    }
    if (DataCutShort(logical)) {
      NoteLeftOut(NameAsWritten(logical) + " (its data is cut short)");
      continue;
    }
    bool quotedPrintable = false;
    const std::optional<std::string> converted = converter.Convert(logical, quotedPrintable);
    if (!converted) continue;
    if (line.name == "VERSION") {
      if (versionWritten) continue;
      versionWritten = true;
    }
    if (line.name == "END" && !versionWritten && to != VCardSyntax::k21) {
      // A card that names no version was read as 3.0; the one it is in now is said.
      const size_t begin = out.find("\r\n");
      if (begin != std::string::npos)
        out.insert(begin + 2, std::string("VERSION:") + VersionText(to) + "\r\n");
    }
    std::optional<std::string> kept;
    if (*converted == logical) kept = WithCrLf(line.raw);
    if (kept) {
      out += *kept;
    } else if (quotedPrintable) {
      AppendQuotedPrintableLine(out, *converted);
    } else if (to == VCardSyntax::k21) {
      out.append(*converted).append("\r\n");  // 2.1 folds only before a space; its readers take long lines
    } else {
      AppendFoldedVCardLine(out, *converted);
    }
  }
  return out;
}

}  // namespace

bool IsValidVCardLine(std::string_view logical) {
  size_t k = 0;
  for (int part = 0; part < 2; ++part) {  // the group, then the name
    const size_t start = k;
    while (k < logical.size() && IsNameCharacter(logical[k])) ++k;
    if (k == start) return false;
    if (part == 0 && k < logical.size() && logical[k] == '.') {
      ++k;
      continue;
    }
    break;
  }
  if (k == logical.size() || (logical[k] != ':' && logical[k] != ';')) return false;
  return logical.find(':', k) != std::string_view::npos;
}

std::string ValidVCardLinesOnly(std::string_view card) {
  std::string out;
  bool leftOut = false;
  const std::vector<VCardContentLine> lines = VCardContentLines(card);
  for (const VCardContentLine& line : lines) {
    const std::string logical = UnfoldedVCardLine(line.raw);
    if (SaysOnlyWhatBeginSays(line)) {
      leftOut = true;
    } else if (IsValidVCardLine(logical) && DataCutShort(logical)) {
      NoteLeftOut(NameAsWritten(logical) + " (its data is cut short)");
      leftOut = true;
    } else if (IsValidVCardLine(logical)) {
      // Each physical line ended by CR LF: a CR CR LF (as some phones write) is a blank
      // line between a line and its fold to a reader that splits at either.
      std::string ended;
      for (const std::string_view physical : VCardPhysicalLines(line.raw))
        ended.append(physical).append("\r\n");
      leftOut = leftOut || ended != line.raw;
      out += ended;
    } else if (!TrimWhiteSpace(logical).empty()) {
      NoteLeftOut(NameAsWritten(logical));
      leftOut = true;
    }
  }
  return leftOut ? out : std::string(card);
}

std::vector<std::string> TakeLeftOutVCardLines() {
  LeftOutLines& leftOut = LeftOut();
  const std::lock_guard<std::mutex> lock(leftOut.mutex);
  std::vector<std::string> names;
  names.swap(leftOut.names);
  leftOut.named.clear();
  return names;
}

VCardSyntax VCardSyntaxOf(std::string_view card) {
  for (const VCardContentLine& line : VCardContentLines(card)) {
    if (line.name != "VERSION") continue;
    const std::string logical = UnfoldedVCardLine(line.raw);
    const std::string_view value = TrimWhiteSpace(std::string_view(logical).substr(logical.find(':') + 1));
    if (value == "2.1") return VCardSyntax::k21;
    if (value == "4.0") return VCardSyntax::k40;
    return VCardSyntax::k30;
  }
  return VCardSyntax::k30;
}

std::string ConvertVCard(std::string_view card, VCardVersion version) {
  return ConvertLines(card, VCardSyntaxOf(card),
                      version == VCardVersion::k40 ? VCardSyntax::k40 : VCardSyntax::k30);
}

std::string VCardLinesIn21(std::string_view lines) {
  return ConvertLines(lines, VCardSyntax::k30, VCardSyntax::k21);
}

}  // namespace norvella
