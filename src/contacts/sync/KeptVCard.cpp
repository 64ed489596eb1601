// A changed card goes back into its vCard line by line. The vCard as last exchanged is
// laid out again with the place of every field kept (LayOutContact's items), which ties
// each line of the card as last exchanged to the property, and the part of it, that it
// shows. The card now is matched with the card then line by line (lines moved around are
// found by their text first); an edited line rewrites only the part it shows, a cleared
// one removes only that part (the whole property once nothing of it is left), and a new
// line, or one that no longer reads as what it showed, is read as export reads a line and
// added as a new property. Every other line of the vCard stays byte for byte.
#include "contacts/sync/KeptVCard.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "base/Cp437.h"
#include "base/Text.h"
#include "contacts/CardContact.h"
#include "contacts/CardText.h"
#include "contacts/ContactDates.h"
#include "contacts/ContactLayout.h"
#include "contacts/sync/CardLineMatch.h"
#include "contacts/vcard/VCardConversion.h"
#include "contacts/vcard/VCardProperty.h"
#include "contacts/vcard/VCardText.h"

namespace norvella {

namespace {

// ---- Values as the vCard writes them ----

std::string Escaped(std::string_view text) {
  return EscapeVCardText(text);
}
std::string Unescaped(std::string_view text) {
  return UnescapeVCardText(text);
}

// Where a logical line's value begins: after the first colon outside a quoted parameter.
size_t ValueStart(std::string_view line) {
  bool quoted = false;
  for (size_t k = 0; k < line.size(); ++k) {
    if (line[k] == '"') quoted = !quoted;
    if (line[k] == ':' && !quoted) return k + 1;
  }
  return line.size();
}

std::string Joined(const std::vector<std::string>& parts, char between) {
  std::string out;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += between;
    out += parts[k];
  }
  return out;
}

// A text's lines, split at line breaks.
std::vector<std::string> LinesOfText(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t at = 0;;) {
    const size_t end = text.find('\n', at);
    lines.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return lines;
}

// The group of a content line ("ITEM1" of "item1.TEL;TYPE=CELL:..."), "" for none.
std::string GroupOf(std::string_view line) {
  const std::string_view name = line.substr(0, line.find_first_of(";:"));
  const size_t dot = name.find('.');
  return dot == std::string_view::npos ? "" : AsciiUpper(name.substr(0, dot));
}

// A change to one logical line: its new text, or nothing to remove it.
using LineChange = std::function<std::optional<std::string>(const std::string&)>;

LineChange SetValue(std::string value) {
  return [value = std::move(value)](const std::string& line) -> std::optional<std::string> {
    return line.substr(0, ValueStart(line)) + value;
  };
}

// The value's text replaced, keeping a "tel:" or "mailto:" the value began with.
LineChange SetText(std::string text) {
  return [text = std::move(text)](const std::string& line) -> std::optional<std::string> {
    const size_t start = ValueStart(line);
    std::string_view value = std::string_view(line).substr(start);
    std::string scheme;
    for (std::string_view known : {"tel:", "mailto:"}) {
      if (AsciiLower(std::string(value.substr(0, known.size()))) == known)
        scheme = value.substr(0, known.size());
    }
    return line.substr(0, start) + scheme + Escaped(text);
  };
}

// One component of a structured value replaced (escaped already), the rest as written.
LineChange SetComponent(size_t component, std::string raw) {
  return [component, raw = std::move(raw)](const std::string& line) -> std::optional<std::string> {
    const size_t start = ValueStart(line);
    std::vector<std::string> parts = SplitVCardOutside(std::string_view(line).substr(start), ';', true);
    if (parts.size() <= component) parts.resize(component + 1);
    parts[component] = raw;
    return line.substr(0, start) + Joined(parts, ';');
  };
}

LineChange Remove() {
  return [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
}

// Whether every component of a structured value is empty.
bool AllEmpty(std::string_view line) {
  for (const std::string& part : SplitVCardOutside(line.substr(ValueStart(line)), ';', true)) {
    for (char c : part) {
      if (c != ',' && c != ' ') return false;
    }
  }
  return true;
}

// ---- The vCard being rewritten ----

struct Line {
  std::string name;  // upper case, without its group
  std::string group;
  std::string raw;   // as written, with its line ends
  std::string text;  // the logical line
};

std::vector<Line> LinesOf(std::string_view card) {
  std::vector<Line> lines;
  for (const VCardContentLine& line : VCardContentLines(card)) {
    lines.push_back({line.name, GroupOf(line.raw), std::string(line.raw), UnfoldedVCardLine(line.raw)});
  }
  return lines;
}

// The line of the nth property of a name, or -1.
int LineOf(const std::vector<Line>& lines, const FieldSource& source) {
  if (!source.known()) return -1;
  int seen = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].name == source.property && seen++ == source.nth) return static_cast<int>(k);
  }
  return -1;
}

// REV as of now, in the form of the card's version.
std::string RevisionLine(VCardSyntax syntax) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, syntax == VCardSyntax::k40 ? "%Y%m%dT%H%M%SZ" : "%Y-%m-%dT%H:%M:%SZ",
                &utc);
  return std::string("REV:").append(stamp);
}

// What a card's changes do to its vCard: changes to lines of the vCard as last exchanged
// (by their place in it), and new properties. Applied to that vCard, or to the folder's
// version of it, where each line changed must still stand as it was.
struct Plan {
  std::map<int, std::vector<LineChange>> changes;
  std::vector<std::string> added;  // logical lines
  bool any() const { return !changes.empty() || !added.empty(); }
};

// ---- The rewrite ----

std::string Utf8Of(std::string_view cardText) {
  return Cp437TextToUtf8(std::string(TrimSpaces(cardText)));
}

// What a line of a card reads as on its own, as export reads a BACK line.
Contact BackLineRead(const std::string& cardText) {
  Card card;
  const std::vector<std::string> lines = WrapText(cardText, kLineLength);
  for (size_t k = 0; k < lines.size() && k < 8; ++k) card.SetLine(9 + static_cast<int>(k), lines[k]);
  return ContactFromCard(card);
}

// The kind of item a BACK text reads as.
ItemKind KindRead(const Contact& read) {
  if (!read.addresses.empty()) return ItemKind::kFurtherAddress;
  if (!read.phones.empty()) return ItemKind::kPhone;
  if (!read.emails.empty()) return ItemKind::kEmail;
  if (!read.urls.empty()) return ItemKind::kUrl;
  if (!read.birthday.empty()) return ItemKind::kBirthday;
  if (!read.anniversary.empty()) return ItemKind::kAnniversary;
  if (!read.organisation.empty() || !read.title.empty() || !read.role.empty() || !read.nicknames.empty() ||
      !read.ims.empty() || !read.related.empty())
    return ItemKind::kLabelled;
  return ItemKind::kNote;
}

// Whether a BACK item's text, read as export reads it, is still the kind of field it was.
bool Fits(const CardItem& item, const Contact& read) {
  if (KindRead(read) != item.kind) return false;
  if (item.kind != ItemKind::kLabelled || item.spans.empty()) return true;
  switch (item.spans.front().part.field) {
    case CardField::kOrganisation:
      return !read.organisation.empty();
    case CardField::kTitle:
      return !read.title.empty();
    case CardField::kRole:
      return !read.role.empty();
    case CardField::kNickname:
      return !read.nicknames.empty();
    case CardField::kIm:
      return !read.ims.empty();
    case CardField::kRelation:
      return !read.related.empty();
    default:
      return true;
  }
}

bool IsBackItem(ItemKind kind) {
  return kind != ItemKind::kName && kind != ItemKind::kOrganisation && kind != ItemKind::kTitle &&
         kind != ItemKind::kAddress;
}

class Rewrite {
 public:
  Rewrite(std::string_view base, const Card& then, const Card& now, VCardSyntax syntax)
      : lines_(LinesOf(base)), now_(now), syntax_(syntax) {
    if (std::optional<Contact> read = ReadVCardWithSources(base)) contact_ = std::move(*read);
    const Card laidOut = LayOutContact(contact_, &items_).card;
    // The lines of the card then, tied to the items of the vCard laid out again: the
    // same card as a rule, else the lines that are the same.
    const LineMatching laid = MatchCardLines(laidOut, then);
    for (size_t i = 0; i < items_.size(); ++i) {
      for (size_t k = 0; k < items_[i].lines.size(); ++k) {
        const int line = items_[i].firstLine + static_cast<int>(k);
        const int at = laid.to[line];
        if (at != 0 && !laid.edited[at]) itemOf_[at] = {static_cast<int>(i), static_cast<int>(k)};
      }
    }
    match_ = MatchCardLines(then, now_);
  }

  Plan Make() {
    for (size_t i = 0; i < items_.size(); ++i) Item(static_cast<int>(i));
    for (int n = 1; n <= kCardLines; ++n) {
      if (TrimmedLine(now_, n).empty()) continue;
      const int then = match_.from[n];
      // An edit of a line the vCard shows nowhere (a card whose vCard lays out otherwise)
      // has no property to go to: it is new, so that the edit is not lost.
      const bool untied = then != 0 && match_.edited[n] && itemOf_[then].item < 0;
      if (then == 0 || untied || newFromEdit_.count(n) != 0) NewLine(n);
    }
    return std::move(plan_);
  }

 private:
  struct Place {
    int item = -1;
    int line = 0;
  };

  // The item's text with the card's lines as they are now, when any changed; `edited`
  // gets the lines of the card now that are edits of its lines.
  std::optional<std::string> TextNow(const CardItem& item, int index, std::vector<int>& edited) {
    std::string text;
    bool changed = false;
    size_t from = 0;
    for (size_t k = 0; k < item.lines.size(); ++k) {
      const auto [begin, end] = item.lines[k];
      int then = 0;
      for (int n = 1; n <= kCardLines; ++n) {
        if (itemOf_[n].item == index && itemOf_[n].line == static_cast<int>(k)) then = n;
      }
      std::string line = item.text.substr(begin, end - begin);
      if (then != 0) {
        const int now = match_.to[then];
        if (now == 0 || match_.edited[now]) {
          changed = true;
          line = now == 0 ? "" : TrimmedLine(now_, now);
          if (now != 0) edited.push_back(now);
        }
      }
      text += item.text.substr(from, begin - from);
      text += line;
      from = end;
    }
    if (!changed) return std::nullopt;
    text += item.text.substr(from);
    return std::string(TrimSpaces(text));
  }

  void Item(int index) {
    const CardItem& item = items_[index];
    if (item.lines.empty()) return;
    std::vector<int> edited;
    const std::optional<std::string> now = TextNow(item, index, edited);
    if (!now) return;
    const std::string& then = item.text;
    if (now->empty()) {
      for (const CardItem::Span& span : item.spans) Clear(span.part);
      return;
    }
    // The stretch that changed, and the one field it lies in.
    size_t prefix = 0;
    while (prefix < then.size() && prefix < now->size() && then[prefix] == (*now)[prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < then.size() - prefix && suffix < now->size() - prefix &&
           then[then.size() - 1 - suffix] == (*now)[now->size() - 1 - suffix])
      ++suffix;
    const size_t changedEnd = then.size() - suffix;
    const CardItem::Span* within = nullptr;
    int touched = 0;
    for (const CardItem::Span& span : item.spans) {
      if (span.begin <= changedEnd && span.end >= prefix) {
        ++touched;
        if (span.begin <= prefix && changedEnd <= span.end) within = &span;
      }
    }
    const std::optional<std::vector<std::string>> fields =
        touched == 1 && within != nullptr ? std::nullopt : FieldsBetweenWords(item, *now);
    if (IsBackItem(item.kind)) {
      const Contact read = BackLineRead(*now);
      // A further address reads as one where its locality is plain, else as a note; it
      // keeps its place only where its words and commas still stand.
      const bool fits =
          item.kind == ItemKind::kFurtherAddress
              ? (KindRead(read) == ItemKind::kNote || KindRead(read) == ItemKind::kFurtherAddress) &&
                    ((touched == 1 && within) || fields)
              : Fits(item, read);
      if (!fits) {
        // It reads as something else now: that is new, and what it showed is gone.
        for (const CardItem::Span& span : item.spans) Clear(span.part);
        newFromEdit_.insert(edited.begin(), edited.end());
        return;
      }
      if (touched == 1 && within != nullptr) {
        Set(within->part, Part(*now, *within, then.size()), read);
      } else if (fields) {
        SetFields(item, *fields, read);
      } else {
        WholeBackItem(item, *now, read);
      }
      return;
    }
    if (touched == 1 && within != nullptr) {
      Set(within->part, Part(*now, *within, then.size()), Contact{});
    } else if (fields) {
      SetFields(item, *fields, Contact{});
    } else {
      WholeFrontItem(item, *now);
    }
  }

  // The fields of an item changed in more than one place, each read between the layout's
  // words around it ("Springfield" and "IL" around ", "), when those still stand in order.
  static std::optional<std::vector<std::string>> FieldsBetweenWords(const CardItem& item,
                                                                    const std::string& now) {
    const std::vector<CardItem::Span>& spans = item.spans;
    if (spans.empty()) return std::nullopt;
    const std::string& then = item.text;
    const std::string lead = then.substr(0, spans.front().begin);
    const std::string trail = then.substr(spans.back().end);
    if (!now.starts_with(lead) || !now.ends_with(trail) || now.size() < lead.size() + trail.size())
      return std::nullopt;
    const size_t last = now.size() - trail.size();
    std::vector<std::string> fields;
    size_t at = lead.size();
    for (size_t k = 0; k + 1 < spans.size(); ++k) {
      const std::string words = then.substr(spans[k].end, spans[k + 1].begin - spans[k].end);
      const size_t found = words.empty() ? std::string::npos : now.find(words, at);
      if (found == std::string::npos || found > last) return std::nullopt;
      fields.push_back(now.substr(at, found - at));
      at = found + words.size();
    }
    if (at > last) return std::nullopt;
    fields.push_back(now.substr(at, last - at));
    return fields;
  }

  void SetFields(const CardItem& item, const std::vector<std::string>& fields, const Contact& read) {
    for (size_t k = 0; k < item.spans.size(); ++k) {
      const CardItem::Span& span = item.spans[k];
      if (fields[k] != item.text.substr(span.begin, span.end - span.begin)) Set(span.part, fields[k], read);
    }
  }

  // The field's new text: its stretch of the item grown or shrunk by the change.
  static std::string Part(const std::string& now, const CardItem::Span& span, size_t thenSize) {
    const size_t end = span.end + now.size() - thenSize;
    return now.substr(span.begin, end - span.begin);
  }

  // A BACK item whose layout words changed too ("Mobile" to "Fax"): every field it shows
  // as the line now reads.
  void WholeBackItem(const CardItem& item, const std::string& now, const Contact& read) {
    for (const CardItem::Span& span : item.spans) {
      if (span.part.field == CardField::kPhone && !read.phones.empty()) {
        SetPhone(span.part.index, read.phones.front());
      } else if (span.part.field == CardField::kPhoneLabel) {
        // with the phone
      } else if (span.part.field == CardField::kNote) {
        Set(span.part, now, read);
      } else {
        SetUtf8(span.part, ReadValue(span.part.field, read, now));
      }
    }
  }

  // The value of a field as a BACK line reads it.
  static std::string ReadValue(CardField field, const Contact& read, const std::string& now) {
    switch (field) {
      case CardField::kEmail:
        return read.emails.empty() ? "" : read.emails.front();
      case CardField::kUrl:
        return read.urls.empty() ? "" : read.urls.front();
      case CardField::kBirthday:
        return read.birthday;
      case CardField::kAnniversary:
        return read.anniversary;
      case CardField::kOrganisation:
        return read.organisation;
      case CardField::kTitle:
        return read.title;
      case CardField::kRole:
        return read.role;
      case CardField::kNickname:
        return read.nicknames.empty() ? "" : read.nicknames.front();
      case CardField::kIm:
        return read.ims.empty() ? "" : read.ims.front();
      case CardField::kRelation:
        return read.related.empty() ? "" : read.related.front().name;
      default:
        return Utf8Of(now);
    }
  }

  // A FRONT item changed in more than one of its fields.
  void WholeFrontItem(const CardItem& item, const std::string& now) {
    std::set<CardField> shown;
    for (const CardItem::Span& span : item.spans) shown.insert(span.part.field);
    const FieldPart first = item.spans.front().part;
    if (shown.count(CardField::kLocality) || shown.count(CardField::kRegion) ||
        shown.count(CardField::kPostcode)) {
      const std::optional<LocalityParts> parts = LocalityOfLine(Utf8Of(now));
      const int address = first.index;
      auto put = [&](CardField field, const std::string& text) {
        if (shown.count(field) || !text.empty()) SetUtf8({field, address, 0}, text);
      };
      if (parts) {
        put(CardField::kLocality, parts->locality);
        put(CardField::kRegion, parts->region);
        put(CardField::kPostcode, parts->postcode);
      } else {
        put(CardField::kLocality, Utf8Of(now));
        if (shown.count(CardField::kRegion)) SetUtf8({CardField::kRegion, address, 0}, "");
        if (shown.count(CardField::kPostcode)) SetUtf8({CardField::kPostcode, address, 0}, "");
      }
      return;
    }
    if (shown.count(CardField::kTitle) && shown.count(CardField::kRole)) {
      const size_t comma = now.find(", ");
      SetUtf8({CardField::kTitle}, Utf8Of(now.substr(0, comma)));
      SetUtf8({CardField::kRole}, comma == std::string::npos ? "" : Utf8Of(now.substr(comma + 2)));
      return;
    }
    Set(first, now, Contact{});
  }

  // ---- Fields to properties ----

  int LineOfField(const FieldPart& part) const {
    const ContactSources& from = contact_.from;
    auto at = [&](const std::vector<FieldSource>& list) {
      return part.index >= 0 && static_cast<size_t>(part.index) < list.size()
                 ? LineOf(lines_, list[part.index])
                 : -1;
    };
    switch (part.field) {
      case CardField::kName:
        return LineOf(lines_, from.formattedName);
      case CardField::kOrganisation:
        return LineOf(lines_, from.organisation);
      case CardField::kTitle:
        return LineOf(lines_, from.title);
      case CardField::kRole:
        return LineOf(lines_, from.role);
      case CardField::kStreet:
      case CardField::kLocality:
      case CardField::kRegion:
      case CardField::kPostcode:
      case CardField::kCountry:
      case CardField::kPhone:
        return part.field == CardField::kPhone ? at(from.phones) : at(from.addresses);
      case CardField::kLabel: {
        const int label = at(from.labels);
        return label >= 0 ? label : at(from.addresses);
      }
      case CardField::kPhoneLabel: {
        const int phone = at(from.phones);
        if (phone < 0 || lines_[phone].group.empty()) return -1;
        for (size_t k = 0; k < lines_.size(); ++k) {
          if (lines_[k].group == lines_[phone].group && lines_[k].name == "X-ABLABEL")
            return static_cast<int>(k);
        }
        return -1;
      }
      case CardField::kEmail:
        return at(from.emails);
      case CardField::kUrl:
        return at(from.urls);
      case CardField::kBirthday:
        return LineOf(lines_, from.birthday);
      case CardField::kAnniversary:
        return LineOf(lines_, from.anniversary);
      case CardField::kNickname:
        return at(from.nicknames);
      case CardField::kIm:
        return at(from.ims);
      case CardField::kRelation:
        return at(from.related);
      case CardField::kNote:
        return NoteAt(part.piece).first;
    }
    return -1;
  }

  // The NOTE line holding paragraph `piece` of the contact's note, and its paragraph there.
  std::pair<int, int> NoteAt(int piece) const {
    for (size_t k = 0; k < contact_.from.notes.size(); ++k) {
      const int line = LineOf(lines_, contact_.from.notes[k]);
      if (line < 0) continue;
      const std::string text = Unescaped(lines_[line].text.substr(ValueStart(lines_[line].text)));
      const int count = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
      if (piece < count) return {line, piece};
      piece -= count;
    }
    return {-1, 0};
  }

  void Change(int line, LineChange change) { plan_.changes[line].push_back(std::move(change)); }

  void Set(const FieldPart& part, const std::string& cardText, const Contact& read) {
    if (part.field == CardField::kPhone && !read.phones.empty()) {
      // The number as the line reads it, its words and types left as they were.
      SetUtf8(part, read.phones.front().number);
      return;
    }
    if (part.field == CardField::kBirthday || part.field == CardField::kAnniversary) {
      const std::string date = VCardDate(Utf8Of(cardText));
      SetUtf8(part, date.empty() ? Utf8Of(cardText) : date);
      return;
    }
    SetUtf8(part, Utf8Of(cardText));
  }

  void Clear(const FieldPart& part) { SetUtf8(part, ""); }

  void SetPhone(int index, const ContactPhone& phone) {
    const int line = LineOfField({CardField::kPhone, index, 0});
    if (line < 0) return;
    const ContactPhone& was = contact_.phones[index];
    if (phone.number != TrimWhiteSpace(was.number)) Change(line, SetText(phone.number));
    // The words on the card say a phone's kind and place; its other types stay.
    static const std::set<std::string> kWordTypes = {"cell",  "mobile", "iphone", "fax",
                                                     "pager", "work",   "home",   "voice"};
    std::set<std::string> wasSaid, nowSaid;
    for (const std::string& type : was.types) {
      if (kWordTypes.count(type) != 0) wasSaid.insert(type == "mobile" || type == "iphone" ? "cell" : type);
    }
    for (const std::string& type : phone.types) nowSaid.insert(type);
    wasSaid.erase("voice"), nowSaid.erase("voice");
    if (wasSaid != nowSaid) {
      std::vector<std::string> types;
      for (const std::string& type : phone.types)
        types.push_back(syntax_ == VCardSyntax::k40 ? AsciiLower(type) : AsciiUpper(type));
      for (const std::string& type : was.types) {
        if (kWordTypes.count(type) == 0)
          types.push_back(syntax_ == VCardSyntax::k40 ? type : AsciiUpper(type));
      }
      Change(line, [types](const std::string& text) -> std::optional<std::string> {
        const size_t start = ValueStart(text);
        std::string head = text.substr(0, start - 1);
        // The head without its TYPE parameters, then the types the line now says.
        std::string kept;
        size_t at = 0;
        for (const std::string& piece : SplitVCardOutside(head, ';', false)) {
          if (at++ > 0 && AsciiUpper(piece.substr(0, 5)) == "TYPE=") continue;
          kept += (kept.empty() ? "" : ";") + piece;
        }
        return kept + (types.empty() ? "" : ";TYPE=" + Joined(types, ',')) + ":" + text.substr(start);
      });
    }
    const std::string label = std::string(TrimWhiteSpace(phone.label));
    if (label != TrimWhiteSpace(was.label)) SetUtf8({CardField::kPhoneLabel, index, 0}, label);
  }

  // Writes a field's new text (UTF-8; "" clears it) into the property it came from.
  void SetUtf8(const FieldPart& part, const std::string& text) {
    const int line = LineOfField(part);
    if (line < 0) {
      if (!text.empty()) AddField(part, text);
      return;
    }
    const std::string& name = lines_[line].name;
    switch (part.field) {
      case CardField::kStreet:
        StreetLine(line, part.piece, text);
        return;
      case CardField::kLocality:
      case CardField::kRegion:
      case CardField::kPostcode:
      case CardField::kCountry: {
        const size_t component = part.field == CardField::kLocality   ? 3
                                 : part.field == CardField::kRegion   ? 4
                                 : part.field == CardField::kPostcode ? 5
                                                                      : 6;
        Change(line, SetComponent(component, Escaped(text)));
        if (text.empty()) RemoveWhenEmpty(line);
        return;
      }
      case CardField::kLabel:
        LabelLine(line, part, text);
        return;
      case CardField::kOrganisation:
        Organisation(line, text);
        return;
      case CardField::kNickname:
        if (name == "NICKNAME") {
          ListItem(line, contact_.from.nicknames[part.index].item, text);
          return;
        }
        break;
      case CardField::kNote:
        NoteParagraph(part.piece, text);
        return;
      case CardField::kName:
        Name(line, text);
        return;
      default:
        break;
    }
    if (name == "X-ANDROID-CUSTOM") {
      if (text.empty())
        RemoveProperty(line);
      else
        Change(line, SetComponent(1, Escaped(text)));
      return;
    }
    if (text.empty()) {
      RemoveProperty(line);
      return;
    }
    std::string value = text;
    // "Skype: anna" on the card is the value of X-SKYPE.
    if (part.field == CardField::kIm && name.starts_with("X-") && value.find(": ") != std::string::npos)
      value = value.substr(value.find(": ") + 2);
    Change(line, SetText(value));
  }

  void RemoveProperty(int line) {
    Change(line, Remove());
    // A label grouped with it would name nothing.
    if (lines_[line].group.empty()) return;
    for (size_t k = 0; k < lines_.size(); ++k) {
      if (static_cast<int>(k) != line && lines_[k].group == lines_[line].group &&
          lines_[k].name.starts_with("X-AB"))
        Change(static_cast<int>(k), Remove());
    }
  }

  // An address with nothing left in it goes, once its other changes are made.
  void RemoveWhenEmpty(int line) {
    Change(line, [](const std::string& text) -> std::optional<std::string> {
      if (AllEmpty(text)) return std::nullopt;
      return text;
    });
  }

  void Name(int line, const std::string& text) {
    Change(line, SetText(text));
    // The name's parts follow line 1, as export splits it.
    Card named;
    named.SetLine(1, TrimmedLine(now_, 1));
    const Contact split = ContactFromCard(named);
    const std::string value = Escaped(split.family) + ";" + Escaped(split.given) + ";" +
                              Escaped(split.additional) + ";" + Escaped(split.prefixes) + ";" +
                              Escaped(split.suffixes);
    const int parts = LineOf(lines_, contact_.from.name);
    if (parts >= 0) {
      Change(parts, SetValue(value));
    } else {
      plan_.added.push_back("N:" + value);
    }
  }

  // ORG's units stand on the card joined by ", ": one unit changed rewrites that unit.
  void Organisation(int line, const std::string& text) {
    if (text.empty()) {
      RemoveProperty(line);
      return;
    }
    const std::string& was = lines_[line].text;
    const std::vector<std::string> units =
        SplitVCardOutside(std::string_view(was).substr(ValueStart(was)), ';', true);
    std::vector<std::string> pieces;
    for (std::string_view rest = text;;) {
      const size_t comma = rest.find(", ");
      pieces.emplace_back(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 2);
    }
    if (units.size() > 1 && pieces.size() == units.size()) {
      for (size_t k = 0; k < units.size(); ++k) {
        if (Unescaped(units[k]) != pieces[k]) Change(line, SetComponent(k, Escaped(pieces[k])));
      }
      return;
    }
    Change(line, SetValue(Escaped(text)));
  }

  void ListItem(int line, int item, const std::string& text) {
    Change(line, [item, text](const std::string& was) -> std::optional<std::string> {
      const size_t start = ValueStart(was);
      std::vector<std::string> items = SplitVCardOutside(std::string_view(was).substr(start), ',', true);
      if (item < 0 || static_cast<size_t>(item) >= items.size()) return was;
      if (text.empty()) {
        items.erase(items.begin() + item);
        if (items.empty()) return std::nullopt;
      } else {
        items[item] = Escaped(text);
      }
      return was.substr(0, start) + Joined(items, ',');
    });
  }

  // The street lines of an address as the reader takes them: the extended address, the
  // street, then the post office box, each value a line or more.
  struct StreetPlace {
    size_t component;
    size_t value;
    size_t line;
  };
  static std::vector<StreetPlace> StreetPlaces(const std::string& text) {
    std::vector<StreetPlace> places;
    const std::vector<std::string> parts =
        SplitVCardOutside(std::string_view(text).substr(ValueStart(text)), ';', true);
    for (size_t c : {size_t{1}, size_t{2}, size_t{0}}) {
      if (c >= parts.size()) continue;
      const std::vector<std::string> values = SplitVCardOutside(parts[c], ',', true);
      for (size_t v = 0; v < values.size(); ++v) {
        const std::vector<std::string> lines = LinesOfText(Unescaped(values[v]));
        for (size_t l = 0; l < lines.size(); ++l) {
          if (!lines[l].empty() && lines[l] != "\r") places.push_back({c, v, l});
        }
      }
    }
    return places;
  }

  // Street line `piece` rewritten (or removed, or with `insert` a new line put before it;
  // past the last, after the last).
  void StreetLine(int line, int piece, const std::string& text, bool insert = false) {
    Change(line, [piece, text, insert](const std::string& was) -> std::optional<std::string> {
      const std::vector<StreetPlace> places = StreetPlaces(was);
      const size_t start = ValueStart(was);
      std::vector<std::string> parts = SplitVCardOutside(std::string_view(was).substr(start), ';', true);
      if (parts.size() < 3) parts.resize(3);
      StreetPlace place{2, 0, 0};
      bool after = false;
      if (piece >= 0 && static_cast<size_t>(piece) < places.size()) {
        place = places[piece];
      } else if (!places.empty()) {
        place = places.back(), after = true;
      } else if (!insert) {
        return was;
      }
      std::vector<std::string> values = SplitVCardOutside(parts[place.component], ',', true);
      if (values.empty()) values.emplace_back();
      std::vector<std::string> lines = LinesOfText(Unescaped(values[place.value]));
      std::string line = text;
      // A post office box's number stands on the card after "PO Box ".
      if (place.component == 0 && line.starts_with("PO Box ") &&
          line.find_first_not_of("0123456789", 7) == std::string::npos)
        line = line.substr(7);
      if (insert) {
        lines.insert(lines.begin() + static_cast<long>(place.line + (after ? 1 : 0)), line);
      } else if (text.empty()) {
        lines.erase(lines.begin() + static_cast<long>(place.line));
      } else {
        lines[place.line] = line;
      }
      const std::string joined = Joined(lines, '\n');
      if (joined.empty() && values.size() > 1) {
        values.erase(values.begin() + static_cast<long>(place.value));
      } else {
        values[place.value] = Escaped(joined);
      }
      parts[place.component] = Joined(values, ',');
      return was.substr(0, start) + Joined(parts, ';');
    });
    if (text.empty()) RemoveWhenEmpty(line);
  }

  // A line of an address's label rewritten; the part of the address it names as well.
  void LabelLine(int line, const FieldPart& part, const std::string& text) {
    const bool own = lines_[line].name == "LABEL";
    const std::string old = Utf8Of(LabelText(part));
    Change(line, [own, piece = part.piece, text](const std::string& was) -> std::optional<std::string> {
      const size_t start = ValueStart(was);
      std::string label;
      std::string rest = was.substr(start);
      size_t from = 0, to = 0;  // of a 4.0 LABEL parameter's value, quotes included
      if (own) {
        label = Unescaped(rest);
      } else {
        const std::string head = AsciiUpper(was.substr(0, start));
        from = head.find(";LABEL=");
        if (from == std::string::npos) return was;
        from += 7;
        to = was[from] == '"' ? was.find('"', from + 1) + 1 : was.find_first_of(";:", from);
        const std::string quoted = was.substr(from, to - from);
        const std::string inner =
            quoted.size() >= 2 && quoted.front() == '"' ? quoted.substr(1, quoted.size() - 2) : quoted;
        for (size_t k = 0; k < inner.size(); ++k) {
          const char next = k + 1 < inner.size() ? inner[k + 1] : '\0';
          if ((inner[k] == '\\' || inner[k] == '^') && (next == 'n' || next == 'N')) {
            label += '\n', ++k;
          } else if (inner[k] == '^' && next == '\'') {
            label += '"', ++k;
          } else if (inner[k] == '^' && next == '^') {
            label += '^', ++k;
          } else {
            label += inner[k];
          }
        }
      }
      std::vector<std::string> lines = LinesOfText(label);
      if (piece < 0 || static_cast<size_t>(piece) >= lines.size()) return was;
      if (text.empty())
        lines.erase(lines.begin() + piece);
      else
        lines[piece] = text;
      const std::string joined = Joined(lines, '\n');
      if (own) {
        if (joined.empty()) return std::nullopt;
        return was.substr(0, start) + Escaped(joined);
      }
      std::string quoted = "\"";
      for (char c : joined) {
        quoted += c == '\n' ? "\\n" : c == '"' ? "^'" : c == '^' ? "^^" : std::string(1, c);
      }
      return was.substr(0, from) + quoted + "\"" + was.substr(to);
    });
    // The address's own part that the label line showed.
    const int address = LineOfField({CardField::kStreet, part.index, 0});
    if (address < 0 || static_cast<size_t>(part.index) >= contact_.addresses.size()) return;
    const ContactAddress& was = contact_.addresses[part.index];
    for (size_t k = 0; k < was.street.size(); ++k) {
      if (TrimWhiteSpace(was.street[k]) == old) {
        StreetLine(address, static_cast<int>(k), text);
        return;
      }
    }
    for (auto [field, value] :
         {std::pair{CardField::kLocality, &was.locality}, std::pair{CardField::kCountry, &was.country}}) {
      if (TrimWhiteSpace(*value) == old) {
        SetUtf8({field, part.index, 0}, text);
        return;
      }
    }
  }

  std::string LabelText(const FieldPart& part) const {
    for (const CardItem& item : items_) {
      for (const CardItem::Span& span : item.spans) {
        if (span.part == part) return item.text.substr(span.begin, span.end - span.begin);
      }
    }
    return "";
  }

  void NoteParagraph(int piece, const std::string& text) {
    const std::pair<int, int> at = NoteAt(piece);
    const int line = at.first, paragraph = at.second;
    if (line < 0) return;
    Change(line, [paragraph, text](const std::string& was) -> std::optional<std::string> {
      const size_t start = ValueStart(was);
      const std::string note = Unescaped(was.substr(start));
      std::vector<std::string> lines = LinesOfText(note);
      if (static_cast<size_t>(paragraph) >= lines.size()) return was;
      if (text.empty())
        lines.erase(lines.begin() + paragraph);
      else
        lines[paragraph] = text;
      const std::string joined = Joined(lines, '\n');
      if (TrimWhiteSpace(joined).empty()) return std::nullopt;
      return was.substr(0, start) + Escaped(joined);
    });
  }

  // A field the vCard has no property for: a property of its own.
  void AddField(const FieldPart& part, const std::string& text) {
    Contact one;
    switch (part.field) {
      case CardField::kName:
        one.formattedName = text;
        break;
      case CardField::kOrganisation:
        one.organisation = text;
        break;
      case CardField::kTitle:
        one.title = text;
        break;
      case CardField::kRole:
        one.role = text;
        break;
      case CardField::kEmail:
        one.emails.push_back(text);
        break;
      case CardField::kUrl:
        one.urls.push_back(text);
        break;
      case CardField::kBirthday:
        one.birthday = text;
        break;
      case CardField::kAnniversary:
        one.anniversary = text;
        break;
      case CardField::kNickname:
        one.nicknames.push_back(text);
        break;
      case CardField::kIm:
        one.ims.push_back(text);
        break;
      case CardField::kNote:
        one.note = text;
        break;
      default:
        return;
    }
    AddContact(one);
  }

  // The properties of a contact read from new lines, as export writes them.
  void AddContact(const Contact& contact) {
    const std::string written =
        WriteVCard(contact, syntax_ == VCardSyntax::k40 ? VCardVersion::k40 : VCardVersion::k30, "");
    for (const VCardContentLine& line : VCardContentLines(written)) {
      if (line.name == "BEGIN" || line.name == "END" || line.name == "VERSION" || line.name == "FN" ||
          line.name == "N")
        continue;
      plan_.added.push_back(UnfoldedVCardLine(line.raw));
    }
  }

  // The item and line of the card as last exchanged that a line of the card now follows.
  Place PlaceBefore(int n) const {
    for (int k = n - 1; k >= (n <= 8 ? 1 : 9); --k) {
      if (TrimmedLine(now_, k).empty()) continue;
      const int then = match_.from[k];
      return then == 0 ? Place{} : itemOf_[then];
    }
    return Place{};
  }
  Place PlaceAfter(int n) const {
    for (int k = n + 1; k <= (n <= 8 ? 8 : kCardLines); ++k) {
      if (TrimmedLine(now_, k).empty()) continue;
      const int then = match_.from[k];
      return then == 0 ? Place{} : itemOf_[then];
    }
    return Place{};
  }

  std::optional<FieldPart> StreetOf(const Place& place) const {
    if (place.item < 0 || items_[place.item].kind != ItemKind::kAddress) return std::nullopt;
    return items_[place.item].spans.empty() ? std::nullopt
                                            : std::optional(items_[place.item].spans.front().part);
  }

  // A line the card as last exchanged did not have.
  void NewLine(int n) {
    const std::string text = TrimmedLine(now_, n);
    if (n == 1) {
      SetUtf8({CardField::kName}, Utf8Of(text));
      return;
    }
    if (n >= 9) {
      const Contact read = BackLineRead(text);
      if (KindRead(read) == ItemKind::kNote) {
        NewNoteLine(n, Utf8Of(text));
        return;
      }
      AddContact(read);
      return;
    }
    // On the FRONT: a line just below a street line, or just above an address's line,
    // is a street line of that address.
    const std::string utf8 = Utf8Of(text);
    const std::optional<FieldPart> above = StreetOf(PlaceBefore(n)), below = StreetOf(PlaceAfter(n));
    std::optional<FieldPart> street;
    int piece = -1;  // after the last street line
    if (above && above->field == CardField::kStreet) {
      street = above, piece = above->piece + 1;
    } else if (below && (below->field == CardField::kStreet || below->field == CardField::kLocality ||
                         below->field == CardField::kPostcode || below->field == CardField::kCountry)) {
      street = below, piece = below->field == CardField::kStreet ? below->piece : -1;
    }
    if (street) {
      const int line = LineOfField({CardField::kStreet, street->index, 0});
      if (line >= 0) {
        if (static_cast<size_t>(std::max(piece, 0)) >= StreetPlaces(lines_[line].text).size()) piece = -1;
        StreetLine(line, piece, utf8, true);
        return;
      }
    }
    // Elsewhere on the FRONT: as export reads the card.
    const Contact read = ContactFromCard(now_);
    if (read.organisation == utf8 && contact_.organisation.empty()) {
      AddField({CardField::kOrganisation}, utf8);
    } else if (read.title == utf8 && contact_.title.empty()) {
      AddField({CardField::kTitle}, utf8);
    } else if (contact_.addresses.empty()) {
      // The card had no address: the one export reads now, whole, once.
      if (!addressAdded_ && !read.addresses.empty()) {
        Contact one;
        one.addresses.push_back(read.addresses.front());
        AddContact(one);
      }
      addressAdded_ = true;
    } else {
      int main = 0;
      for (const CardItem& item : items_) {
        if (item.kind == ItemKind::kAddress) main = item.index;
      }
      const int line = LineOfField({CardField::kStreet, main, 0});
      if (line >= 0) StreetLine(line, -1, utf8, true);
    }
  }

  // A new note line goes into the note after the note line above it, else at its end.
  void NewNoteLine(int n, const std::string& text) {
    const Place before = PlaceBefore(n);
    int piece = -1;
    if (before.item >= 0 && items_[before.item].kind == ItemKind::kNote)
      piece = items_[before.item].spans.front().part.piece;
    int line = -1, paragraph = 0;
    if (piece >= 0) {
      std::tie(line, paragraph) = NoteAt(piece);
    } else if (!contact_.from.notes.empty()) {
      line = LineOf(lines_, contact_.from.notes.back());
      paragraph = -1;
    }
    if (line < 0) {
      Contact one;
      one.note = text;
      if (noteAdded_ < 0) {
        AddContact(one);
        noteAdded_ = static_cast<int>(plan_.added.size()) - 1;
      } else {
        plan_.added[noteAdded_] += "\\n" + Escaped(text);
      }
      return;
    }
    Change(line, [paragraph, text](const std::string& was) -> std::optional<std::string> {
      const size_t start = ValueStart(was);
      const std::string note = Unescaped(was.substr(start));
      std::vector<std::string> lines = LinesOfText(note);
      const size_t at =
          paragraph < 0 ? lines.size() : std::min(lines.size(), static_cast<size_t>(paragraph) + 1);
      lines.insert(lines.begin() + static_cast<long>(at), text);
      const std::string joined = Joined(lines, '\n');
      return was.substr(0, start) + Escaped(joined);
    });
  }

  std::vector<Line> lines_;
  Card now_;
  VCardSyntax syntax_;
  Contact contact_;
  std::vector<CardItem> items_;
  std::array<Place, kCardLines + 1> itemOf_{};
  LineMatching match_;
  std::set<int> newFromEdit_;  // lines edited into another kind of field
  Plan plan_;
  bool addressAdded_ = false;
  int noteAdded_ = -1;
};

// The base in a version the lines can be rewritten in: 2.1 (and a 3.0 with 2.1's
// encodings) becomes 3.0, every property kept.
std::string Rewritable(std::string_view card) {
  return ConvertVCard(card, VCardSyntaxOf(card) == VCardSyntax::k40 ? VCardVersion::k40 : VCardVersion::k30);
}

// The plan applied to `card`, whose lines `lines`; `placeOf` finds in it each line of
// the base a change names. Nothing when a line it changes is not there as it was.
std::optional<std::string> Applied(const std::vector<Line>& lines, const std::vector<int>& placeOf,
                                   const Plan& plan, std::string_view uid) {
  std::map<int, const std::vector<LineChange>*> at;
  for (const auto& [base, changes] : plan.changes) {
    if (base < 0 || static_cast<size_t>(base) >= placeOf.size() || placeOf[base] < 0) return std::nullopt;
    at[placeOf[base]] = &changes;
  }
  const VCardSyntax syntax = VCardSyntaxOf(lines.empty() ? "" : lines.front().raw);
  std::string out;
  bool uidWritten = false;
  const std::string uidLine = "UID:" + std::string(uid);
  for (size_t k = 0; k < lines.size(); ++k) {
    const Line& line = lines[k];
    if (line.name == "REV" && plan.any()) {
      AppendFoldedVCardLine(out, RevisionLine(syntax));
      continue;
    }
    if (line.name == "UID") {
      if (!uidWritten) {
        if (VCardUid(line.raw) == uid)
          out += line.raw;
        else
          AppendFoldedVCardLine(out, uidLine);
      }
      uidWritten = true;
      continue;
    }
    if (line.name == "END") {
      if (!uidWritten) AppendFoldedVCardLine(out, uidLine);
      for (const std::string& added : plan.added) AppendFoldedVCardLine(out, added);
      out += line.raw;
      break;
    }
    const auto changes = at.find(static_cast<int>(k));
    if (changes == at.end()) {
      out += line.raw;
      continue;
    }
    std::optional<std::string> text = line.text;
    for (const LineChange& change : *changes->second) {
      if (text) text = change(*text);
    }
    if (text && *text == line.text) {
      out += line.raw;
    } else if (text) {
      AppendFoldedVCardLine(out, *text);
    }
  }
  return out;
}

Plan PlanOf(const std::string& base, const Card& lastCard, const Card& card) {
  Rewrite rewrite(base, lastCard, card, VCardSyntaxOf(base));
  Plan plan = rewrite.Make();
  return plan;
}

}  // namespace

std::string KeptVCard(std::string_view lastVCard, const Card& lastCard, const Card& card,
                      VCardVersion version, std::string_view uid) {
  const std::vector<std::string_view> texts = VCardTexts(lastVCard);
  if (texts.empty()) return WriteVCard(ContactFromCard(card), version, uid);
  if (card == lastCard) {
    const std::vector<Line> lines = LinesOf(texts.front());
    std::vector<int> same(lines.size());
    for (size_t k = 0; k < same.size(); ++k) same[k] = static_cast<int>(k);
    return *Applied(lines, same, Plan{}, uid);
  }
  const std::string base = Rewritable(texts.front());
  const Plan plan = PlanOf(base, lastCard, card);
  const std::vector<Line> lines = LinesOf(base);
  std::vector<int> same(lines.size());
  for (size_t k = 0; k < same.size(); ++k) same[k] = static_cast<int>(k);
  return *Applied(lines, same, plan, uid);
}

std::optional<std::string> MergedVCard(std::string_view lastVCard, std::string_view theirs,
                                       const Card& lastCard, const Card& card, VCardVersion version,
                                       std::string_view uid) {
  (void)version;
  const std::vector<std::string_view> lastTexts = VCardTexts(lastVCard);
  const std::vector<std::string_view> theirTexts = VCardTexts(theirs);
  if (lastTexts.size() != 1 || theirTexts.size() != 1) return std::nullopt;
  const std::string base = Rewritable(lastTexts.front());
  const Plan plan = PlanOf(base, lastCard, card);
  const std::vector<Line> baseLines = LinesOf(base);
  const std::vector<Line> theirLines = LinesOf(Rewritable(theirTexts.front()));
  // A property the card adds that there is only one of, and that they added too, is the
  // same thing changed on both sides.
  for (const std::string& added : plan.added) {
    const std::string name = AsciiUpper(std::string_view(added).substr(0, added.find_first_of(";:")));
    static const std::set<std::string> kOnce = {"FN",   "N",    "ORG",         "TITLE",        "ROLE",
                                                "BDAY", "NOTE", "ANNIVERSARY", "X-ANNIVERSARY"};
    if (kOnce.count(name) == 0) continue;
    auto count = [&name](const std::vector<Line>& lines) {
      return std::count_if(lines.begin(), lines.end(),
                           [&name](const Line& line) { return line.name == name; });
    };
    if (count(theirLines) > count(baseLines)) return std::nullopt;
  }
  // Each line the card's changes touch must stand in their version as it was: else both
  // sides changed the same thing.
  std::vector<int> placeOf(baseLines.size(), -1);
  std::vector<bool> taken(theirLines.size(), false);
  for (const auto& [k, changes] : plan.changes) {
    for (size_t t = 0; t < theirLines.size(); ++t) {
      if (!taken[t] && theirLines[t].text == baseLines[k].text) {
        placeOf[k] = static_cast<int>(t), taken[t] = true;
        break;
      }
    }
    if (placeOf[k] < 0) return std::nullopt;
  }
  return Applied(theirLines, placeOf, plan, uid);
}

}  // namespace norvella
