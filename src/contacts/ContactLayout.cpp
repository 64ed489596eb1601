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

// The lines of an address as an envelope shows them: a label as written, else the
// street lines, the locality line in the country's order, then the country. A label
// that leaves out a part (Outlook's has no country) gives way to the parts.
std::vector<std::string> AddressLines(const ContactAddress& address) {
  std::vector<std::string> lines;
  if (!std::string(TrimWhiteSpace(address.label)).empty() && LabelHoldsParts(address)) {
    std::string_view rest = address.label;
    while (true) {
      const size_t end = rest.find('\n');
      std::string line(rest.substr(0, end));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // A blank line within the label is kept and takes up a card line later; only those at the
      // end are dropped below. A carriage return before the line feed is not part of the text.
      lines.push_back(line);
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    while (!lines.empty() && std::string(TrimWhiteSpace(lines.back())).empty()) lines.pop_back();
    return lines;
  }
  for (const std::string& street : address.street) {
    if (!std::string(TrimWhiteSpace(street)).empty()) lines.push_back(std::string(TrimWhiteSpace(street)));
  }
  const std::string locality = std::string(TrimWhiteSpace(address.locality));
  const std::string region = std::string(TrimWhiteSpace(address.region));
  const std::string postcode = std::string(TrimWhiteSpace(address.postcode));
  switch (StyleOf(address.country)) {
    case PostStyle::kLocalityRegionPostcode: {
      std::string line = JoinedNonEmpty({region, postcode}, " ");
      // "MA" and "02110" are already joined to "MA 02110", and the town makes it "Boston, MA
      // 02110". The comma is added only when there is something on both sides of it.
      if (!locality.empty()) line = line.empty() ? locality : locality + ", " + line;
      if (!line.empty()) lines.push_back(line);
      break;
    }
    case PostStyle::kPostcodeLocality: {
      // Where the postcode comes first the post does not use the region, but in Italy
      // (the province), Brazil and Mexico (the state), which write it after the town.
      const bool regionAdds = !region.empty() && AsciiLower(region) != AsciiLower(locality) &&
                              UsesRegionAfterTown(address.country);
      // With the region "RM" this gives "00184 Roma RM". A region that only repeats the town,
      // "Roma" for Roma, is left out, and so is one of a country that UsesRegionAfterTown does not
      // name.
      const std::string line = JoinedNonEmpty({postcode, locality, regionAdds ? region : ""}, " ");
      if (!line.empty()) lines.push_back(line);
      break;
    }
    case PostStyle::kLocalityThenPostcode: {
      // Here the region follows the town after a comma, as in "Dover, Kent", and the postcode gets
      // its own line, so this form can take one line more than the other two.
      const std::string line = JoinedNonEmpty({locality, region}, ", ");
      if (!line.empty()) lines.push_back(line);
      if (!postcode.empty()) lines.push_back(postcode);
      break;
    }
  }
  if (!std::string(TrimWhiteSpace(address.country)).empty())
    lines.push_back(std::string(TrimWhiteSpace(address.country)));
  return lines;
}

// Compares exactly and so relies on the types being lower-case, as Contact.h lays down; "CELL"
// would not be found.
bool Has(const std::vector<std::string>& types, std::string_view type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// The first kind that matches gives the word, so a number marked both "cell" and "fax" is a
// Mobile, and "work" goes before "home". A fax at work labelled "Boat" reads "Fax work 555-0100
// (Boat)"; a number with none of these types begins with "Tel.".
std::string PhoneLine(const ContactPhone& phone) {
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
  line.append(" ").append(TrimWhiteSpace(phone.number));
  const std::string label = std::string(TrimWhiteSpace(phone.label));
  return label.empty() ? line : line + " (" + label + ")";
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

// "Spouse: Bo" for a relation it names, "Related: Bo" for one it does not.
std::string RelationLine(const ContactRelation& relation) {
  std::string how = std::string(TrimWhiteSpace(relation.how));
  // This must come before the next step, which reads how[0] and gives the default its capital too.
  // Only an ASCII small letter is changed, so "Mother" stays as it is.
  if (how.empty()) how = "related";
  if (how[0] >= 'a' && how[0] <= 'z') how[0] = static_cast<char>(how[0] - 'a' + 'A');
  return how + ": " + std::string(TrimWhiteSpace(relation.name));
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
std::string AddressOnOneLine(const ContactAddress& address) {
  std::vector<std::string> lines = AddressLines(address);
  for (std::string& line : lines) line = std::string(TrimWhiteSpace(line));
  // The lines become one text such as "Work: 1 Main St, Boston, MA 02110, USA", and blank lines of
  // a label fall out in the joining.
  std::string text = JoinedNonEmpty(lines, ", ");
  // Returning before the prefix is set keeps an address without any text from leaving a bare
  // "Work: " on the card. The caller skips an empty result.
  if (text.empty()) return text;
  if (Has(address.types, "work")) return "Work: " + text;
  if (Has(address.types, "home")) return "Home: " + text;
  return text;
}

// Fills the eight lines of one side from the top down and remembers what no longer fits. Each Add
// goes on where the last one stopped, so the order of the calls decides what is left out. The card
// and the list of losses are held by reference and have to outlive the filler; in LayOutContact
// both belong to the result.
class SideFiller {
 public:
  SideFiller(Card& card, int firstLine, const char* sideName, std::vector<std::string>& losses)
      : card_(card), next_(firstLine), last_(firstLine + 7), sideName_(sideName), losses_(losses) {}

  // Puts one item on the side, wrapped over as many lines as it needs. An empty text still uses up
  // one line, since WrapText gives one empty line for it; callers leave out the items that should
  // not do so.
  void Add(std::string_view utf8, std::vector<std::string>& replaced) {
    const std::string text = CardTextFromUtf8(utf8, replaced);
    const std::vector<std::string> lines = WrapText(text, kLineLength);
    size_t k = 0;
    while (k < lines.size() && next_ <= last_) card_.SetLine(next_++, lines[k++]);
    if (k < lines.size()) {
      std::vector<std::string> rest(lines.begin() + static_cast<long>(k), lines.end());
      // The rest is cut from lines already in code page 437, so it is turned back into UTF-8 for
      // the message. Blank lines that did not fit give an empty text and are not reported.
      std::string shown = Cp437TextToUtf8(JoinedNonEmpty(rest, " "));
      if (!shown.empty()) leftOut_.push_back(std::string("\"").append(ShortenedText(shown)).append("\""));
    }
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
  Card& card_;
  // The next free line, counted 1 to 16 over the whole card. On a full side it is last_ + 1, and
  // from then on Add writes nothing to the card.
  int next_;
  int last_;
  const char* sideName_;
  // Shared by both sides and by LayOutContact itself, so the order of the reports is the order in
  // which they are pushed.
  std::vector<std::string>& losses_;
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

std::vector<std::string> NoteLines(std::string_view note) {
  std::vector<std::string> lines;
  while (true) {
    const size_t end = note.find('\n');
    std::string line(note.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An empty note passes through here as one empty line and is removed again below, so it takes
    // no line of the BACK. Blank lines between paragraphs are kept.
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    note.remove_prefix(end + 1);
  }
  while (!lines.empty() && std::string(TrimWhiteSpace(lines.back())).empty()) lines.pop_back();
  return lines;
}

}  // namespace

// Measures name, organisation and address first and decides from the sums what the FRONT can hold;
// only then are the sides filled. The decisions cannot be made while filling, because a SideFiller
// never takes back a line.
LaidOutCard LayOutContact(const Contact& contact) {
  LaidOutCard out;
  std::vector<std::string> replaced;

  SideFiller front(out.card, 1, "FRONT", out.losses);
  const std::string name = NameOf(contact);
  // The first address marked as preferred is the main one, and the first of all when none is
  // marked. Without addresses the value is not used.
  size_t main = 0;
  for (size_t k = 0; k < contact.addresses.size(); ++k) {
    if (contact.addresses[k].preferred) {
      main = k;
      break;
    }
  }
  const std::vector<std::string> address =
      contact.addresses.empty() ? std::vector<std::string>{} : AddressLines(contact.addresses[main]);
  std::string organisation = std::string(TrimWhiteSpace(contact.organisation));
  // When NameOf fell back on the organisation, this keeps it from standing on the card twice. The
  // capitals of ASCII letters make no difference. With the organisation cleared, the title goes to
  // the BACK as well.
  if (AsciiLower(organisation) == AsciiLower(std::string(TrimWhiteSpace(name)))) organisation.clear();
  const std::string title = JoinedNonEmpty(
      {std::string(TrimWhiteSpace(contact.title)), std::string(TrimWhiteSpace(contact.role))}, ", ");
  // A label prints the first six lines: the title stands below the organisation only
  // where the address still ends within them, and an organisation that would push the
  // country past them goes to the BACK.
  int addressLines = 0;
  for (const std::string& line : address) addressLines += LinesOf(line);
  const int nameLines = LinesOf(name);
  const int organisationLines = organisation.empty() ? 0 : LinesOf(organisation);
  // One line each for name and organisation, one for the title and three for the address make six,
  // so the title stays; with four address lines the sum is seven and it goes to the BACK. A title
  // kept here implies that the organisation is kept too, as the sum below is smaller by one.
  const bool titleOnFront = !title.empty() && !organisation.empty() &&
                            nameLines + organisationLines + 1 + addressLines <= kLabelLines;
  // Name, organisation and four address lines make six and stay together; a fifth address line
  // sends the organisation to the BACK. Without an address there is nothing to push down, so it
  // stays whatever its length.
  const bool organisationOnFront =
      !organisation.empty() &&
      (address.empty() || nameLines + organisationLines + addressLines <= kLabelLines);
  if (!organisation.empty() && !organisationOnFront) {
    out.losses.push_back("the organisation went to the BACK, so that the address fits a label's " +
                         std::to_string(kLabelLines) + " lines");
  }
  front.Add(name, replaced);
  if (organisationOnFront) front.Add(organisation, replaced);
  if (titleOnFront) front.Add(title, replaced);
  for (const std::string& line : address) front.Add(line, replaced);

  SideFiller back(out.card, 9, "BACK", out.losses);
  for (const ContactPhone& phone : contact.phones) {
    if (!std::string(TrimWhiteSpace(phone.number)).empty()) back.Add(PhoneLine(phone), replaced);
  }
  for (const std::string& email : contact.emails) {
    if (!std::string(TrimWhiteSpace(email)).empty()) back.Add(std::string(TrimWhiteSpace(email)), replaced);
  }
  for (const std::string& url : contact.urls) {
    if (!std::string(TrimWhiteSpace(url)).empty()) back.Add(std::string(TrimWhiteSpace(url)), replaced);
  }
  // The pairs hold pointers, so the loop copies neither date. A birthday without a year comes out
  // as "Birthday 12 May".
  for (const auto& [word, date] :
       {std::pair{"Birthday ", &contact.birthday}, std::pair{"Anniversary ", &contact.anniversary}}) {
    const std::string text = DateLine(*date);
    if (!text.empty()) back.Add(word + text, replaced);
  }
  if (!organisation.empty() && !organisationOnFront) back.Add("Organisation: " + organisation, replaced);
  // The joined title is not empty when either of its two parts has text, so each is tested again
  // before it gets its own labelled line.
  if (!title.empty() && !titleOnFront) {
    if (!std::string(TrimWhiteSpace(contact.title)).empty())
      back.Add("Title: " + std::string(TrimWhiteSpace(contact.title)), replaced);
    if (!std::string(TrimWhiteSpace(contact.role)).empty())
      back.Add("Role: " + std::string(TrimWhiteSpace(contact.role)), replaced);
  }
  for (const std::string& nickname : contact.nicknames) {
    if (!std::string(TrimWhiteSpace(nickname)).empty())
      back.Add("Nickname: " + std::string(TrimWhiteSpace(nickname)), replaced);
  }
  for (const std::string& im : contact.ims) {
    if (std::string(TrimWhiteSpace(im)).empty()) continue;
    const std::string text = std::string(TrimWhiteSpace(im));
    back.Add(text.find(": ") != std::string::npos ? text : "IM: " + text, replaced);
  }
  for (const ContactRelation& relation : contact.related) {
    if (!std::string(TrimWhiteSpace(relation.name)).empty()) back.Add(RelationLine(relation), replaced);
  }
  for (size_t k = 0; k < contact.addresses.size(); ++k) {
    // The main address is skipped by its position, not by its text, so a second entry with the
    // same words still gets its line.
    if (k == main) continue;
    const std::string line = AddressOnOneLine(contact.addresses[k]);
    if (!line.empty()) back.Add(line, replaced);
  }
  for (const std::string& line : NoteLines(contact.note)) back.Add(line, replaced);

  // Both reports wait until everything has been added. The losses then read in a fixed order: the
  // moved organisation, the FRONT, the BACK, and last the replaced characters.
  front.Report();
  back.Report();
  // Both sides wrote into the same list, which holds each replacement once, so a letter replaced
  // on several lines is named a single time.
  if (!replaced.empty()) out.losses.push_back("replaced " + JoinedNonEmpty(replaced, ", "));
  return out;
}

}  // namespace norvella
