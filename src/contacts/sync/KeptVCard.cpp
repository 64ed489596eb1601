// The properties are compared in kinds, as the card's lines give them: the name (FN),
// its parts (N, which follow line 1), the organisation, the addresses with their labels,
// the phones, e-mail and web addresses, the birthday and the note. A kind that changed
// replaces all the base's lines of that kind where the first of them stood, and takes
// along the lines grouped with them (a phone's "item1.X-ABLabel"), which would name
// nothing once their property is gone. A rewrite also renews the REV the base holds.
#include "contacts/sync/KeptVCard.h"

#include <array>
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "base/Text.h"
#include "contacts/CardContact.h"
#include "contacts/vcard/VCardConversion.h"
#include "contacts/vcard/VCardText.h"

namespace norvella {

namespace {

bool SamePhones(const Contact& a, const Contact& b) {
  if (a.phones.size() != b.phones.size()) return false;
  for (size_t k = 0; k < a.phones.size(); ++k) {
    if (a.phones[k].number != b.phones[k].number || a.phones[k].types != b.phones[k].types) return false;
  }
  return true;
}

bool SameAddresses(const Contact& a, const Contact& b) {
  if (a.addresses.size() != b.addresses.size()) return false;
  for (size_t k = 0; k < a.addresses.size(); ++k) {
    const ContactAddress& x = a.addresses[k];
    const ContactAddress& y = b.addresses[k];
    if (x.street != y.street || x.locality != y.locality || x.region != y.region ||
        x.postcode != y.postcode || x.country != y.country || x.label != y.label || x.types != y.types ||
        x.preferred != y.preferred)
      return false;
  }
  return true;
}

struct Kind {
  std::vector<const char*> names;
  std::function<bool(const Contact&, const Contact&)> same;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {{"FN"}, [](const Contact& a, const Contact& b) { return a.formattedName == b.formattedName; }},
      {{"N"},
       [](const Contact& a, const Contact& b) {
         return a.family == b.family && a.given == b.given && a.additional == b.additional &&
                a.prefixes == b.prefixes && a.suffixes == b.suffixes;
       }},
      {{"ORG"}, [](const Contact& a, const Contact& b) { return a.organisation == b.organisation; }},
      {{"ADR", "LABEL"}, SameAddresses},
      {{"TEL", "X-MS-TEL"}, SamePhones},
      {{"EMAIL"}, [](const Contact& a, const Contact& b) { return a.emails == b.emails; }},
      {{"URL"}, [](const Contact& a, const Contact& b) { return a.urls == b.urls; }},
      {{"BDAY"}, [](const Contact& a, const Contact& b) { return a.birthday == b.birthday; }},
      {{"NOTE"}, [](const Contact& a, const Contact& b) { return a.note == b.note; }},
  };
  return kinds;
}

// The kind a property name belongs to, or -1.
int KindOf(const std::string& name) {
  const std::vector<Kind>& kinds = Kinds();
  for (size_t k = 0; k < kinds.size(); ++k) {
    for (const char* listed : kinds[k].names) {
      if (name == listed) return static_cast<int>(k);
    }
  }
  return -1;
}

// The group of a content line ("item1" of "item1.TEL;TYPE=CELL:..."), "" for none.
std::string GroupOf(std::string_view raw) {
  const std::string_view name = raw.substr(0, raw.find_first_of(";:"));
  const size_t dot = name.find('.');
  return dot == std::string_view::npos ? "" : AsciiUpper(name.substr(0, dot));
}

// REV as of now, in the form of the card's version.
std::string RevisionLine(VCardSyntax syntax) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, syntax == VCardSyntax::k40 ? "%Y%m%dT%H%M%SZ" : "%Y-%m-%dT%H:%M:%SZ",
                &utc);
  return std::string("REV:").append(stamp).append("\r\n");
}

// Which kinds of property the card's lines changed, read back as contacts.
std::vector<bool> ChangedKinds(const Contact& before, const Contact& now) {
  const std::vector<Kind>& kinds = Kinds();
  std::vector<bool> changed(kinds.size());
  for (size_t k = 0; k < kinds.size(); ++k) changed[k] = !kinds[k].same(before, now);
  return changed;
}

}  // namespace

std::optional<std::string> MergedVCard(std::string_view lastVCard, std::string_view theirs,
                                       const Card& lastCard, const Card& card, VCardVersion version,
                                       std::string_view uid) {
  const std::vector<std::string_view> lastTexts = VCardTexts(lastVCard);
  const std::vector<std::string_view> theirTexts = VCardTexts(theirs);
  if (lastTexts.size() != 1 || theirTexts.size() != 1) return std::nullopt;
  const std::vector<bool> changed = ChangedKinds(ContactFromCard(lastCard), ContactFromCard(card));
  const std::vector<VCardContentLine> lastLines = VCardContentLines(lastTexts.front());
  const std::vector<VCardContentLine> theirLines = VCardContentLines(theirTexts.front());
  // The groups whose lines go with a property of a kind the card changed, on either side.
  std::set<std::string> ourGroups;
  for (const auto* lines : {&lastLines, &theirLines}) {
    for (const VCardContentLine& line : *lines) {
      const int kind = KindOf(line.name);
      if (kind >= 0 && changed[kind] && !GroupOf(line.raw).empty()) ourGroups.insert(GroupOf(line.raw));
    }
  }
  // Their change is elsewhere when every line of those kinds and groups is as it was.
  auto ours = [&](const std::vector<VCardContentLine>& lines) {
    std::multiset<std::string_view> raws;
    for (const VCardContentLine& line : lines) {
      const int kind = KindOf(line.name);
      if ((kind >= 0 && changed[kind]) || ourGroups.count(GroupOf(line.raw)) != 0) raws.insert(line.raw);
    }
    return raws;
  };
  if (ours(lastLines) != ours(theirLines)) return std::nullopt;
  return KeptVCard(theirs, lastCard, card, version, uid);
}

std::string KeptVCard(std::string_view lastVCard, const Card& lastCard, const Card& card,
                      VCardVersion version, std::string_view uid) {
  const Contact now = ContactFromCard(card);
  if (VCardTexts(lastVCard).empty()) return WriteVCard(now, version, uid);
  const VCardSyntax baseSyntax = VCardSyntaxOf(VCardTexts(lastVCard).front());
  const std::string fresh =
      WriteVCard(now, baseSyntax == VCardSyntax::k40 ? VCardVersion::k40 : VCardVersion::k30, uid);
  const std::vector<VCardContentLine> freshLines = VCardContentLines(fresh);

  const std::vector<Kind>& kinds = Kinds();
  const std::vector<bool> changed = ChangedKinds(ContactFromCard(lastCard), now);
  std::vector<bool> written(kinds.size(), false);
  auto writeKind = [&](std::string& out, size_t kind) {
    written[kind] = true;
    for (const VCardContentLine& line : freshLines) {
      if (KindOf(line.name) != static_cast<int>(kind)) continue;
      out += baseSyntax == VCardSyntax::k21 ? VCardLinesIn21(line.raw) : std::string(line.raw);
    }
  };

  const std::vector<VCardContentLine> baseLines = VCardContentLines(VCardTexts(lastVCard).front());
  std::set<std::string> goneGroups;
  bool anyChanged = false;
  for (const VCardContentLine& line : baseLines) {
    const int kind = KindOf(line.name);
    if (kind >= 0 && changed[kind] && !GroupOf(line.raw).empty()) goneGroups.insert(GroupOf(line.raw));
  }
  for (size_t k = 0; k < kinds.size(); ++k) anyChanged = anyChanged || changed[k];

  std::string out;
  bool uidWritten = false;
  const std::string uidLine = "UID:" + std::string(uid) + "\r\n";
  for (const VCardContentLine& line : baseLines) {
    if (line.name == "REV" && anyChanged) {
      out += RevisionLine(baseSyntax);
      continue;
    }
    if (KindOf(line.name) < 0 && !goneGroups.empty() && goneGroups.count(GroupOf(line.raw)) != 0) continue;
    if (line.name == "UID") {
      if (!uidWritten) out += VCardUid(line.raw) == uid ? std::string(line.raw) : uidLine;
      uidWritten = true;
      continue;
    }
    if (line.name == "END") {
      if (!uidWritten) out += uidLine;
      for (size_t k = 0; k < kinds.size(); ++k) {
        if (changed[k] && !written[k]) writeKind(out, k);
      }
      out += line.raw;
      break;
    }
    const int kind = KindOf(line.name);
    if (kind < 0 || !changed[kind]) {
      out += line.raw;
    } else if (!written[kind]) {
      writeKind(out, kind);
    }
  }
  return out;
}

}  // namespace norvella
