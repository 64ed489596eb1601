// The reader works in three steps: physical lines joined into logical ones (folding,
// and quoted-printable's soft line breaks), each logical line split into group, name,
// parameters and raw value, and at END:VCARD the card's properties decoded (charset,
// quoted-printable, escapes, components) onto a contact, now that its version is known.
#include "contacts/vcard/VCard.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "base/ByteRuns.h"
#include "base/Text.h"
#include "base/VisibleText.h"
#include "contacts/vcard/VCardProperty.h"
#include "contacts/vcard/VCardText.h"

namespace norvella {

namespace {

bool IsVCardLine(std::string_view line, std::string_view upper) {
  return AsciiUpper(TrimWhiteSpace(line)) == upper;
}

enum class Version { k21, k30, k40 };

using Parameter = VCardParameter;
using Property = VCardProperty;

struct ReadProblem {
  std::string text;
};

std::vector<std::string> TypesOf(const Property& property, bool& preferred) {
  std::vector<std::string> types;
  for (const Parameter& parameter : property.parameters) {
    if (parameter.name == "PREF") preferred = true;
    if (parameter.name != "TYPE") continue;
    for (const std::string& listed : parameter.values) {
      for (const std::string& value : SplitVCardOutside(listed, ',', false)) {
        const std::string type = AsciiLower(value);
        if (type == "pref") {
          preferred = true;
        } else if (!type.empty() && std::find(types.begin(), types.end(), type) == types.end()) {
          types.push_back(type);
        }
      }
    }
  }
  return types;
}

std::string Unescaped(std::string_view text) {
  return UnescapeVCardText(text);
}

class CardReader {
 public:
  explicit CardReader(int64_t cardNumber, bool withSources = false)
      : cardNumber_(cardNumber), withSources_(withSources) {}

  void Take(Property property) { properties_.push_back(std::move(property)); }
  int64_t number() const { return cardNumber_; }
  void LeaveOut(std::string what) { leftOut_.push_back(std::move(what)); }
  const std::vector<std::string>& leftOut() const { return leftOut_; }

  Contact Finish() {
    for (const Property& property : properties_) {
      if (property.name == "VERSION") ReadVersion(property);
      // Apple's phones name a grouped property's label in a property of its own.
      if (property.name == "X-ABLABEL" && !property.group.empty())
        groupLabels_[property.group] = Text(property);
    }
    std::map<std::string, int> seen;  // properties of each name so far
    for (const Property& property : properties_) {
      if (withSources_) at_ = {property.name, seen[property.name]++, 0};
      if (!Apply(property) && !IsStructural(property.name) &&
          std::find(contact_.passedOver.begin(), contact_.passedOver.end(), property.name) ==
              contact_.passedOver.end())
        contact_.passedOver.push_back(property.name);
    }
    AttachLabels();
    contact_.fromWindows1252 = windows1252_;
    return std::move(contact_);
  }

 private:
  [[noreturn]] void Fail(const Property& property, const std::string& why) const {
    throw ReadProblem{"card " + std::to_string(cardNumber_) + " (line " + std::to_string(property.line) +
                      "), property " + VisibleExcerpt(property.name) + ": " + why};
  }

  void ReadVersion(const Property& property) {
    const std::string value = property.value;
    if (value == "2.1") {
      version_ = Version::k21;
    } else if (value == "3.0") {
      version_ = Version::k30;
    } else if (value == "4.0") {
      version_ = Version::k40;
    } else {
      Fail(property, "unknown version \"" + VisibleExcerpt(value) + "\" (2.1, 3.0 and 4.0 are read)");
    }
  }

  // The raw value with its transfer encoding and charset undone, as UTF-8 still escaped.
  std::string Decoded(const Property& property) const {
    DecodedVCardValue decoded = DecodeVCardValue(property);
    if (!decoded.problem.empty()) Fail(property, decoded.problem);
    if (decoded.fromWindows1252) windows1252_ = true;
    return std::move(decoded.text);
  }

  std::string Text(const Property& property) const { return Unescaped(Decoded(property)); }

  // The components of a structured value, each a list of values (a list only from 3.0 on).
  std::vector<std::vector<std::string>> Components(const Property& property) const {
    std::vector<std::vector<std::string>> components;
    for (const std::string& component : SplitVCardOutside(Decoded(property), ';', true)) {
      std::vector<std::string> values;
      if (version_ == Version::k21) {
        values.push_back(Unescaped(component));
      } else {
        for (const std::string& value : SplitVCardOutside(component, ',', true))
          values.push_back(Unescaped(value));
      }
      components.push_back(std::move(values));
    }
    return components;
  }

  static std::string Component(const std::vector<std::vector<std::string>>& components, size_t k,
                               std::string_view between = " ") {
    if (k >= components.size()) return "";
    std::string out;
    for (const std::string& value : components[k]) {
      if (value.empty()) continue;
      if (!out.empty()) out += between;
      out += value;
    }
    return out;
  }

  // The properties that say nothing of the contact itself: where a card came from, when
  // and by what it was written, and the labels read with the property they name.
  static bool IsStructural(const std::string& name) {
    for (const char* known :
         {"VERSION", "PRODID", "REV", "UID", "KIND", "X-ABUID", "X-ABSHOWAS", "X-ABLABEL", "NAME", "PROFILE",
          "SOURCE", "CLIENTPIDMAP", "SORT-STRING", "X-MS-OL-DEFAULT-POSTAL-ADDRESS"}) {
      if (name == known) return true;
    }
    return false;
  }

  // Apple's own labels, "_$!<Mobile>!$_", as words; a user's own label as it is.
  std::string GroupLabel(const Property& property) const {
    if (property.group.empty()) return "";
    const auto found = groupLabels_.find(property.group);
    if (found == groupLabels_.end()) return "";
    std::string label = found->second;
    if (label.starts_with("_$!<") && label.ends_with(">!$_")) label = label.substr(4, label.size() - 8);
    return label;
  }

  // The messaging properties of older vCards, by the service they name.
  // The people other programs name in properties of their own, as RELATED's types.
  static const char* Relation(const std::string& name) {
    for (const char* who : {"spouse", "manager", "assistant"}) {
      const std::string upper = AsciiUpper(who);
      if (name == "X-" + upper || name == "X-MS-" + upper || name == "X-EVOLUTION-" + upper) return who;
    }
    return nullptr;
  }

  static const char* MessagingService(const std::string& name) {
    struct Service {
      const char* property;
      const char* service;
    };
    static constexpr Service kServices[] = {{"X-JABBER", "Jabber"},
                                            {"X-SKYPE", "Skype"},
                                            {"X-SKYPE-USERNAME", "Skype"},
                                            {"X-AIM", "AIM"},
                                            {"X-ICQ", "ICQ"},
                                            {"X-MSN", "MSN"},
                                            {"X-YAHOO", "Yahoo"},
                                            {"X-GTALK", "Google Talk"},
                                            {"X-GOOGLE-TALK", "Google Talk"},
                                            {"X-TWITTER", "Twitter"},
                                            {"X-QQ", "QQ"}};
    for (const Service& known : kServices) {
      if (name == known.property) return known.service;
    }
    return nullptr;
  }

  // A property the contact holds one of: the first is kept, and a further one that says
  // something else has no place on it (Android writes a second ORG), so it is reported.
  bool KeepOnce(std::string& field, std::string value, FieldSource& source) {
    if (!field.empty()) return field == value;
    field = std::move(value);
    Note(source);
    return true;
  }

  // The property being applied as the source of a field, when sources are asked for.
  void Note(FieldSource& source) const {
    if (withSources_) source = at_;
  }
  void Note(std::vector<FieldSource>& sources, size_t count) const {
    if (withSources_) sources.resize(count, FieldSource{}), sources[count - 1] = at_;
  }

  // Places the property on the contact; false when it has no place there.
  bool Apply(const Property& property) {
    const std::string& name = property.name;
    if (IsBinaryVCardValue(property)) return false;
    if (ApplyMore(property)) return true;
    if (name == "FN") {
      return KeepOnce(contact_.formattedName, Text(property), contact_.from.formattedName);
    } else if (name == "N") {
      const auto parts = Components(property);
      contact_.family = Component(parts, 0);
      contact_.given = Component(parts, 1);
      contact_.additional = Component(parts, 2);
      contact_.prefixes = Component(parts, 3);
      contact_.suffixes = Component(parts, 4);
      Note(contact_.from.name);
    } else if (name == "ORG") {
      const auto parts = Components(property);
      std::string organisation;
      for (size_t k = 0; k < parts.size(); ++k) {
        const std::string unit = Component(parts, k, ", ");
        if (!unit.empty()) organisation += (organisation.empty() ? "" : ", ") + unit;
      }
      return KeepOnce(contact_.organisation, std::move(organisation), contact_.from.organisation);
    } else if (name == "ADR") {
      ReadAddress(property);
    } else if (name == "LABEL") {
      bool preferred = false;
      labels_.push_back({property.group, TypesOf(property, preferred), Text(property), at_});
    } else if (name == "TEL" || name == "X-MS-TEL") {  // Outlook's for a kind TEL has no type for
      bool preferred = false;
      ContactPhone phone{TypesOf(property, preferred), Text(property), CustomLabel(property)};
      if (phone.number.compare(0, 4, "tel:") == 0) phone.number.erase(0, 4);
      contact_.phones.push_back(std::move(phone));
      Note(contact_.from.phones, contact_.phones.size());
    } else if (name == "EMAIL") {
      std::string email = Text(property);
      if (email.compare(0, 7, "mailto:") == 0) email.erase(0, 7);
      contact_.emails.push_back(email);
      Note(contact_.from.emails, contact_.emails.size());
    } else if (name == "URL") {
      contact_.urls.push_back(Text(property));
      Note(contact_.from.urls, contact_.urls.size());
    } else if (name == "BDAY") {
      return KeepOnce(contact_.birthday, Birthday(Text(property), property), contact_.from.birthday);
    } else if (name == "NOTE") {
      if (!contact_.note.empty()) contact_.note += "\n";
      contact_.note += Text(property);
      Note(contact_.from.notes, contact_.from.notes.size() + 1);
    } else {
      return false;
    }
    return true;
  }

  // A phone's label of the user's own: not one of the kinds the types already say.
  std::string CustomLabel(const Property& property) const {
    const std::string label = GroupLabel(property);
    const std::string lower = AsciiLower(label);
    for (const char* standard : {"", "mobile", "iphone", "home", "work", "main", "homefax", "workfax",
                                 "otherfax", "pager", "other", "cell", "fax"}) {
      if (lower == standard) return "";
    }
    return label;
  }

  // The properties of titles, nicknames, messaging, relations and anniversaries.
  bool ApplyMore(const Property& property) {
    const std::string& name = property.name;
    if (name == "TITLE") {
      return KeepOnce(contact_.title, Text(property), contact_.from.title);
    } else if (name == "ROLE") {
      return KeepOnce(contact_.role, Text(property), contact_.from.role);
    } else if (name == "NICKNAME") {
      int item = 0;
      for (const std::vector<std::string>& part : Components(property)) {
        for (const std::string& nickname : part) {
          if (!nickname.empty()) {
            contact_.nicknames.push_back(nickname);
            Note(contact_.from.nicknames, contact_.nicknames.size());
            if (withSources_) contact_.from.nicknames.back().item = item;
          }
          ++item;
        }
      }
    } else if (name == "ANNIVERSARY" || name == "X-ANNIVERSARY" || name == "X-MS-ANNIVERSARY" ||
               name == "X-EVOLUTION-ANNIVERSARY") {
      return KeepOnce(contact_.anniversary, Birthday(Text(property), property), contact_.from.anniversary);
    } else if (name == "X-ABDATE") {
      const std::string label = GroupLabel(property);
      if (AsciiLower(label) != "anniversary") return false;
      return KeepOnce(contact_.anniversary, Birthday(Text(property), property), contact_.from.anniversary);
    } else if (name == "IMPP" || name == "X-MS-IMADDRESS") {
      contact_.ims.push_back(Text(property));
      Note(contact_.from.ims, contact_.ims.size());
    } else if (const char* service = MessagingService(name)) {
      contact_.ims.push_back(std::string(service) + ": " + Text(property));
      Note(contact_.from.ims, contact_.ims.size());
    } else if (name == "RELATED") {
      bool preferred = false;
      const std::vector<std::string> types = TypesOf(property, preferred);
      contact_.related.push_back({types.empty() ? "" : types.front(), Text(property)});
      Note(contact_.from.related, contact_.related.size());
    } else if (const char* relation = Relation(name)) {
      contact_.related.push_back({relation, Text(property)});
      Note(contact_.from.related, contact_.related.size());
    } else if (name == "X-ABRELATEDNAMES") {
      contact_.related.push_back({GroupLabel(property), Text(property)});
      Note(contact_.from.related, contact_.related.size());
    } else if (name == "X-ANDROID-CUSTOM") {
      // "vnd.android.cursor.item/nickname;Bobby;1;;;;;;;;;;;;;" and ".../relation;Anna;14;Aunt;..."
      const auto parts = Components(property);
      const std::string kind = Component(parts, 0);
      const std::string value = Component(parts, 1);
      if (value.empty()) return true;
      if (kind == "vnd.android.cursor.item/nickname") {
        contact_.nicknames.push_back(value);
        Note(contact_.from.nicknames, contact_.nicknames.size());
        if (withSources_) contact_.from.nicknames.back().item = -1;  // not a plain list
      } else if (kind == "vnd.android.cursor.item/relation") {
        contact_.related.push_back({Component(parts, 3), value});
        Note(contact_.from.related, contact_.related.size());
      } else {
        return false;
      }
    } else {
      return false;
    }
    return true;
  }

  // "19800517" and "1980-05-17T00:00:00Z" as "1980-05-17"; "--0517" as "--05-17".
  // Apple's phones write a date without a year in the year 1604 (and say so in
  // X-APPLE-OMIT-YEAR); it is read as a date without a year.
  static std::string Birthday(std::string text, const Property& property) {
    const size_t time = text.find('T');
    if (time != std::string::npos) text.erase(time);
    text = Birthday(text);
    const Parameter* omit = FindVCardParameter(property, "X-APPLE-OMIT-YEAR");
    const std::string omitted = omit != nullptr && !omit->values.empty() ? omit->values.front() : "1604";
    if (text.size() == 10 && text.compare(0, 4, omitted) == 0 && text[4] == '-') text = "--" + text.substr(5);
    return text;
  }

  static std::string Birthday(std::string text) {
    const bool digits = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (text.size() == 8 && digits)
      return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
    if (text.size() == 6 && text.compare(0, 2, "--") == 0)
      return "--" + text.substr(2, 2) + "-" + text.substr(4, 2);
    return text;
  }

  void ReadAddress(const Property& property) {
    const auto parts = Components(property);
    ContactAddress address;
    address.types = TypesOf(property, address.preferred);
    // The extended address, the street (which may hold several lines), then the post office box.
    for (size_t k : {size_t{1}, size_t{2}, size_t{0}}) {
      if (k >= parts.size()) continue;
      for (const std::string& value : parts[k]) {
        std::string_view rest = value;
        while (true) {
          const size_t end = rest.find('\n');
          std::string line(rest.substr(0, end));
          if (!line.empty() && line.back() == '\r') line.pop_back();
          const bool boxNumber = k == 0 && line.find_first_not_of("0123456789") == std::string::npos;
          if (!line.empty()) address.street.push_back(boxNumber ? "PO Box " + line : line);
          if (end == std::string_view::npos) break;
          rest.remove_prefix(end + 1);
        }
      }
    }
    address.locality = Component(parts, 3);
    address.region = Component(parts, 4);
    address.postcode = Component(parts, 5);
    address.country = Component(parts, 6);
    if (const Parameter* label = FindVCardParameter(property, "LABEL")) {
      if (!label->values.empty()) address.label = LabelParameter(label->values);
    }
    contact_.addresses.push_back(std::move(address));
    addressGroups_.push_back(property.group);
    Note(contact_.from.addresses, contact_.addresses.size());
  }

  // A 4.0 LABEL parameter: commas inside it were split as a list; ^n, ^' and ^^ and \n undone.
  static std::string LabelParameter(const std::vector<std::string>& values) {
    std::string joined;
    for (size_t k = 0; k < values.size(); ++k) joined += (k == 0 ? "" : ",") + values[k];
    std::string out;
    for (size_t k = 0; k < joined.size(); ++k) {
      const char c = joined[k];
      const char next = k + 1 < joined.size() ? joined[k + 1] : '\0';
      if (c == '^' && (next == 'n' || next == 'N')) {
        out += '\n', ++k;
      } else if (c == '^' && next == '\'') {
        out += '"', ++k;
      } else if (c == '^' && next == '^') {
        out += '^', ++k;
      } else if (c == '\\' && (next == 'n' || next == 'N')) {
        out += '\n', ++k;
      } else {
        out += c;
      }
    }
    return out;
  }

  // A 3.0 or 2.1 LABEL goes to the address of its group, else the one of its types,
  // else the only address when it names no type; else it is an address of its own.
  void AttachLabels() {
    for (const Label& label : labels_) {
      ContactAddress* target = nullptr;
      auto& addresses = contact_.addresses;
      for (size_t k = 0; k < addresses.size() && target == nullptr; ++k) {
        if (!label.group.empty() && addressGroups_[k] == label.group) target = &addresses[k];
      }
      for (size_t k = 0; k < addresses.size() && target == nullptr; ++k) {
        if (addresses[k].label.empty() && addresses[k].types == label.types) target = &addresses[k];
      }
      if (target == nullptr && label.types.empty() && addresses.size() == 1 && addresses[0].label.empty()) {
        target = &addresses[0];
      }
      if (target == nullptr) {
        addresses.push_back(ContactAddress{.types = label.types,
                                           .preferred = false,
                                           .street = {},
                                           .locality = {},
                                           .region = {},
                                           .postcode = {},
                                           .country = {},
                                           .label = {}});
        addressGroups_.push_back(label.group);
        target = &addresses.back();
        if (withSources_) contact_.from.addresses.resize(addresses.size());
      }
      target->label = label.text;
      if (withSources_) {
        contact_.from.labels.resize(addresses.size());
        contact_.from.labels[static_cast<size_t>(target - addresses.data())] = label.source;
      }
    }
  }

  struct Label {
    std::string group;
    std::vector<std::string> types;
    std::string text;
    FieldSource source;
  };

  int64_t cardNumber_;
  bool withSources_ = false;
  FieldSource at_;                  // the property being applied
  Version version_ = Version::k30;  // a card that names no version is read as 3.0
  std::vector<Property> properties_;
  std::vector<Label> labels_;
  std::vector<std::string> addressGroups_;
  std::map<std::string, std::string> groupLabels_;  // group -> its X-ABLabel
  std::vector<std::string> leftOut_;
  mutable bool windows1252_ = false;  // a value read as Windows-1252
  Contact contact_;
};

// Whether the physical line `last` ends in a soft line break of the property that
// `line` begins.
bool EndsSoftBreak(std::string_view line, std::string_view last) {
  if (last.empty() || last.back() != '=') return false;
  const size_t colon = line.find(':');
  const std::string head = AsciiUpper(line.substr(0, colon));
  return head.find("QUOTED-PRINTABLE") != std::string::npos;
}

// The upper-case name of the property a line begins, without its group.
std::string PropertyNameOf(std::string_view line) {
  std::string_view name = line.substr(0, line.find_first_of(";:"));
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos) name.remove_prefix(dot + 1);
  return AsciiUpper(name);
}

bool HoldsBinary(const std::string& name) {
  return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

// Whether the property a line begins has a base64 value: ENCODING=BASE64, or 2.1's bare BASE64.
// Every line asks, so "64" is looked for first and nothing is copied.
bool IsBase64Head(std::string_view line) {
  const std::string_view head = line.substr(0, line.find(':'));
  for (size_t at = head.find("64"); at != std::string_view::npos; at = head.find("64", at + 1)) {
    if (at >= 4 && AsciiLower(head.substr(at - 4, 4)) == "base") return true;
  }
  return false;
}

// The length of a base64 value's text without its padding and white space; a length
// that leaves one character over cannot be whole.
bool Base64CutShort(std::string_view value) {
  size_t characters = 0;
  for (const char c : value) characters += c != '=' && c != ' ' && c != '\t';
  return characters % 4 == 1;
}

std::string ReadCards(std::string_view text, const ContactSink& take, std::vector<std::string>* passedOver,
                      VCardPosition* position, bool withSources) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int64_t lineNumber = position ? position->lines : 0;  // of the last physical line taken
  // A line ends at LF, CR LF, a bare CR, or CR CR LF as some phones write it.
  // Measured eight bytes at a time: a search for either byte of a set goes byte by byte.
  auto lineEnd = [&text]() {
    const size_t end = LeadingNoneOf(text, '\r', '\n', '\r', '\n');
    return end == text.size() ? std::string_view::npos : end;
  };
  // The next physical line without its line end; nothing at the end of the text.
  auto nextLine = [&text, &lineNumber, &lineEnd]() -> std::optional<std::string_view> {
    if (text.empty()) return std::nullopt;
    size_t end = lineEnd();
    const std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      end = text.size();
    } else {
      while (end < text.size() && text[end] == '\r') ++end;
      if (end < text.size() && text[end] == '\n') ++end;
    }
    text.remove_prefix(end);
    ++lineNumber;
    return line;
  };
  auto peekLine = [&text, &lineEnd]() -> std::string_view { return text.substr(0, lineEnd()); };
  try {
    std::optional<CardReader> card;
    std::vector<std::pair<CardReader, int64_t>> outer;  // cards a nested one is inside, with their lines
    struct Ended {
      int64_t number;
      Contact contact;
      std::vector<std::string> leftOut;
    };
    std::vector<Ended> waiting;  // cards ended while the card around them goes on
    int64_t cardCount = position ? position->cards : 0;
    int64_t cardLine = 0;
    int nestedDepth = 0;      // inside an AGENT's vCard
    bool nestedNext = false;  // after "AGENT:", whose vCard may begin on the next line
    std::string line;
    while (const std::optional<std::string_view> first = nextLine()) {
      const int64_t number = lineNumber;
      // Past kLongestVCardProperty the pieces are only counted, not kept.
      size_t length = 0;
      auto append = [&](std::string_view piece) {
        length += piece.size();
        if (line.size() <= kLongestVCardProperty)
          line.append(piece.substr(0, kLongestVCardProperty + 1 - line.size()));
      };
      line.clear();
      append(*first);
      std::string_view last = *first;
      // 2.1 lets base64 lines go unindented: the value then runs to its blank line (base64
      // holds no colon, so a line with one is a property and ends it too).
      const bool base64 = card && IsBase64Head(line);
      while (!text.empty()) {
        const std::string_view next = peekLine();
        if (base64 && !next.empty() && next.find(':') == std::string_view::npos) {
          last = *nextLine();
          append(TrimWhiteSpace(last));
        } else if (base64 && TrimWhiteSpace(next).empty()) {
          nextLine();
          break;
        } else if (EndsSoftBreak(line, last)) {
          if (line.size() == length) line.pop_back();
          --length;
          last = *nextLine();
          append(last);
        } else if (!next.empty() && (next[0] == ' ' || next[0] == '\t')) {
          last = nextLine()->substr(1);
          append(last);
        } else {
          break;
        }
      }
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      auto where = [&]() {
        return card ? "card " + std::to_string(card->number()) + " (line " + std::to_string(number) + ")"
                    : "line " + std::to_string(number);
      };
      if (length > kLongestVCardProperty) {
        const std::string name = PropertyNameOf(line);
        if (card && HoldsBinary(name)) {
          card->LeaveOut(name + " of " + std::to_string(length) + " bytes passed over (longer than " +
                         std::to_string(kLongestVCardProperty) + " bytes)");
          continue;
        }
        throw ReadProblem{where() + ": property " + VisibleExcerpt(name) + ": longer than " +
                          std::to_string(kLongestVCardProperty) + " bytes"};
      }
      // An AGENT's own vCard (2.1 writes it inside the card) is part of that property,
      // which the card has no line for: its lines are passed over, the AGENT reported.
      if (card && nestedDepth > 0) {
        if (IsVCardLine(line, "BEGIN:VCARD") || OpensNestedVCard(line) == NestedVCard::kOpened) ++nestedDepth;
        if (IsVCardLine(line, "END:VCARD")) --nestedDepth;
        continue;
      }
      if (card && nestedNext) {
        nestedNext = false;
        if (IsVCardLine(line, "BEGIN:VCARD")) {
          nestedDepth = 1;
          continue;
        }
      }
      if (card) {
        const NestedVCard opens = OpensNestedVCard(line);
        nestedNext = opens == NestedVCard::kNext;
        if (opens == NestedVCard::kOpened) nestedDepth = 1;
      }
      std::optional<Property> property = SplitVCardLine(line, number);
      if (!property) {
        // Other readers pass over such a line; so does this one, and says so.
        if (passedOver != nullptr) {
          passedOver->push_back(where() + ": \"" + VisibleText(line.substr(0, 40)) +
                                "\" is not a property (it has no colon), passed over");
        }
        continue;
      }
      if (property->name == "BEGIN" && AsciiUpper(property->value) == "VCARD") {
        // A vCard inside a vCard that is no AGENT's is a contact of its own; the card
        // around it goes on after its END.
        if (card) {
          outer.push_back({std::move(*card), cardLine});
          card.reset();
        }
        card.emplace(++cardCount, withSources);
        cardLine = number;
      } else if (property->name == "END" && AsciiUpper(property->value) == "VCARD") {
        if (!card) throw ReadProblem{where() + ": END:VCARD without its BEGIN:VCARD"};
        std::vector<std::string> leftOut = card->leftOut();
        const int64_t ended = card->number();
        waiting.push_back({ended, card->Finish(), std::move(leftOut)});
        card.reset();
        if (!outer.empty()) {
          card.emplace(std::move(outer.back().first));
          cardLine = outer.back().second;
          outer.pop_back();
        } else {
          // The cards inside this one are taken after it, in the order they began.
          std::sort(waiting.begin(), waiting.end(),
                    [](const Ended& a, const Ended& b) { return a.number < b.number; });
          for (Ended& one : waiting) take(std::move(one.contact), one.leftOut);
          waiting.clear();
        }
      } else if (!card) {
        throw ReadProblem{where() + ": property " + VisibleExcerpt(property->name) +
                          " outside a card (no BEGIN:VCARD)"};
      } else {
        if (IsBinaryVCardValue(*property) && Base64CutShort(property->value))
          card->LeaveOut(property->name + " cut short (its base64 text ends inside a byte)");
        card->Take(std::move(*property));
      }
    }
    if (card) {
      // The outermost card not ended is named: an inner one may only be waiting for it.
      const int64_t begun = outer.empty() ? cardLine : outer.front().second;
      throw ReadProblem{"card " +
                        std::to_string(outer.empty() ? card->number() : outer.front().first.number()) +
                        " (line " + std::to_string(begun) + "): the text ends before its END:VCARD"};
    }
    if (cardCount == 0) throw ReadProblem{"no card in it (no BEGIN:VCARD)"};
    if (position) *position = {lineNumber, cardCount};
  } catch (const ReadProblem& problem) {
    return problem.text;
  }
  return "";
}

}  // namespace

std::string ReadVCardsEach(std::string_view text, const ContactSink& take,
                           std::vector<std::string>* passedOver, VCardPosition* position) {
  return ReadCards(text, take, passedOver, position, false);
}

std::optional<Contact> ReadVCardWithSources(std::string_view card) {
  std::optional<Contact> read;
  const std::string problem = ReadCards(
      card, [&read](Contact contact, const std::vector<std::string>&) { read = std::move(contact); }, nullptr,
      nullptr, true);
  if (!problem.empty()) return std::nullopt;
  return read;
}

VCardRead ReadVCards(std::string_view text) {
  VCardRead out;
  out.problem = ReadVCardsEach(text, [&out](Contact contact, const std::vector<std::string>&) {
    out.contacts.push_back(std::move(contact));
  });
  if (!out.problem.empty()) out.contacts.clear();
  return out;
}

namespace {

std::string Escaped(std::string_view text) {
  return EscapeVCardText(text);
}

// A 4.0 parameter value between quotes: line breaks as \n, quotes as ^'.
std::string QuotedParameter(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"') {
      out += "^'";
    } else if (c == '^') {
      out += "^^";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out + "\"";
}

std::string TypeList(const std::vector<std::string>& types, VCardVersion version) {
  std::string out;
  for (const std::string& type : types) {
    if (!out.empty()) out += ',';
    out += version == VCardVersion::k30 ? AsciiUpper(type) : AsciiLower(type);
  }
  return out.empty() ? "" : ";TYPE=" + out;
}

}  // namespace

std::string WriteVCard(const Contact& contact, VCardVersion version, std::string_view uid) {
  const bool v3 = version == VCardVersion::k30;
  std::string out;
  AppendFoldedVCardLine(out, "BEGIN:VCARD");
  AppendFoldedVCardLine(out, v3 ? "VERSION:3.0" : "VERSION:4.0");
  if (!uid.empty()) AppendFoldedVCardLine(out, "UID:" + Escaped(uid));
  AppendFoldedVCardLine(out, "FN:" + Escaped(contact.formattedName));
  AppendFoldedVCardLine(out, "N:" + Escaped(contact.family) + ";" + Escaped(contact.given) + ";" +
                                 Escaped(contact.additional) + ";" + Escaped(contact.prefixes) + ";" +
                                 Escaped(contact.suffixes));
  if (!contact.organisation.empty()) AppendFoldedVCardLine(out, "ORG:" + Escaped(contact.organisation));
  for (const ContactAddress& address : contact.addresses) {
    std::string street;
    for (const std::string& line : address.street) street += (street.empty() ? "" : "\n") + line;
    std::vector<std::string> types = address.types;
    if (address.preferred) types.push_back("pref");
    std::string head = "ADR" + TypeList(types, version);
    if (!v3 && !address.label.empty()) head += ";LABEL=" + QuotedParameter(address.label);
    AppendFoldedVCardLine(out, head + ":;;" + Escaped(street) + ";" + Escaped(address.locality) + ";" +
                                   Escaped(address.region) + ";" + Escaped(address.postcode) + ";" +
                                   Escaped(address.country));
    if (v3 && !address.label.empty())
      AppendFoldedVCardLine(out, "LABEL" + TypeList(types, version) + ":" + Escaped(address.label));
  }
  if (!contact.title.empty()) AppendFoldedVCardLine(out, "TITLE:" + Escaped(contact.title));
  if (!contact.role.empty()) AppendFoldedVCardLine(out, "ROLE:" + Escaped(contact.role));
  // A label of the user's own goes with its property in a group, as phones write it.
  int group = 0;
  for (const ContactPhone& phone : contact.phones) {
    const std::string item = phone.label.empty() ? "" : "item" + std::to_string(++group);
    AppendFoldedVCardLine(out, (item.empty() ? "" : item + ".") + "TEL" + TypeList(phone.types, version) +
                                   ":" + Escaped(phone.number));
    if (!item.empty()) AppendFoldedVCardLine(out, item + ".X-ABLabel:" + Escaped(phone.label));
  }
  for (size_t k = 0; k < contact.emails.size(); ++k) {
    std::vector<std::string> types =
        k < contact.emailTypes.size() ? contact.emailTypes[k] : std::vector<std::string>{};
    if (v3) types.insert(types.begin(), "internet");
    AppendFoldedVCardLine(out, "EMAIL" + TypeList(types, version) + ":" + Escaped(contact.emails[k]));
  }
  for (const std::string& url : contact.urls) AppendFoldedVCardLine(out, "URL:" + Escaped(url));
  if (!contact.nicknames.empty()) {
    std::string nicknames;
    for (const std::string& nickname : contact.nicknames)
      nicknames += (nicknames.empty() ? "" : ",") + Escaped(nickname);
    AppendFoldedVCardLine(out, "NICKNAME:" + nicknames);
  }
  for (const std::string& im : contact.ims) AppendFoldedVCardLine(out, "IMPP:" + Escaped(im));
  for (const ContactRelation& relation : contact.related) {
    if (!v3) {
      const std::vector<std::string> how =
          relation.how.empty() ? std::vector<std::string>{} : std::vector<std::string>{relation.how};
      AppendFoldedVCardLine(out,
                            "RELATED" + TypeList(how, version) + ";VALUE=text:" + Escaped(relation.name));
      continue;
    }
    const std::string item = "item" + std::to_string(++group);
    AppendFoldedVCardLine(out, item + ".X-ABRELATEDNAMES:" + Escaped(relation.name));
    if (!relation.how.empty()) AppendFoldedVCardLine(out, item + ".X-ABLabel:" + Escaped(relation.how));
  }
  if (!contact.birthday.empty()) AppendFoldedVCardLine(out, "BDAY:" + Escaped(contact.birthday));
  if (!contact.anniversary.empty())
    AppendFoldedVCardLine(out, (v3 ? "X-ANNIVERSARY:" : "ANNIVERSARY:") + Escaped(contact.anniversary));
  if (!contact.note.empty()) AppendFoldedVCardLine(out, "NOTE:" + Escaped(contact.note));
  AppendFoldedVCardLine(out, "END:VCARD");
  return out;
}

}  // namespace norvella
