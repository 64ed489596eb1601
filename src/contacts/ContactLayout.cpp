// Each side is filled from a list of items in the rule's order; an item is one line of
// text that may wrap onto the following lines of its side. Items that do not fit (or
// the part of one that does not) are reported by side, in the user's own text.
#include "contacts/ContactLayout.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>

#include "base/ByteRuns.h"
#include "base/Cp437.h"
#include "base/Text.h"
#include "base/VisibleText.h"
#include "contacts/CardText.h"
#include "contacts/ContactDates.h"

namespace norvella {

namespace {

// The lines a 3½ x 1 inch label prints of the FRONT.
constexpr int kLabelLines = 6;

// The items a loss line quotes, each cut to kLongestQuote characters; the rest are counted.
constexpr size_t kQuotedPieces = 10;

// The three forms, by example: "Boston, MA 02110" on one line; "80331 München" on one line;
// "London" with the postcode on a line of its own below it.
enum class PostStyle { kLocalityRegionPostcode, kPostcodeLocality, kLocalityThenPostcode };

// How the post of a country writes the locality line; countries not listed (and an
// address without a country) get the form of the United States.
PostStyle StyleOf(std::string_view country) {
  // The country is passed through AsciiLower before it is looked up, so an entry with an ASCII
  // capital could never match. The Czech names stand here with both forms of their accented first
  // letter.
  static const char* const kPostcodeFirst[] = {"de",
                                               "deu",
                                               "germany",
                                               "deutschland",
                                               "at",
                                               "aut",
                                               "austria",
                                               "österreich",
                                               "ch",
                                               "che",
                                               "switzerland",
                                               "schweiz",
                                               "suisse",
                                               "svizzera",
                                               "fr",
                                               "fra",
                                               "france",
                                               "it",
                                               "ita",
                                               "italy",
                                               "italia",
                                               "es",
                                               "esp",
                                               "spain",
                                               "españa",
                                               "nl",
                                               "nld",
                                               "netherlands",
                                               "the netherlands",
                                               "nederland",
                                               "be",
                                               "bel",
                                               "belgium",
                                               "belgië",
                                               "belgique",
                                               "lu",
                                               "luxembourg",
                                               "dk",
                                               "dnk",
                                               "denmark",
                                               "danmark",
                                               "no",
                                               "nor",
                                               "norway",
                                               "norge",
                                               "se",
                                               "swe",
                                               "sweden",
                                               "sverige",
                                               "fi",
                                               "fin",
                                               "finland",
                                               "suomi",
                                               "pl",
                                               "pol",
                                               "poland",
                                               "polska",
                                               "cz",
                                               "cze",
                                               "czech republic",
                                               "czechia",
                                               "česko",
                                               "česká republika",
                                               "Česká republika",
                                               "Česko",
                                               "ceska republika",
                                               "slovensko",
                                               "slovenská republika",
                                               "svk",
                                               "hun",
                                               "pt",
                                               "prt",
                                               "portugal",
                                               "is",
                                               "iceland",
                                               "hu",
                                               "hungary",
                                               "magyarország",
                                               "gr",
                                               "greece",
                                               "sk",
                                               "slovakia",
                                               "si",
                                               "slovenia",
                                               "hr",
                                               "croatia",
                                               "mx",
                                               "mexico",
                                               "méxico",
                                               "br",
                                               "brazil",
                                               "brasil",
                                               "ar",
                                               "argentina",
                                               "ru",
                                               "russia",
                                               "tr",
                                               "turkey"};
  static const char* const kPostcodeBelow[] = {"gb",
                                               "gbr",
                                               "uk",
                                               "united kingdom",
                                               "england",
                                               "scotland",
                                               "wales",
                                               "northern ireland",
                                               "great britain",
                                               "ie",
                                               "irl",
                                               "ireland",
                                               "éire"};
  // Every contact's address asks, so the names are looked up in a table made once.
  static const std::unordered_map<std::string_view, PostStyle> kStyles = [] {
    // The keys are views of string literals, which live as long as the program, so the table owns
    // no text. A name entered twice keeps the style it was given first.
    std::unordered_map<std::string_view, PostStyle> styles;
    for (const char* name : kPostcodeFirst) styles.emplace(name, PostStyle::kPostcodeLocality);
    for (const char* name : kPostcodeBelow) styles.emplace(name, PostStyle::kLocalityThenPostcode);
    return styles;
  }();
  const std::string key = AsciiLower(TrimWhiteSpace(country));
  const auto found = kStyles.find(key);
  return found == kStyles.end() ? PostStyle::kLocalityRegionPostcode : found->second;
}

// Asked only for an address that StyleOf puts in the kPostcodeLocality form, so a spelling added
// here has an effect only if kPostcodeFirst holds the same one.
bool UsesRegionAfterTown(std::string_view country) {
  const std::string key = AsciiLower(std::string(TrimWhiteSpace(country)));
  for (const char* name :
       {"it", "ita", "italy", "italia", "br", "bra", "brazil", "brasil", "mx", "mex", "mexico", "méxico"}) {
    if (key == name) return true;
  }
  return false;
}

// Whether the label names every street line, the locality, postcode and country of the
// address (the region aside, which many countries' post leaves out).
bool LabelHoldsParts(const ContactAddress& address) {
  const std::string label = AsciiLower(address.label);
  // A copy, since the other parts are appended to it and the address must stay as it is.
  std::vector<std::string> parts = address.street;
  for (const std::string* part : {&address.locality, &address.postcode, &address.country})
    parts.push_back(*part);
  return std::all_of(parts.begin(), parts.end(), [&label](const std::string& part) {
    const std::string text = AsciiLower(std::string(TrimWhiteSpace(part)));
    // An empty part is found in any label, so a part the contact does not have never counts
    // against it. With the country "USA", a label that ends at the postcode fails here and the
    // address is composed from its parts.
    return label.find(text) != std::string::npos;
  });
}

// A stretch of an item's text: the layout's own words, or one of the contact's fields.
struct Piece {
  std::string_view text;
  bool isField = false;
  FieldPart part;
};

Piece Words(std::string_view text) {
  return {text, false, {}};
}
Piece FieldText(std::string_view text, CardField field, int index = 0, int piece = 0) {
  return {text, true, {field, index, piece}};
}

using Pieces = std::vector<Piece>;

std::string TextOf(const Piece* pieces, size_t count) {
  std::string text;
  for (size_t k = 0; k < count; ++k) text += pieces[k].text;
  return text;
}
std::string TextOf(const Pieces& pieces) {
  return TextOf(pieces.data(), pieces.size());
}

// Appends the pieces that are not empty, `between` between them.
void AppendJoined(Pieces& out, std::initializer_list<Piece> pieces, std::string_view between) {
  bool first = true;
  for (const Piece& piece : pieces) {
    if (piece.text.empty()) continue;
    if (!first) out.push_back(Words(between));
    out.push_back(piece);
    first = false;
  }
}

// The lines of an address as an envelope shows them: a label as written, else the
// street lines, the locality line in the country's order, then the country. A label
// that leaves out a part (Outlook's has no country) gives way to the parts.
std::vector<Pieces> AddressLines(const ContactAddress& address, int index) {
  std::vector<Pieces> lines;
  if (!TrimWhiteSpace(address.label).empty() && LabelHoldsParts(address)) {
    std::string_view rest = address.label;
    for (int piece = 0;; ++piece) {
      const size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.push_back({FieldText(line, CardField::kLabel, index, piece)});
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    while (!lines.empty() && TrimWhiteSpace(lines.back().front().text).empty()) lines.pop_back();
    return lines;
  }
  for (size_t k = 0; k < address.street.size(); ++k) {
    const std::string_view street = TrimWhiteSpace(address.street[k]);
    if (!street.empty()) lines.push_back({FieldText(street, CardField::kStreet, index, static_cast<int>(k))});
  }
  const Piece locality = FieldText(TrimWhiteSpace(address.locality), CardField::kLocality, index);
  const Piece region = FieldText(TrimWhiteSpace(address.region), CardField::kRegion, index);
  const Piece postcode = FieldText(TrimWhiteSpace(address.postcode), CardField::kPostcode, index);
  Pieces line;
  switch (StyleOf(address.country)) {
    case PostStyle::kLocalityRegionPostcode: {
      AppendJoined(line, {locality}, "");
      if (!locality.text.empty() && (!region.text.empty() || !postcode.text.empty()))
        line.push_back(Words(", "));
      AppendJoined(line, {region, postcode}, " ");
      break;
    }
    case PostStyle::kPostcodeLocality: {
      // Where the postcode comes first the post does not use the region, but in Italy
      // (the province), Brazil and Mexico (the state), which write it after the town.
      const bool regionAdds =
          !region.text.empty() &&
          AsciiLower(std::string(region.text)) != AsciiLower(std::string(locality.text)) &&
          UsesRegionAfterTown(address.country);
      AppendJoined(line, {postcode, locality, regionAdds ? region : Words("")}, " ");
      break;
    }
    case PostStyle::kLocalityThenPostcode: {
      AppendJoined(line, {locality, region}, ", ");
      if (!line.empty()) lines.push_back(std::move(line));
      line = {};
      AppendJoined(line, {postcode}, "");
      break;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  const std::string_view country = TrimWhiteSpace(address.country);
  if (!country.empty()) lines.push_back({FieldText(country, CardField::kCountry, index)});
  return lines;
}

// Compares exactly and so relies on the types being lower-case, as Contact.h lays down; "CELL"
// would not be found.
bool Has(const std::vector<std::string>& types, std::string_view type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// The words before a phone's number: its kind and place ("Mobile work ").
std::string PhoneWords(const ContactPhone& phone) {
  std::string line = "Tel.";
  if (Has(phone.types, "cell") || Has(phone.types, "mobile") || Has(phone.types, "iphone")) {
    line = "Mobile";
  } else if (Has(phone.types, "fax")) {
    line = "Fax";
  } else if (Has(phone.types, "pager")) {
    line = "Pager";
  }
  if (Has(phone.types, "work")) {
    line += " work";
  } else if (Has(phone.types, "home")) {
    line += " home";
  }
  return line + " ";
}

// A date as the card shows it; one in no form known is kept as written, and an empty
// placeholder ("0/0/00") is no date at all.
std::string DateLine(const std::string& date) {
  const std::string text = std::string(TrimWhiteSpace(date));
  if (text.empty()) return "";
  // Known forms are tried before the placeholder test: "17 May 1980" becomes "1980-05-17" and "May
  // 17" becomes "17 May". Of the texts refused, "spring 1950" is kept as written, and one made
  // only of zeros, separators and spaces is dropped.
  const std::string vcard = VCardDate(text);
  if (!vcard.empty()) return CardDate(vcard);
  const bool placeholder = text.find_first_not_of("0/.- ") == std::string::npos;
  return placeholder ? "" : text;
}

// "Spouse" for a relation it names, "Related" for one it does not.
std::string RelationWord(const ContactRelation& relation) {
  std::string how = std::string(TrimWhiteSpace(relation.how));
  if (how.empty()) how = "related";
  if (how[0] >= 'a' && how[0] <= 'z') how[0] = static_cast<char>(how[0] - 'a' + 'A');
  return how;
}

// How many card lines a text takes, wrapped as the side fills it.
int LinesOf(std::string_view utf8) {
  // Plain ASCII is its own card text, and one that fits is one line.
  if (utf8.size() <= static_cast<size_t>(kLineLength) && LeadingPrintableAscii(utf8) == utf8.size()) return 1;
  // The text has to be converted before it is measured, because a letter such as "ü" is two bytes
  // in UTF-8 but one character on the card. The replacements noted here are dropped; Add notes
  // them again when the same text goes onto the card.
  std::vector<std::string> replaced;
  return static_cast<int>(WrapText(CardTextFromUtf8(utf8, replaced), kLineLength).size());
}

// A further address on one BACK line, "Work: " or "Home: " before it when it says so.
Pieces AddressOnOneLine(const ContactAddress& address, int index) {
  Pieces out;
  for (Pieces& line : AddressLines(address, index)) {
    if (line.size() == 1) line.front().text = TrimWhiteSpace(line.front().text);
    if (TextOf(line).empty()) continue;
    if (!out.empty()) out.push_back(Words(", "));
    out.insert(out.end(), line.begin(), line.end());
  }
  if (out.empty()) return out;
  if (Has(address.types, "work"))
    out.insert(out.begin(), Words("Work: "));
  else if (Has(address.types, "home"))
    out.insert(out.begin(), Words("Home: "));
  return out;
}

class SideFiller {
 public:
  SideFiller(Card& card, int firstLine, const char* sideName, std::vector<std::string>& losses,
             std::vector<CardItem>* items)
      : card_(card),
        next_(firstLine),
        last_(firstLine + 7),
        sideName_(sideName),
        losses_(losses),
        items_(items) {}

  void Add(ItemKind kind, int index, std::initializer_list<Piece> pieces,
           std::vector<std::string>& replaced) {
    Add(kind, index, pieces.begin(), pieces.size(), replaced);
  }
  void Add(ItemKind kind, int index, const Pieces& pieces, std::vector<std::string>& replaced) {
    Add(kind, index, pieces.data(), pieces.size(), replaced);
  }

  // One line reporting everything this side could not hold.
  void Report() {
    // To be called once, after the last Add: what is added later would be missing, and a second
    // call would report the same pieces again.
    if (leftOut_.empty()) return;
    const std::vector<std::string> shown(
        leftOut_.begin(), leftOut_.begin() + static_cast<long>(std::min(leftOut_.size(), kQuotedPieces)));
    // With twelve pieces left out, the first ten are quoted and "and 2 more" follows.
    std::string quoted = JoinedNonEmpty(shown, ", ");
    if (leftOut_.size() > kQuotedPieces)
      quoted += " and " + std::to_string(leftOut_.size() - kQuotedPieces) + " more";
    losses_.push_back(std::string("left out of the ") + sideName_ + ", which was full: " + quoted);
  }

 private:
  void Add(ItemKind kind, int index, const Piece* pieces, size_t count, std::vector<std::string>& replaced) {
    CardItem item{.kind = kind, .index = index, .text = {}, .spans = {}, .firstLine = next_, .lines = {}};
    if (items_ == nullptr) {
      item.text = CardTextFromUtf8(TextOf(pieces, count), replaced);
    } else {
      for (size_t k = 0; k < count; ++k) {
        const std::string text = CardTextFromUtf8(pieces[k].text, replaced);
        if (pieces[k].isField)
          item.spans.push_back({item.text.size(), item.text.size() + text.size(), pieces[k].part});
        item.text += text;
      }
    }
    const std::vector<std::string> lines = WrapText(item.text, kLineLength);
    size_t k = 0;
    size_t at = 0;
    while (k < lines.size() && next_ <= last_) {
      if (items_ != nullptr) {
        at = item.text.find(lines[k], at);
        item.lines.emplace_back(at, at + lines[k].size());
        at += lines[k].size();
      }
      card_.SetLine(next_++, lines[k++]);
    }
    if (k < lines.size()) {
      std::vector<std::string> rest(lines.begin() + static_cast<long>(k), lines.end());
      std::string shown = Cp437TextToUtf8(JoinedNonEmpty(rest, " "));
      if (!shown.empty()) leftOut_.push_back(std::string("\"").append(ShortenedText(shown)).append("\""));
    }
    if (items_ != nullptr) items_->push_back(std::move(item));
  }

  Card& card_;
  int next_;
  int last_;
  const char* sideName_;
  std::vector<std::string>& losses_;
  std::vector<CardItem>* items_;
  std::vector<std::string> leftOut_;
};

// Takes the formatted name, else given and family name, else the organisation. The result is empty
// only when all of these are blank. Leading spaces of a formatted name stay, those at its end do
// not.
std::string NameOf(const Contact& contact) {
  // The formatted name as written, so that a card read back keeps its line 1 exactly.
  std::string name = std::string(TrimWhiteSpace(contact.formattedName)).empty() ? "" : contact.formattedName;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty())
    name = JoinedNonEmpty(
        {std::string(TrimWhiteSpace(contact.given)), std::string(TrimWhiteSpace(contact.family))}, " ");
  if (name.empty()) name = std::string(TrimWhiteSpace(contact.organisation));
  return name;
}

std::vector<std::string_view> NoteLines(std::string_view note) {
  std::vector<std::string_view> lines;
  while (true) {
    const size_t end = note.find('\n');
    std::string_view line = note.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    note.remove_prefix(end + 1);
  }
  while (!lines.empty() && TrimWhiteSpace(lines.back()).empty()) lines.pop_back();
  return lines;
}

}  // namespace

LaidOutCard LayOutContact(const Contact& contact, std::vector<CardItem>* items) {
  LaidOutCard out;
  std::vector<std::string> replaced;

  SideFiller front(out.card, 1, "FRONT", out.losses, items);
  const std::string name = NameOf(contact);
  size_t main = 0;
  for (size_t k = 0; k < contact.addresses.size(); ++k) {
    if (contact.addresses[k].preferred) {
      main = k;
      break;
    }
  }
  const std::vector<Pieces> address = contact.addresses.empty()
                                          ? std::vector<Pieces>{}
                                          : AddressLines(contact.addresses[main], static_cast<int>(main));
  std::string_view organisation = TrimWhiteSpace(contact.organisation);
  if (AsciiLower(std::string(organisation)) == AsciiLower(std::string(TrimWhiteSpace(name))))
    organisation = {};
  const std::string_view titleText = TrimWhiteSpace(contact.title);
  const std::string_view roleText = TrimWhiteSpace(contact.role);
  Pieces title;
  AppendJoined(title, {FieldText(titleText, CardField::kTitle), FieldText(roleText, CardField::kRole)}, ", ");
  // A label prints the first six lines: the title stands below the organisation only
  // where the address still ends within them, and an organisation that would push the
  // country past them goes to the BACK. Below an organisation that wraps the title would
  // read as the organisation's end, so it goes to the BACK then too.
  int addressLines = 0;
  for (const Pieces& line : address) addressLines += LinesOf(TextOf(line));
  const int nameLines = LinesOf(name);
  const int organisationLines = organisation.empty() ? 0 : LinesOf(organisation);
  const bool titleOnFront = !title.empty() && organisationLines == 1 &&
                            nameLines + organisationLines + 1 + addressLines <= kLabelLines;
  const bool organisationOnFront =
      !organisation.empty() &&
      (address.empty() || nameLines + organisationLines + addressLines <= kLabelLines);
  if (!organisation.empty() && !organisationOnFront) {
    out.losses.push_back("the organisation went to the BACK, so that the address fits a label's " +
                         std::to_string(kLabelLines) + " lines");
  }
  front.Add(ItemKind::kName, 0, {FieldText(name, CardField::kName)}, replaced);
  if (organisationOnFront)
    front.Add(ItemKind::kOrganisation, 0, {FieldText(organisation, CardField::kOrganisation)}, replaced);
  if (titleOnFront) front.Add(ItemKind::kTitle, 0, title, replaced);
  for (const Pieces& line : address) front.Add(ItemKind::kAddress, static_cast<int>(main), line, replaced);

  SideFiller back(out.card, 9, "BACK", out.losses, items);
  for (size_t k = 0; k < contact.phones.size(); ++k) {
    const ContactPhone& phone = contact.phones[k];
    const std::string_view number = TrimWhiteSpace(phone.number);
    if (number.empty()) continue;
    const int index = static_cast<int>(k);
    const std::string words = PhoneWords(phone);
    const std::string_view label = TrimWhiteSpace(phone.label);
    if (label.empty()) {
      back.Add(ItemKind::kPhone, index, {Words(words), FieldText(number, CardField::kPhone, index)},
               replaced);
    } else {
      back.Add(ItemKind::kPhone, index,
               {Words(words), FieldText(number, CardField::kPhone, index), Words(" ("),
                FieldText(label, CardField::kPhoneLabel, index), Words(")")},
               replaced);
    }
  }
  for (size_t k = 0; k < contact.emails.size(); ++k) {
    const std::string_view email = TrimWhiteSpace(contact.emails[k]);
    const int index = static_cast<int>(k);
    if (!email.empty())
      back.Add(ItemKind::kEmail, index, {FieldText(email, CardField::kEmail, index)}, replaced);
  }
  for (size_t k = 0; k < contact.urls.size(); ++k) {
    const std::string_view url = TrimWhiteSpace(contact.urls[k]);
    const int index = static_cast<int>(k);
    if (!url.empty()) back.Add(ItemKind::kUrl, index, {FieldText(url, CardField::kUrl, index)}, replaced);
  }
  const std::string birthday = DateLine(contact.birthday);
  if (!birthday.empty())
    back.Add(ItemKind::kBirthday, 0, {Words("Birthday "), FieldText(birthday, CardField::kBirthday)},
             replaced);
  const std::string anniversary = DateLine(contact.anniversary);
  if (!anniversary.empty()) {
    back.Add(ItemKind::kAnniversary, 0,
             {Words("Anniversary "), FieldText(anniversary, CardField::kAnniversary)}, replaced);
  }
  if (!organisation.empty() && !organisationOnFront) {
    back.Add(ItemKind::kLabelled, 0,
             {Words("Organisation: "), FieldText(organisation, CardField::kOrganisation)}, replaced);
  }
  if (!title.empty() && !titleOnFront) {
    if (!titleText.empty())
      back.Add(ItemKind::kLabelled, 0, {Words("Title: "), FieldText(titleText, CardField::kTitle)}, replaced);
    if (!roleText.empty())
      back.Add(ItemKind::kLabelled, 0, {Words("Role: "), FieldText(roleText, CardField::kRole)}, replaced);
  }
  for (size_t k = 0; k < contact.nicknames.size(); ++k) {
    const std::string_view nickname = TrimWhiteSpace(contact.nicknames[k]);
    const int index = static_cast<int>(k);
    if (!nickname.empty()) {
      back.Add(ItemKind::kLabelled, index,
               {Words("Nickname: "), FieldText(nickname, CardField::kNickname, index)}, replaced);
    }
  }
  for (size_t k = 0; k < contact.ims.size(); ++k) {
    const std::string_view im = TrimWhiteSpace(contact.ims[k]);
    const int index = static_cast<int>(k);
    if (im.empty()) continue;
    if (im.find(": ") != std::string_view::npos) {
      back.Add(ItemKind::kLabelled, index, {FieldText(im, CardField::kIm, index)}, replaced);
    } else {
      back.Add(ItemKind::kLabelled, index, {Words("IM: "), FieldText(im, CardField::kIm, index)}, replaced);
    }
  }
  for (size_t k = 0; k < contact.related.size(); ++k) {
    const ContactRelation& relation = contact.related[k];
    const std::string_view who = TrimWhiteSpace(relation.name);
    if (who.empty()) continue;
    const std::string word = RelationWord(relation) + ": ";
    const int index = static_cast<int>(k);
    back.Add(ItemKind::kLabelled, index, {Words(word), FieldText(who, CardField::kRelation, index)},
             replaced);
  }
  for (size_t k = 0; k < contact.addresses.size(); ++k) {
    if (k == main) continue;
    const Pieces line = AddressOnOneLine(contact.addresses[k], static_cast<int>(k));
    if (!line.empty()) back.Add(ItemKind::kFurtherAddress, static_cast<int>(k), line, replaced);
  }
  const std::vector<std::string_view> note = NoteLines(contact.note);
  for (size_t k = 0; k < note.size(); ++k)
    back.Add(ItemKind::kNote, static_cast<int>(k),
             {FieldText(note[k], CardField::kNote, 0, static_cast<int>(k))}, replaced);

  front.Report();
  back.Report();
  out.lostText = !out.losses.empty();
  for (const std::string& one : replaced) {
    if (one.ends_with(" by \"?\"")) {
      out.lostText = true;
    } else {
      out.nearest.push_back(one);
    }
  }
  if (!replaced.empty()) out.losses.push_back("replaced " + JoinedNonEmpty(replaced, ", "));
  return out;
}

namespace {

// An item in words, as one of several ("phone numbers") or alone ("a phone number").
std::pair<std::string, std::string> ItemWords(const CardItem& item) {
  const CardField field = item.spans.empty() ? CardField::kNote : item.spans.front().part.field;
  switch (item.kind) {
    case ItemKind::kOrganisation:
      return {"organisations", "the organisation"};
    case ItemKind::kTitle:
      return {"titles", "the title"};
    case ItemKind::kAddress:
      return {"address lines", "an address line"};
    case ItemKind::kPhone:
      return {"phone numbers", "a phone number"};
    case ItemKind::kEmail:
      return {"e-mail addresses", "an e-mail address"};
    case ItemKind::kUrl:
      return {"web addresses", "a web address"};
    case ItemKind::kBirthday:
      return {"birthdays", "the birthday"};
    case ItemKind::kAnniversary:
      return {"anniversaries", "the anniversary"};
    case ItemKind::kFurtherAddress:
      return {"further addresses", "a second address"};
    case ItemKind::kNote:
      return {"note lines", "a note"};
    case ItemKind::kName:
      return {"names", "the name"};
    case ItemKind::kLabelled:
      break;
  }
  switch (field) {
    case CardField::kNickname:
      return {"nicknames", "a nickname"};
    case CardField::kIm:
      return {"messaging addresses", "a messaging address"};
    case CardField::kRelation:
      return {"related people", "a related person"};
    case CardField::kOrganisation:
      return {"organisations", "the organisation"};
    case CardField::kRole:
      return {"roles", "the role"};
    default:
      return {"titles", "the title"};
  }
}

}  // namespace

std::vector<std::string> KeptOffTheCard(const Contact& contact) {
  std::vector<CardItem> items;
  LayOutContact(contact, &items);
  // Each kind once, with how many of it went: a note that found room in part is "part of the note".
  std::vector<std::pair<std::string, int>> counts;
  std::vector<std::string> single;
  bool someNoteShown = false;
  for (const CardItem& item : items) {
    const bool off = item.lines.empty() || item.lines.back().second < item.text.size();
    if (item.kind == ItemKind::kNote && !off) someNoteShown = true;
    if (!off) continue;
    const std::pair<std::string, std::string> words = ItemWords(item);
    auto found = std::find_if(counts.begin(), counts.end(),
                              [&words](const auto& count) { return count.first == words.first; });
    if (found == counts.end()) {
      counts.emplace_back(words.first, 1);
      single.push_back(words.second);
    } else {
      ++found->second;
    }
  }
  std::vector<std::string> words;
  for (size_t k = 0; k < counts.size(); ++k) {
    if (counts[k].first == "note lines") {
      words.push_back(someNoteShown ? "part of the note" : "the note");
    } else {
      words.push_back(counts[k].second == 1 ? single[k]
                                            : std::to_string(counts[k].second) + " " + counts[k].first);
    }
  }
  return words;
}

}  // namespace norvella
