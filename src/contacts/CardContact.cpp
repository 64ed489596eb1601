// "Plainly" is strict on purpose: a line is taken for a number, an address or a date
// only in the forms the layout rule writes and the few people type beside them (words
// after a number, an e-mail address's kind in brackets, a postcode on its own line), so
// that a line a user wrote otherwise stays in the note, as it was, and comes back to the
// same place.
#include "contacts/CardContact.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Cp437.h"
#include "base/Fnv1a.h"
#include "base/Text.h"
#include "contacts/ContactDates.h"

namespace norvella {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsUpperLetter(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsLetter(char c) {
  return IsUpperLetter(c) || (c >= 'a' && c <= 'z');
}

bool HasDigit(std::string_view text) {
  for (char c : text) {
    if (IsDigit(c)) return true;
  }
  return false;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

struct Locality {
  std::string locality, region, postcode;
};

bool IsZipCode(std::string_view postcode) {
  return (postcode.size() == 5 && AllDigits(postcode)) ||
         (postcode.size() == 10 && AllDigits(postcode.substr(0, 5)) && postcode[5] == '-' &&
          AllDigits(postcode.substr(6)));
}

bool IsCanadianPostcode(std::string_view postcode) {
  return postcode.size() == 7 && IsUpperLetter(postcode[0]) && IsDigit(postcode[1]) &&
         IsUpperLetter(postcode[2]) && postcode[3] == ' ' && IsDigit(postcode[4]) &&
         IsUpperLetter(postcode[5]) && IsDigit(postcode[6]);
}

// "Springfield, IL 62704", "Albany, New York 12345", "Ottawa, ON K1A 0B1": the town, a
// comma, the region in letters (one word or more) and the ZIP code or Canadian postcode.
std::optional<Locality> AmericanLocality(std::string_view line) {
  const size_t comma = line.rfind(", ");
  if (comma == std::string_view::npos || comma == 0) return std::nullopt;
  const std::string_view rest = line.substr(comma + 2);
  size_t space = rest.rfind(' ');
  if (space != std::string_view::npos && space >= 4 && IsCanadianPostcode(rest.substr(space - 3))) {
    space -= 4;
  }
  if (space == std::string_view::npos || space < 2) return std::nullopt;
  const std::string_view region = rest.substr(0, space);
  const std::string_view postcode = rest.substr(space + 1);
  for (char c : region) {
    if (!IsLetter(c) && c != ' ' && c != '.') return std::nullopt;
  }
  if (!IsZipCode(postcode) && !IsCanadianPostcode(postcode)) return std::nullopt;
  return Locality{std::string(line.substr(0, comma)), std::string(region), std::string(postcode)};
}

// Whether the two letters after four digits are a Dutch postcode's ("1015 CJ", typed
// "1015 cj" or "1015 Cj") rather than the first word of a town ("1310 La Hulpe").
bool DutchPostcodeLetters(std::string_view letters) {
  if (letters.size() != 2 || !IsLetter(letters[0]) || !IsLetter(letters[1])) return false;
  if (IsUpperLetter(letters[0]) && IsUpperLetter(letters[1])) return true;
  const std::string lower = AsciiLower(letters);
  for (const char* word : {"la", "le", "de", "du", "di", "da", "el", "en", "et", "am", "an",
                           "im", "in", "op", "te", "st", "ad", "au", "of", "on", "to"}) {
    if (lower == word) return false;
  }
  return true;
}

// "10435 Berlin", "1012 AB Amsterdam", "114 55 Stockholm", "00-950 Warszawa",
// "1000-001 Lisboa", "100-0001 Tokyo", "D-10115 Berlin", "CH-8001 Zürich", "CZ-110 00 Praha".
std::optional<Locality> PostcodeFirstLocality(std::string_view line) {
  size_t start = 0;
  while (start < 3 && start < line.size() && IsUpperLetter(line[start])) ++start;
  if (start > 0 && (start == line.size() || line[start] != '-')) start = 0;
  const size_t digitsFrom = start > 0 ? start + 1 : 0;
  size_t end = digitsFrom;
  while (end < line.size() && IsDigit(line[end])) ++end;
  const size_t count = end - digitsFrom;
  bool dutch = false;
  if (start > 0) {
    if (count == 3 && line.size() > end + 4 && line[end] == ' ' && AllDigits(line.substr(end + 1, 2))) {
      end += 3;
    } else if (count != 4 && count != 5) {
      return std::nullopt;
    }
  } else if (count == 3 && line.size() > 7 && line[3] == ' ' && AllDigits(line.substr(4, 2))) {
    end = 6;
  } else if (count == 4 && line.size() > 8 && line[4] == ' ' && DutchPostcodeLetters(line.substr(5, 2)) &&
             line[7] == ' ') {
    end = 7;
    dutch = true;
  } else if (count == 2 && line.size() > 7 && line[2] == '-' && AllDigits(line.substr(3, 3))) {
    end = 6;
  } else if (count == 4 && line.size() > 9 && line[4] == '-' && AllDigits(line.substr(5, 3))) {
    end = 8;
  } else if (count == 3 && line.size() > 9 && line[3] == '-' && AllDigits(line.substr(4, 4))) {
    end = 8;
  } else if (count != 4 && count != 5) {
    return std::nullopt;
  }
  // A town begins with a letter, perhaps an accented one (a UTF-8 lead byte); a Dutch
  // postcode alone ("1015 CJ") has none.
  if (end + 1 >= line.size() || line[end] != ' ') return std::nullopt;
  if (!IsLetter(line[end + 1]) && static_cast<unsigned char>(line[end + 1]) < 0xC0) return std::nullopt;
  if (count == 4 && !dutch && line.size() == 7 && DutchPostcodeLetters(line.substr(5))) return std::nullopt;
  // Dutch postcode letters are capitals, however they were typed.
  const std::string postcode = dutch ? AsciiUpper(line.substr(0, end)) : std::string(line.substr(0, end));
  std::string_view town = line.substr(end + 1);
  // Italy's province, Mexico's and Brazil's state follow the town in capitals: "00184 Roma RM".
  std::string region;
  const size_t last = town.rfind(' ');
  if (last != std::string_view::npos && last > 0 && town.size() - last - 1 >= 2 &&
      town.size() - last - 1 <= 4 &&
      std::all_of(town.begin() + static_cast<long>(last) + 1, town.end(), IsUpperLetter)) {
    region = std::string(town.substr(last + 1));
    town = town.substr(0, last);
  }
  return Locality{std::string(town), region, postcode};
}

bool IsBritishPostcode(std::string_view line);

// "City Name, 12345", "New York, New York NYC887": the town, a comma, perhaps a region in
// letters, and a postcode of no known form (letters and digits, two digits at least).
// Taken only where a country stands below it (or the postcode is a ZIP code), so that a
// street with a flat number ("Broadway, Suite 100") stays a street.
std::optional<Locality> LooseLocality(std::string_view line, bool countryBelow) {
  const size_t comma = line.rfind(", ");
  if (comma == std::string_view::npos || comma == 0 || HasDigit(line.substr(0, comma))) return std::nullopt;
  const std::string_view rest = line.substr(comma + 2);
  // "Amsterdam, 1015 CJ", a Dutch postcode written in the order of the United States.
  if (rest.size() == 7 && AllDigits(rest.substr(0, 4)) && rest[4] == ' ' &&
      DutchPostcodeLetters(rest.substr(5)))
    return Locality{std::string(line.substr(0, comma)), "", AsciiUpper(rest)};
  const size_t space = rest.rfind(' ');
  const std::string_view postcode = space == std::string_view::npos ? rest : rest.substr(space + 1);
  const std::string_view region = space == std::string_view::npos ? "" : rest.substr(0, space);
  int digits = 0;
  for (char c : postcode) {
    if (!IsLetter(c) && !IsDigit(c) && c != '-') return std::nullopt;
    digits += IsDigit(c);
  }
  if (postcode.size() < 3 || digits < 2 || (!countryBelow && !IsZipCode(postcode))) return std::nullopt;
  for (char c : region) {
    if (!IsLetter(c) && c != ' ' && c != '.') return std::nullopt;
  }
  return Locality{std::string(line.substr(0, comma)), std::string(region), std::string(postcode)};
}

// "London SW1A 2AA", "Sydney NSW 2000", "Springfield IL 62704": the town, then perhaps a
// region in capitals, then the postcode.
std::optional<Locality> PostcodeLastLocality(std::string_view line) {
  const size_t space = line.rfind(' ');
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  // A British postcode has a space of its own.
  const size_t before = line.rfind(' ', space - 1);
  // The town may end with the comma of the order of the United States: "Sydney, NSW 2000".
  const auto town = [&line](size_t end) {
    std::string_view text = line.substr(0, end);
    if (text.ends_with(",")) text.remove_suffix(1);
    return std::string(text);
  };
  if (before != std::string_view::npos && before > 0 && IsBritishPostcode(line.substr(before + 1))) {
    return Locality{town(before), "", std::string(line.substr(before + 1))};
  }
  const std::string_view postcode = line.substr(space + 1);
  if (!IsZipCode(postcode) && !(postcode.size() == 4 && AllDigits(postcode))) return std::nullopt;
  if (before == std::string_view::npos || before == 0) return std::nullopt;
  const std::string_view region = line.substr(before + 1, space - before - 1);
  if (region.size() < 2 || region.size() > 3) return std::nullopt;
  for (char c : region) {
    if (!IsUpperLetter(c)) return std::nullopt;
  }
  return Locality{town(before), std::string(region), std::string(postcode)};
}

// "SW1A 2AA": a British postcode on its own line.
bool IsBritishPostcode(std::string_view line) {
  const size_t space = line.find(' ');
  if (space == std::string_view::npos || space < 2 || space > 4 || line.size() != space + 4) return false;
  if (!IsUpperLetter(line[0])) return false;
  for (size_t k = 1; k < space; ++k) {
    if (!IsUpperLetter(line[k]) && !IsDigit(line[k])) return false;
  }
  return IsDigit(line[space + 1]) && IsUpperLetter(line[space + 2]) && IsUpperLetter(line[space + 3]);
}

// "D02 X285", "A65 F4E2", "D6W 1234": an Irish postcode (its routing key, a space, four
// letters or digits).
bool IsIrishPostcode(std::string_view line) {
  if (line.size() != 8 || line[3] != ' ' || !IsUpperLetter(line[0]) || !IsDigit(line[1])) return false;
  if (!IsDigit(line[2]) && line[2] != 'W') return false;
  for (size_t k = 4; k < 8; ++k) {
    if (!IsUpperLetter(line[k]) && !IsDigit(line[k])) return false;
  }
  return true;
}

// The town line above a postcode of its own line: "Cambridge, Cambridgeshire" as the
// layout writes town and county, "Ottawa ON" or "Ottawa, ON" as people type a Canadian one.
Locality TownAbovePostcode(std::string_view line, std::string_view postcode) {
  Locality out{std::string(line), "", std::string(postcode)};
  const size_t comma = line.rfind(", ");
  if (comma != std::string_view::npos && comma > 0) {
    out.locality = std::string(line.substr(0, comma));
    out.region = std::string(line.substr(comma + 2));
  } else if (IsCanadianPostcode(postcode) && line.size() > 3 && line[line.size() - 3] == ' ' &&
             IsUpperLetter(line[line.size() - 2]) && IsUpperLetter(line.back())) {
    out.locality = std::string(line.substr(0, line.size() - 3));
    out.region = std::string(line.substr(line.size() - 2));
  }
  return out;
}

bool IsPostcodeOfItsOwn(std::string_view line) {
  return IsBritishPostcode(line) || IsIrishPostcode(line) || IsCanadianPostcode(line);
}

// The first word of `text` (up to a space or a colon), lower case, without the dots and
// the colon after it; `rest` is what follows, its leading spaces dropped.
std::string FirstWord(std::string_view text, std::string_view& rest) {
  size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != ':') ++end;
  std::string word = AsciiLower(std::string(text.substr(0, end)));
  while (!word.empty() && word.back() == '.') word.pop_back();
  size_t next = end;
  if (next < text.size() && text[next] == ':') ++next;
  while (next < text.size() && text[next] == ' ') ++next;
  rest = text.substr(next);
  return word;
}

// The label words a user or the layout rule writes before a number, and what each says.
struct PhoneWord {
  std::string_view word;
  const char* type;
};
constexpr PhoneWord kPhoneWords[] = {
    {"tel", "voice"},   {"tel", "voice"}, {"phone", "voice"}, {"telephone", "voice"}, {"ph", "voice"},
    {"mobile", "cell"}, {"mob", "cell"},  {"cell", "cell"},   {"handy", "cell"},      {"fax", "fax"},
    {"pager", "pager"}, {"work", "work"}, {"office", "work"}, {"home", "home"},       {"private", "home"},
};

const char* PhoneTypeOf(std::string_view word) {
  for (const PhoneWord& known : kPhoneWords) {
    if (known.word == word) return known.type;
  }
  return nullptr;
}

// "1980-05-17", "17.05.1980", "5/12/1956": shapes of a date, which a number must not be.
bool LooksLikeDate(std::string_view text) {
  int groups = 0, digits = 0;
  char separator = 0;
  for (char c : text) {
    if (IsDigit(c)) {
      ++digits;
      continue;
    }
    if (c != '-' && c != '.' && c != '/') return false;
    if (separator != 0 && c != separator) return false;
    separator = c;
    ++groups;
  }
  return groups == 2 && digits >= 4 && digits <= 8;
}

// The number without its extension (";ext=102", " x102", " ext. 102"), or the whole text.
std::string_view WithoutExtension(std::string_view number) {
  for (std::string_view mark : {";ext=", " ext. ", " ext ", " extension ", " x", " X", "#"}) {
    const size_t at = number.rfind(mark);
    if (at == std::string_view::npos || at == 0) continue;
    const std::string_view extension = number.substr(at + mark.size());
    if (AllDigits(extension)) return number.substr(0, at);
  }
  return number;
}

bool IsPhoneNumber(std::string_view number, int leastDigits) {
  const std::string_view digitsPart = WithoutExtension(number);
  if (digitsPart.empty() || LooksLikeDate(digitsPart)) return false;
  int digits = 0;
  for (char c : digitsPart) {
    if (IsDigit(c)) {
      ++digits;
    } else if (std::string_view("+()./- ").find(c) == std::string_view::npos) {
      return false;
    }
  }
  const char first = digitsPart.front();
  return digits >= leastDigits && (IsDigit(first) || first == '+' || first == '(') &&
         digitsPart.back() != ' ';
}

// "Tel. 555 0100", "Mobile work +1 217 555 0199", "Phone: (030) 123 45 ext. 12",
// "+1-418-656-9254;ext=102": the number and its types, or nothing. A number without a
// label word needs six digits, so that a year or a house number stays where it is.
std::optional<ContactPhone> PhoneOf(std::string_view line) {
  ContactPhone phone;
  // A label of the user's own follows the number in brackets: "Tel. 555 0100 (Boat)".
  if (line.ends_with(")")) {
    const size_t open = line.rfind(" (");
    if (open != std::string_view::npos && open > 0) {
      phone.label = std::string(line.substr(open + 2, line.size() - open - 3));
      line = line.substr(0, open);
    }
  }
  std::vector<std::string> places, kinds;
  std::string_view rest = line;
  for (;;) {
    std::string_view after;
    const char* type = PhoneTypeOf(FirstWord(rest, after));
    if (type == nullptr || after.size() == rest.size()) break;
    const std::string_view t = type;
    std::vector<std::string>& list = (t == "work" || t == "home") ? places : kinds;
    if (std::find(list.begin(), list.end(), t) == list.end()) list.emplace_back(t);
    rest = after;
  }
  const bool labelled = rest.size() != line.size();
  if (!IsPhoneNumber(rest, labelled ? 3 : 6)) {
    // Words after the number are its label, "Tel. 555-0100 Emergency 24h": the number
    // is the run of a number's characters before the first letter. A line without a
    // label word must begin as only a number does (+, a bracket, or ten digits), so that
    // "1990-2005 at Acme" stays in the note.
    size_t end = 0;
    while (end < rest.size() &&
           std::string_view("0123456789+()./- ").find(rest[end]) != std::string_view::npos)
      ++end;
    const std::string_view number = TrimSpaces(rest.substr(0, end));
    const std::string_view words = TrimSpaces(rest.substr(end));
    if (end == 0 || end == rest.size() || rest[end - 1] != ' ' || !IsLetter(words.front()) ||
        !phone.label.empty())
      return std::nullopt;
    int digits = 0;
    for (char c : number) digits += IsDigit(c);
    if (!labelled && number.front() != '+' && number.front() != '(' && digits < 10) return std::nullopt;
    if (!IsPhoneNumber(number, labelled ? 3 : 6)) return std::nullopt;
    phone.label = std::string(words);
    rest = number;
  }
  // The layout rule writes the place after the kind ("Mobile work"); the types keep that order.
  phone.types = places;
  if (kinds.empty()) kinds.emplace_back("voice");
  phone.types.insert(phone.types.end(), kinds.begin(), kinds.end());
  phone.number = std::string(rest);
  return phone;
}

// The type a word before or after an e-mail address says: "work" for "(work)" or "Office:".
const char* EmailTypeOf(std::string_view word) {
  const std::string lower = AsciiLower(word);
  if (lower == "work" || lower == "office" || lower == "business") return "work";
  if (lower == "home" || lower == "private" || lower == "personal") return "home";
  return nullptr;
}

struct EmailLine {
  std::string address;
  std::vector<std::string> types;
};

// "anna@example.com", "E-mail: anna@example.com", "root@localhost", "t2@example.com
// (work)", "Home: bo@example.se": the address and the type a word beside it says.
std::optional<EmailLine> EmailOf(std::string_view line) {
  EmailLine out;
  if (line.ends_with(")")) {
    const size_t open = line.rfind(" (");
    if (open != std::string_view::npos && open > 0) {
      if (const char* type = EmailTypeOf(line.substr(open + 2, line.size() - open - 3))) {
        out.types.emplace_back(type);
        line = line.substr(0, open);
      }
    }
  }
  std::string_view rest;
  std::string word = FirstWord(line, rest);
  if (const char* type = EmailTypeOf(word);
      type != nullptr && out.types.empty() && rest.size() < line.size()) {
    out.types.emplace_back(type);
    line = rest;
    word = FirstWord(line, rest);
  }
  if (word != "e-mail" && word != "email" && word != "mail" && word != "mailto") rest = line;
  const size_t at = rest.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == rest.size() ||
      rest.find('@', at + 1) != std::string_view::npos)
    return std::nullopt;
  for (char c : rest) {
    if (c == ' ' || c == ',' || c == ';' || c == '<' || c == '>') return std::nullopt;
  }
  const std::string_view domain = rest.substr(at + 1);
  if (domain.front() == '.' || domain.back() == '.') return std::nullopt;
  out.address = std::string(rest);
  return out;
}

// "https://example.com", "www.example.com", "Web: example.org/x" is not one (no scheme).
std::optional<std::string> WebAddressOf(std::string_view line) {
  std::string_view rest;
  const std::string word = FirstWord(line, rest);
  if (word != "web" && word != "url" && word != "homepage" && word != "website") rest = line;
  if (rest.find(' ') != std::string_view::npos) return std::nullopt;
  for (std::string_view start : {"http://", "https://", "ftp://", "www."}) {
    if (rest.size() > start.size() && AsciiLower(std::string(rest.substr(0, start.size()))) == start)
      return std::string(rest);
  }
  return std::nullopt;
}

// "Birthday 1980-05-17", "Birthday 12 May", "Anniversary: 2001-06-30": the date after
// one of `words`, or "".
std::string DatedLine(std::string_view line, std::initializer_list<std::string_view> words) {
  std::string_view rest;
  const std::string word = FirstWord(line, rest);
  for (std::string_view known : words) {
    if (word == known) return VCardDate(rest);
  }
  return "";
}

// How people are related, as phones and the layout rule name it on a BACK line.
bool IsRelation(const std::string& word) {
  for (const char* known :
       {"related", "spouse", "partner", "husband", "wife",        "child",       "son",        "daughter",
        "mother",  "father", "parent",  "sister",  "brother",     "sibling",     "friend",     "assistant",
        "manager", "aunt",   "uncle",   "cousin",  "grandmother", "grandfather", "grandparent"}) {
    if (word == known) return true;
  }
  return false;
}

// "Title: ...", "Role: ...", "Organisation: ...", "Nickname: ...", "IM: ...", "Skype: ...",
// "Spouse: ...": the line's property set on the contact, or false for none of these.
bool LabelledLine(std::string_view line, Contact& contact) {
  const size_t colon = line.find(": ");
  if (colon == std::string_view::npos || colon == 0 ||
      line.substr(0, colon).find(' ') != std::string_view::npos)
    return false;
  const std::string word = AsciiLower(std::string(line.substr(0, colon)));
  const std::string value = std::string(TrimSpaces(line.substr(colon + 2)));
  if (value.empty()) return false;
  if (word == "title" && contact.title.empty()) {
    contact.title = value;
  } else if (word == "role" && contact.role.empty()) {
    contact.role = value;
  } else if ((word == "organisation" || word == "organization") && contact.organisation.empty()) {
    contact.organisation = value;
  } else if (word == "nickname") {
    contact.nicknames.push_back(value);
  } else if (word == "im") {
    contact.ims.push_back(value);
  } else if (word == "jabber" || word == "skype" || word == "aim" || word == "icq" || word == "msn" ||
             word == "yahoo" || word == "twitter" || word == "qq") {
    contact.ims.emplace_back(line);
  } else if (IsRelation(word)) {
    contact.related.push_back({word == "related" ? "" : word, value});
  } else {
    return false;
  }
  return true;
}

// Name parts that are not given or family names.
bool IsNamePrefix(std::string word) {
  word = AsciiLower(word);
  for (const char* known : {"mr.", "mrs.", "ms.", "miss", "mx.", "dr.",  "prof.", "sir", "dame", "rev.", "mr",
                            "mrs", "ms",   "dr",  "prof", "rev", "herr", "frau",  "mme", "mme.", "m."}) {
    if (word == known) return true;
  }
  return false;
}

bool IsNameSuffix(std::string word) {
  word = AsciiLower(word);
  while (!word.empty() && word.back() == ',') word.pop_back();
  for (const char* known : {"jr.", "jr",   "sr.",  "sr",  "ii",  "iii", "iv",  "v",   "phd",  "ph.d.",
                            "md",  "m.d.", "esq.", "esq", "mba", "msc", "bsc", "dds", "jun.", "sen."}) {
    if (word == known) return true;
  }
  return false;
}

// The small words that begin a family name: "van der Berg", "de la Cruz", "bin Laden".
bool IsNameParticle(std::string word) {
  word = AsciiLower(word);
  for (const char* known : {"van", "von", "de",  "da",  "di",    "der", "den", "du",  "la",   "le",
                            "bin", "ibn", "al",  "del", "della", "dos", "das", "do",  "ter",  "ten",
                            "zu",  "vom", "zum", "af",  "av",    "st.", "mac", "ben", "bint", "el"}) {
    if (word == known) return true;
  }
  return false;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  for (std::string_view rest = TrimSpaces(text); !rest.empty();) {
    const size_t space = rest.find(' ');
    words.emplace_back(rest.substr(0, space));
    if (space == std::string_view::npos) break;
    rest = TrimSpaces(rest.substr(space + 1));
  }
  return words;
}

std::string Joined(const std::vector<std::string>& words, size_t from, size_t to) {
  std::string text;
  for (size_t k = from; k < to; ++k) text += (text.empty() ? "" : " ") + words[k];
  return text;
}

// The parts of a name as written on line 1: "Family, Given" when it has one comma (and
// what follows is no suffix); else prefixes, given name, middle names, the family name
// from its first particle ("Pieter van der Berg") or the last word, and suffixes.
void SplitName(Contact& contact) {
  std::string name = std::string(TrimSpaces(contact.formattedName));
  const size_t comma = name.find(',');
  if (comma != std::string::npos && name.find(',', comma + 1) == std::string::npos) {
    const std::string after = std::string(TrimSpaces(name.substr(comma + 1)));
    bool suffixes = !after.empty();
    for (const std::string& word : Words(after)) suffixes = suffixes && IsNameSuffix(word);
    // "Mr. John Richter, James Doe Sr.": a title before the comma, so not "Family, Given".
    const std::vector<std::string> before = Words(name.substr(0, comma));
    const bool titled = !before.empty() && IsNamePrefix(before.front());
    if (!suffixes && !titled) {
      contact.family = std::string(TrimSpaces(name.substr(0, comma)));
      std::vector<std::string> given = Words(after);
      size_t first = 0;
      while (first < given.size() && IsNamePrefix(given[first])) ++first;
      contact.prefixes = Joined(given, 0, first);
      contact.given = Joined(given, first, given.size());
      return;
    }
    name[comma] = ' ';
  }
  std::vector<std::string> words = Words(name);
  if (words.empty()) return;
  size_t first = 0, last = words.size();
  while (first + 1 < last && IsNamePrefix(words[first])) ++first;
  while (last > first + 1 && IsNameSuffix(words[last - 1])) --last;
  contact.prefixes = Joined(words, 0, first);
  contact.suffixes = Joined(words, last, words.size());
  if (last - first == 1) {
    contact.family = words[first];
    return;
  }
  size_t family = last - 1;
  for (size_t k = first + 1; k + 1 < last; ++k) {
    if (IsNameParticle(words[k])) {
      family = k;
      break;
    }
  }
  contact.given = words[first];
  contact.additional = Joined(words, first + 1, family);
  contact.family = Joined(words, family, last);
}

// The countries where a person's family name is two: the father's and the mother's.
bool HasTwoFamilyNames(std::string_view country) {
  const std::string key = AsciiLower(TrimSpaces(country));
  for (const char* name : {"es",
                           "esp",
                           "spain",
                           "españa",
                           "espana",
                           "pt",
                           "prt",
                           "portugal",
                           "mx",
                           "mex",
                           "mexico",
                           "méxico",
                           "ar",
                           "arg",
                           "argentina",
                           "co",
                           "col",
                           "colombia",
                           "cl",
                           "chl",
                           "chile",
                           "pe",
                           "per",
                           "peru",
                           "perú",
                           "ve",
                           "ven",
                           "venezuela",
                           "ec",
                           "ecu",
                           "ecuador",
                           "bo",
                           "bol",
                           "bolivia",
                           "uy",
                           "ury",
                           "uruguay",
                           "py",
                           "pry",
                           "paraguay",
                           "cr",
                           "costa rica",
                           "cu",
                           "cuba",
                           "do",
                           "dominican republic",
                           "república dominicana",
                           "gt",
                           "guatemala",
                           "hn",
                           "honduras",
                           "ni",
                           "nicaragua",
                           "pa",
                           "panama",
                           "panamá",
                           "sv",
                           "el salvador",
                           "pr",
                           "puerto rico",
                           "br",
                           "bra",
                           "brazil",
                           "brasil"}) {
    if (key == name) return true;
  }
  return false;
}

// Words that end the name of a firm.
bool LooksLikeOrganisation(std::string_view line) {
  const std::vector<std::string> words = Words(line);
  if (words.size() < 2) return false;
  std::string last = AsciiLower(words.back());
  while (!last.empty() && (last.back() == '.' || last.back() == ',')) last.pop_back();
  for (const char* known :
       {"inc",     "ltd",     "llc",         "gmbh",       "ag",          "corp",       "co",
        "plc",     "sa",      "s.a",         "bv",         "b.v",         "nv",         "oy",
        "ab",      "as",      "a/s",         "srl",        "spa",         "kg",         "e.v",
        "limited", "company", "corporation", "university", "universität", "foundation", "group"}) {
    if (last == known) return true;
  }
  return false;
}

// Words of a title or a job: a line below a firm that holds one is a title, not the
// firm's name wrapped.
bool LooksLikeTitle(std::string_view line) {
  for (std::string word : Words(line)) {
    word = AsciiLower(word);
    while (!word.empty() && (word.back() == ',' || word.back() == '.')) word.pop_back();
    for (const char* known :
         {"director",   "manager",   "engineer",   "president",     "officer",     "ceo",
          "cto",        "cfo",       "coo",        "head",          "chief",       "assistant",
          "consultant", "partner",   "developer",  "professor",     "secretary",   "accountant",
          "analyst",    "architect", "designer",   "administrator", "owner",       "founder",
          "chairman",   "chair",     "lead",       "specialist",    "coordinator", "representative",
          "adviser",    "advisor",   "counsel",    "lawyer",        "attorney",    "editor",
          "buyer",      "clerk",     "agent",      "executive",     "vp",          "supervisor",
          "technician", "scientist", "researcher", "teacher",       "nurse",       "doctor",
          "physician",  "intern",    "trainee",    "counter",       "sales",       "geschäftsführer",
          "leiter",     "inhaber"}) {
      if (word == known) return true;
    }
  }
  return false;
}

bool IsStreetLine(std::string_view line) {
  const std::string lower = AsciiLower(std::string(line));
  return HasDigit(line) || lower.starts_with("po box") || lower.starts_with("p.o. box") ||
         lower.starts_with("postfach");
}

// Whether a BACK line names the title ("Title: Buyer"): the layout rule puts a title
// there only when the FRONT had no room for it below the organisation.
bool TitleOnBack(const Card& card) {
  for (int n = 9; n <= 16; ++n) {
    if (AsciiLower(std::string(card.Line(n).substr(0, 7))) == "title: ") return true;
  }
  return false;
}

void ReadFront(const Card& card, Contact& contact) {
  std::vector<std::string> lines;  // FRONT 2 to the last line that is not blank, as UTF-8
  for (int n = 2; n <= 8; ++n) lines.push_back(Cp437TextToUtf8(std::string(TrimRightSpaces(card.Line(n)))));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) return;

  // The locality line is the last line, or the one above a country.
  ContactAddress address;
  std::optional<size_t> localityAt;
  size_t localityEnd = 0;  // its last line: a British postcode stands below the town
  for (size_t k = lines.size(); k-- > 0 && k + 2 >= lines.size() && !localityAt;) {
    if (auto found = AmericanLocality(lines[k])) {
      localityAt = localityEnd = k;
      address.locality = found->locality, address.region = found->region, address.postcode = found->postcode;
    } else if (auto found = PostcodeFirstLocality(lines[k])) {
      localityAt = localityEnd = k;
      address.locality = found->locality, address.region = found->region, address.postcode = found->postcode;
    } else if (auto found = PostcodeLastLocality(lines[k])) {
      localityAt = localityEnd = k;
      address.locality = found->locality, address.region = found->region, address.postcode = found->postcode;
    } else if (k > 0 && IsPostcodeOfItsOwn(lines[k]) && !lines[k - 1].empty()) {
      localityAt = k - 1, localityEnd = k;
      const Locality found = TownAbovePostcode(lines[k - 1], lines[k]);
      address.locality = found.locality, address.region = found.region, address.postcode = found.postcode;
    } else if (auto found = LooseLocality(lines[k], k + 2 == lines.size() && !HasDigit(lines.back()))) {
      localityAt = localityEnd = k;
      address.locality = found->locality, address.region = found->region, address.postcode = found->postcode;
    }
  }
  if (localityAt && localityEnd + 1 < lines.size()) {
    if (HasDigit(lines[localityEnd + 1])) {
      localityAt.reset();
    } else {
      address.country = lines[localityEnd + 1];
    }
  }
  // An organisation stands at FRONT 2: a line with no digit that differs from the name,
  // above the street or the locality, or the only line, or one named like a firm.
  const bool hasLocality = localityAt.has_value();
  const size_t localityLine = localityAt.value_or(lines.size());
  const std::string name = std::string(TrimSpaces(contact.formattedName));
  const std::string& top = lines[0];
  const bool streetBelow = std::any_of(lines.begin() + 1, lines.begin() + static_cast<long>(localityLine),
                                       [](const std::string& line) { return IsStreetLine(line); });
  const bool topIsOrganisation =
      !top.empty() && top == std::string(TrimSpaces(top)) && !IsStreetLine(top) &&
      AsciiLower(top) != AsciiLower(name) && localityLine >= 1 &&
      (streetBelow || lines.size() == 1 || LooksLikeOrganisation(top) || (hasLocality && localityLine >= 2));
  size_t first = 0;
  // A firm's name too long for FRONT 2 wraps onto FRONT 3: FRONT 2 is then so full that
  // FRONT 3's first word would not have fitted after it.
  const auto wrapped = [&] {
    if (lines.size() < 2 || localityLine < 2 || lines[1].empty() || IsStreetLine(lines[1])) return false;
    const std::string_view second = TrimRightSpaces(card.Line(2));
    const std::string_view third = TrimRightSpaces(card.Line(3));
    const size_t firstWord = std::min(third.find(' '), third.size());
    if (third.empty() || third.front() == ' ' ||
        second.size() + 1 + firstWord <= static_cast<size_t>(kLineLength))
      return false;
    return !LooksLikeTitle(lines[1]) || LooksLikeOrganisation(lines[0] + " " + lines[1]);
  };
  if (topIsOrganisation && wrapped()) {
    contact.organisation = top + " " + lines[1];
    first = 2;
  } else if (topIsOrganisation) {
    contact.organisation = top;
    first = 1;
    // The layout rule puts a title below the organisation: a line without a number
    // there, above a numbered street or alone below the organisation.
    const bool aboveStreet = lines.size() > 2 && localityLine > 2 && IsStreetLine(lines[2]);
    const bool alone = lines.size() == 2 && !hasLocality;
    if (lines.size() > 1 && !lines[1].empty() && !IsStreetLine(lines[1]) && (aboveStreet || alone) &&
        !TitleOnBack(card)) {
      contact.title = lines[1];
      first = 2;
    }
  }
  if (hasLocality) {
    for (size_t k = first; k < localityLine; ++k) {
      if (!lines[k].empty()) address.street.push_back(lines[k]);
    }
  } else {
    // No locality line: the street lines (a number, a post box) go to the street, and
    // the rest stays in the label alone, so that no reader takes a town for a street.
    // Where the layout puts the locality (the last line, or the one above a country)
    // a numbered line is a town with a postcode of no known form, unless it is the
    // only address line.
    address = ContactAddress{};
    size_t townAt = lines.size() - 1;
    if (townAt > first && !HasDigit(lines[townAt])) --townAt;
    for (size_t k = first; k < lines.size(); ++k) {
      if (IsStreetLine(lines[k]) && (k != townAt || k == first)) address.street.push_back(lines[k]);
    }
  }
  for (size_t k = first; k < lines.size(); ++k) address.label += (k == first ? "" : "\n") + lines[k];
  while (!address.label.empty() && address.label.back() == '\n') address.label.pop_back();
  if (!address.label.empty()) contact.addresses.push_back(std::move(address));
}

// "Work: 113 Main St, Springfield, IL 62704, USA", "Hauptstr. 5, 10435 Berlin": a further
// address as the layout writes it on one BACK line, its lines joined by ", ". Only with a
// locality line the FRONT would take and a numbered street before it.
std::optional<ContactAddress> FurtherAddressOf(std::string_view line) {
  ContactAddress address;
  for (const auto& [words, type] : {std::pair{"Work: ", "work"}, std::pair{"Home: ", "home"}}) {
    if (line.starts_with(words)) {
      address.types.emplace_back(type);
      line.remove_prefix(std::string_view(words).size());
    }
  }
  std::vector<std::string> parts;
  for (std::string_view rest = line;;) {
    const size_t comma = rest.find(", ");
    parts.emplace_back(TrimSpaces(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 2);
  }
  if (parts.size() < 2 || std::any_of(parts.begin(), parts.end(), [](const auto& p) { return p.empty(); }))
    return std::nullopt;
  // The locality ends before a country (a last part without a digit) or at the end; the
  // shortest run of parts that reads as one is the locality, the parts before it the street.
  for (size_t end : {parts.size() - 1, parts.size()}) {
    const bool countryAfter = end < parts.size();
    if (countryAfter && HasDigit(parts.back())) continue;
    for (size_t from = end; from-- > 1;) {
      std::string tail;
      for (size_t k = from; k < end; ++k) tail += (k == from ? "" : ", ") + parts[k];
      std::optional<Locality> found = AmericanLocality(tail);
      if (!found) found = PostcodeFirstLocality(tail);
      if (!found) found = PostcodeLastLocality(tail);
      if (!found) found = LooseLocality(tail, countryAfter);
      if (!found && from + 2 == end && IsPostcodeOfItsOwn(parts[from + 1]))
        found = TownAbovePostcode(parts[from], parts[from + 1]);
      if (!found) continue;
      if (!std::any_of(parts.begin(), parts.begin() + static_cast<long>(from),
                       [](const std::string& street) { return IsStreetLine(street); }))
        return std::nullopt;
      address.street.assign(parts.begin(), parts.begin() + static_cast<long>(from));
      address.locality = found->locality, address.region = found->region, address.postcode = found->postcode;
      if (countryAfter) address.country = parts.back();
      return address;
    }
  }
  return std::nullopt;
}

// Each BACK line on its own: a telephone number, an e-mail or web address (one wrapped
// over full lines joined again), a birthday or an anniversary goes to its property;
// every other line to the note, in order.
void ReadBack(const Card& card, Contact& contact) {
  std::vector<std::string> lines;
  for (int n = 9; n <= 16; ++n) lines.push_back(Cp437TextToUtf8(std::string(TrimRightSpaces(card.Line(n)))));
  std::vector<std::string> note;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    // A further address too long for one line wraps onto the next: read it joined first.
    std::optional<ContactAddress> wrapped;
    if (k + 1 < lines.size() && !lines[k + 1].empty() && lines[k + 1].front() != ' ') {
      const std::string_view next = TrimRightSpaces(card.Line(static_cast<int>(10 + k)));
      const size_t firstWord = std::min(next.find(' '), next.size());
      if (TrimRightSpaces(card.Line(static_cast<int>(9 + k))).size() + 1 + firstWord >
          static_cast<size_t>(kLineLength))
        wrapped = FurtherAddressOf(line + " " + lines[k + 1]);
    }
    if (wrapped) {
      contact.addresses.push_back(std::move(*wrapped));
      ++k;
    } else if (auto address = FurtherAddressOf(line)) {
      contact.addresses.push_back(std::move(*address));
    } else if (auto phone = PhoneOf(line)) {
      contact.phones.push_back(std::move(*phone));
    } else if (auto email = EmailOf(line)) {
      if (!email->types.empty()) {
        contact.emailTypes.resize(contact.emails.size());
        contact.emailTypes.push_back(email->types);
      }
      contact.emails.push_back(email->address);
    } else if (auto url = WebAddressOf(line)) {
      // A full line followed by one without spaces is the same address wrapped.
      std::string whole = *url;
      while (card.Line(static_cast<int>(9 + k)).find(' ') == std::string_view::npos && k + 1 < lines.size() &&
             !lines[k + 1].empty() && lines[k + 1].find(' ') == std::string::npos) {
        whole += lines[++k];
      }
      contact.urls.push_back(whole);
    } else if (LabelledLine(line, contact)) {
    } else if (std::string date = DatedLine(line, {"birthday", "born", "bday"});
               !date.empty() && contact.birthday.empty()) {
      contact.birthday = date;
    } else if (std::string date = DatedLine(line, {"anniversary"});
               !date.empty() && contact.anniversary.empty()) {
      contact.anniversary = date;
    } else {
      note.push_back(line);
    }
  }
  while (!note.empty() && note.back().empty()) note.pop_back();
  size_t from = 0;
  while (from < note.size() && note[from].empty()) ++from;
  for (size_t k = from; k < note.size(); ++k) contact.note += (k == from ? "" : "\n") + note[k];
}

}  // namespace

std::optional<LocalityParts> LocalityOfLine(std::string_view line) {
  std::optional<Locality> found = AmericanLocality(line);
  if (!found) found = PostcodeFirstLocality(line);
  if (!found) found = PostcodeLastLocality(line);
  if (!found) return std::nullopt;
  return LocalityParts{found->locality, found->region, found->postcode};
}

Contact ContactFromCard(const Card& card) {
  Contact contact;
  contact.formattedName = Cp437TextToUtf8(std::string(TrimRightSpaces(card.Line(1))));
  SplitName(contact);
  ReadFront(card, contact);
  // Where people carry two family names, "José García López" is José of the García López.
  if (!contact.addresses.empty() && HasTwoFamilyNames(contact.addresses.front().country) &&
      !contact.additional.empty() && contact.family.find(' ') == std::string::npos) {
    const size_t space = contact.additional.rfind(' ');
    const size_t from = space == std::string::npos ? 0 : space + 1;
    contact.family = contact.additional.substr(from) + " " + contact.family;
    contact.additional = space == std::string::npos ? "" : contact.additional.substr(0, space);
  }
  ReadBack(card, contact);
  // A card without a name is still someone's: its firm, else its first e-mail address.
  if (TrimSpaces(contact.formattedName).empty()) {
    contact.formattedName = !contact.organisation.empty() ? contact.organisation
                            : !contact.emails.empty()     ? contact.emails.front()
                                                          : "";
  }
  return contact;
}

std::vector<std::string> PhoneNumbersOf(const Card& card) {
  std::vector<std::string> numbers;
  for (int n = 9; n <= kCardLines; ++n) {
    const std::string_view line = card.Line(n);
    // Most lines hold no number at all; only a line with three digits can be one.
    if (std::count_if(line.begin(), line.end(), IsDigit) < 3) continue;
    if (auto phone = PhoneOf(Cp437TextToUtf8(std::string(TrimRightSpaces(line))))) {
      numbers.push_back(std::move(phone->number));
    }
  }
  return numbers;
}

std::string CardUid(int64_t record, const Card& card) {
  const uint64_t hash = Fnv1a(card.Line(1));
  char text[64];
  std::snprintf(text, sizeof text, "%s%lld-%016llx", kCardUidPrefix, static_cast<long long>(record),
                static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace norvella
