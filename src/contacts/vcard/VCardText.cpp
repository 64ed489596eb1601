#include "contacts/vcard/VCardText.h"

#include "base/Text.h"

namespace norvella {

namespace {

// The name part of a content line: up to the first ';' or ':', without a group.
std::string NameOf(std::string_view line) {
  const size_t end = line.find_first_of(";:");
  std::string_view name = line.substr(0, end);
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos) name.remove_prefix(dot + 1);
  return AsciiUpper(TrimWhiteSpace(name));
}

// The next physical line of `text` from `at`, with its line end; advances `at`. A line
// ends at LF, CR LF, CR CR LF (as some phones write it) or a bare CR, as the reader takes them.
std::string_view NextPhysical(std::string_view text, size_t& at) {
  size_t stop = text.find_first_of("\r\n", at);
  if (stop == std::string_view::npos) {
    stop = text.size();
  } else {
    while (stop < text.size() && text[stop] == '\r') ++stop;
    if (stop < text.size() && text[stop] == '\n') ++stop;
  }
  const std::string_view line = text.substr(at, stop - at);
  at = stop;
  return line;
}

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

bool IsLine(std::string_view line, std::string_view upper) {
  return AsciiUpper(TrimWhiteSpace(WithoutLineEnd(line))) == upper;
}

// Follows the BEGIN and END lines of the vCards nested in a card (an AGENT's), physical
// line by physical line: true while the line belongs to a nested card.
class NestedCards {
 public:
  bool Takes(std::string_view line) {
    if (awaiting_) {
      awaiting_ = false;
      if (IsLine(line, "BEGIN:VCARD")) {
        ++depth_;
        return true;
      }
    }
    if (depth_ > 0) {
      if (IsLine(line, "BEGIN:VCARD")) ++depth_;
      if (IsLine(line, "END:VCARD")) --depth_;
      // An AGENT inside the nested card nests once more.
      if (depth_ > 0) Open(line);
      return true;
    }
    return false;
  }
  void Open(std::string_view line) {
    const NestedVCard opens = OpensNestedVCard(WithoutLineEnd(line));
    if (opens == NestedVCard::kNext) awaiting_ = true;
    if (opens == NestedVCard::kOpened) ++depth_;
  }
  bool open() const { return awaiting_ || depth_ > 0; }
  bool inside() const { return depth_ > 0; }

 private:
  bool awaiting_ = false;  // an AGENT line with no value: its card begins on the next line
  int depth_ = 0;
};

}  // namespace

NestedVCard OpensNestedVCard(std::string_view line) {
  // Every line of every card comes here: most are told apart by their name's last letters.
  const size_t nameEnd = line.find_first_of(";:");
  if (nameEnd == std::string_view::npos || nameEnd < 5) return NestedVCard::kNone;
  std::string_view name = line.substr(0, nameEnd);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  if (name.size() < 5 || (name[name.size() - 5] | 0x20) != 'a') return NestedVCard::kNone;
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || NameOf(line) != "AGENT") return NestedVCard::kNone;
  const std::string value = AsciiUpper(TrimWhiteSpace(line.substr(colon + 1)));
  if (value.empty()) return NestedVCard::kNext;
  return value == "BEGIN:VCARD" ? NestedVCard::kOpened : NestedVCard::kNone;
}

std::vector<std::string_view> VCardTexts(std::string_view text) {
  std::vector<std::string_view> cards;
  size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a byte-order mark is no part of a card
  size_t begin = std::string_view::npos;
  NestedCards nested;
  while (at < text.size()) {
    const size_t start = at;
    const std::string_view line = NextPhysical(text, at);
    if (begin == std::string_view::npos) {
      if (IsLine(line, "BEGIN:VCARD")) begin = start;
    } else if (nested.Takes(line)) {
      continue;
    } else if (IsLine(line, "END:VCARD")) {
      cards.push_back(text.substr(begin, at - begin));
      begin = std::string_view::npos;
    } else {
      nested.Open(line);
    }
  }
  return cards;
}

std::vector<VCardContentLine> VCardContentLines(std::string_view card) {
  std::vector<VCardContentLine> lines;
  size_t at = 0;
  while (at < card.size()) {
    const size_t start = at;
    const std::string_view first = NextPhysical(card, at);
    // Folded continuations begin with a space or a tab; quoted-printable soft breaks end in '='.
    bool soft = WithoutLineEnd(first).ends_with('=') &&
                AsciiUpper(first.substr(0, first.find(':'))).find("QUOTED-PRINTABLE") != std::string::npos;
    while (at < card.size() && (card[at] == ' ' || card[at] == '\t' || soft)) {
      const std::string_view next = NextPhysical(card, at);
      soft = soft && WithoutLineEnd(next).ends_with('=');
    }
    // A 2.1 base64 value may go on in lines that are not indented, to its blank line
    // (which goes with it); base64 holds no colon, so a line with one ends it too.
    if (AsciiUpper(first.substr(0, first.find(':'))).find("BASE64") != std::string::npos) {
      while (at < card.size()) {
        size_t next = at;
        const std::string_view line = WithoutLineEnd(NextPhysical(card, next));
        if (line.find(':') != std::string_view::npos) break;
        at = next;
        if (TrimWhiteSpace(line).empty()) break;
      }
    }
    if (TrimWhiteSpace(first).empty()) continue;
    std::string name = NameOf(first);
    if (name == "AGENT") {
      // An AGENT's nested vCard goes with it, to its END:VCARD.
      NestedCards nested;
      nested.Open(UnfoldedVCardLine(card.substr(start, at - start)));
      while (at < card.size() && nested.open()) {
        size_t next = at;
        if (!nested.Takes(NextPhysical(card, next))) break;
        at = next;
      }
    }
    lines.push_back({std::move(name), card.substr(start, at - start)});
  }
  return lines;
}

std::vector<std::string_view> VCardPhysicalLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size()) lines.push_back(WithoutLineEnd(NextPhysical(text, at)));
  return lines;
}

std::string UnfoldedVCardLine(std::string_view raw) {
  std::string unfolded;
  size_t at = 0;
  const bool quotedPrintable =
      AsciiUpper(raw.substr(0, raw.find(':'))).find("QUOTED-PRINTABLE") != std::string::npos;
  while (at < raw.size()) {
    const bool first = at == 0;
    std::string_view piece = WithoutLineEnd(NextPhysical(raw, at));
    if (!first && quotedPrintable && unfolded.ends_with('=')) {
      unfolded.pop_back();  // a soft break: the next line goes on where this one stopped
    } else if (!first && !piece.empty() && (piece[0] == ' ' || piece[0] == '\t')) {
      piece.remove_prefix(1);  // a fold: its space or tab is no part of the value
    }
    unfolded += piece;
  }
  return unfolded;
}

void AppendFoldedVCardLine(std::string& out, std::string_view line) {
  size_t limit = 75;
  while (line.size() > limit) {
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    limit = 74;  // the space that starts a continuation counts
  }
  out.append(line);
  out += "\r\n";
}

std::string VCardUid(std::string_view card) {
  for (const VCardContentLine& line : VCardContentLines(card)) {
    if (line.name != "UID") continue;
    const std::string unfolded = UnfoldedVCardLine(line.raw);
    const size_t colon = unfolded.find(':');
    return colon == std::string::npos ? "" : std::string(TrimWhiteSpace(unfolded.substr(colon + 1)));
  }
  return "";
}

}  // namespace norvella
