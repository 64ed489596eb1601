// "Plainly" is strict on purpose: a line is taken for a number, an address or a date
// only in exactly the form the layout rule writes it, so that a line a user wrote
// differently stays in the note, as it was, and comes back to the same place.
#include "contacts/CardContact.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Cp437.h"
#include "base/Text.h"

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

// "Springfield, IL 62704" (ZIP or ZIP+4, or a Canadian "K1A 0B1").
std::optional<Locality> AmericanLocality(std::string_view line) {
  const size_t comma = line.rfind(", ");
  if (comma == std::string_view::npos || comma == 0) return std::nullopt;
  const std::string_view rest = line.substr(comma + 2);
  const size_t space = rest.find(' ');
  if (space == std::string_view::npos || space < 2) return std::nullopt;
  const std::string_view region = rest.substr(0, space);
  const std::string_view postcode = rest.substr(space + 1);
  for (char c : region) {
    if (!IsLetter(c)) return std::nullopt;
  }
  const bool zip = (postcode.size() == 5 && AllDigits(postcode)) ||
                   (postcode.size() == 10 && AllDigits(postcode.substr(0, 5)) && postcode[5] == '-' &&
                    AllDigits(postcode.substr(6)));
  const bool canadian = postcode.size() == 7 && IsUpperLetter(postcode[0]) && IsDigit(postcode[1]) &&
                        IsUpperLetter(postcode[2]) && postcode[3] == ' ' && IsDigit(postcode[4]) &&
                        IsUpperLetter(postcode[5]) && IsDigit(postcode[6]);
  if (!zip && !canadian) return std::nullopt;
  return Locality{std::string(line.substr(0, comma)), std::string(region), std::string(postcode)};
}

// "10435 Berlin", "1012 AB Amsterdam", "114 55 Stockholm", "00-950 Warszawa".
std::optional<Locality> PostcodeFirstLocality(std::string_view line) {
  size_t end = 0;
  while (end < line.size() && IsDigit(line[end])) ++end;
  if (end == 3 && line.size() > 7 && line[3] == ' ' && AllDigits(line.substr(4, 2))) {
    end = 6;
  } else if (end == 4 && line.size() > 8 && line[4] == ' ' && IsUpperLetter(line[5]) &&
             IsUpperLetter(line[6]) && line[7] == ' ') {
    end = 7;
  } else if (end == 2 && line.size() > 7 && line[2] == '-' && AllDigits(line.substr(3, 3))) {
    end = 6;
  } else if (end != 4 && end != 5) {
    return std::nullopt;
  }
  // A town begins with a letter, perhaps an accented one (a UTF-8 lead byte).
  if (end + 1 >= line.size() || line[end] != ' ') return std::nullopt;
  if (!IsLetter(line[end + 1]) && static_cast<unsigned char>(line[end + 1]) < 0xC0) return std::nullopt;
  return Locality{std::string(line.substr(end + 1)), "", std::string(line.substr(0, end))};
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

bool IsPhoneNumber(std::string_view number) {
  int digits = 0;
  for (char c : number) {
    if (IsDigit(c)) {
      ++digits;
    } else if (std::string_view("+()./- ").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return digits >= 3 && number.front() != ' ' && number.back() != ' ';
}

// "Tel. 555 0100", "Mobile work +1 217 555 0199": the types of the number, or nothing.
std::optional<ContactPhone> PhoneOf(std::string_view line) {
  struct Kind {
    std::string_view word;
    const char* type;
  };
  static constexpr Kind kKinds[] = {
      {"Tel. ", "voice"}, {"Mobile ", "cell"}, {"Fax ", "fax"}, {"Pager ", "pager"}};
  for (const Kind& kind : kKinds) {
    if (line.substr(0, kind.word.size()) != kind.word) continue;
    std::string_view rest = line.substr(kind.word.size());
    ContactPhone phone;
    for (const char* place : {"work", "home"}) {
      const std::string word = std::string(place) + " ";
      if (rest.substr(0, word.size()) == word) {
        phone.types.push_back(place);
        rest.remove_prefix(word.size());
        break;
      }
    }
    if (!IsPhoneNumber(rest)) return std::nullopt;
    phone.types.push_back(kind.type);
    phone.number = std::string(rest);
    return phone;
  }
  return std::nullopt;
}

bool IsEmailAddress(std::string_view line) {
  const size_t at = line.find('@');
  if (at == std::string_view::npos || at == 0 || line.find('@', at + 1) != std::string_view::npos)
    return false;
  if (line.find(' ') != std::string_view::npos) return false;
  const std::string_view domain = line.substr(at + 1);
  const size_t dot = domain.find('.');
  return dot != std::string_view::npos && dot > 0 && domain.back() != '.';
}

bool IsWebAddress(std::string_view line) {
  if (line.find(' ') != std::string_view::npos) return false;
  for (std::string_view start : {"http://", "https://", "www."}) {
    if (line.size() > start.size() && line.substr(0, start.size()) == start) return true;
  }
  return false;
}

// "Birthday 1980-05-17" or "Birthday --05-17": the date.
std::optional<std::string> BirthdayOf(std::string_view line) {
  constexpr std::string_view kWord = "Birthday ";
  if (line.substr(0, kWord.size()) != kWord) return std::nullopt;
  const std::string_view date = line.substr(kWord.size());
  const bool full = date.size() == 10 && AllDigits(date.substr(0, 4)) && date[4] == '-' &&
                    AllDigits(date.substr(5, 2)) && date[7] == '-' && AllDigits(date.substr(8, 2));
  const bool yearless = date.size() == 7 && date.substr(0, 2) == "--" && AllDigits(date.substr(2, 2)) &&
                        date[4] == '-' && AllDigits(date.substr(5, 2));
  if (!full && !yearless) return std::nullopt;
  return std::string(date);
}

void SplitName(Contact& contact) {
  const std::string& name = contact.formattedName;
  const size_t comma = name.find(',');
  if (comma != std::string::npos) {
    contact.family = std::string(TrimSpaces(name.substr(0, comma)));
    contact.given = std::string(TrimSpaces(name.substr(comma + 1)));
    return;
  }
  const std::string trimmed = std::string(TrimSpaces(name));
  const size_t space = trimmed.rfind(' ');
  if (space == std::string::npos) {
    contact.family = trimmed;
  } else {
    contact.family = trimmed.substr(space + 1);
    contact.given = std::string(TrimSpaces(trimmed.substr(0, space)));
  }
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
      address.locality = found->locality, address.postcode = found->postcode;
    } else if (k > 0 && IsBritishPostcode(lines[k])) {
      localityAt = k - 1, localityEnd = k;
      address.locality = lines[k - 1], address.postcode = lines[k];
    }
  }
  if (localityAt && localityEnd + 1 < lines.size()) {
    if (HasDigit(lines[localityEnd + 1])) {
      localityAt.reset();
    } else {
      address.country = lines[localityEnd + 1];
    }
  }
  size_t first = 0;
  if (localityAt) {
    // An organisation stands above the street: FRONT 2 with no digit, a street below it,
    // and a name that differs from it.
    const std::string& top = lines[0];
    if (*localityAt >= 2 && !top.empty() && top == std::string(TrimSpaces(top)) && !HasDigit(top) &&
        !std::string(TrimSpaces(contact.formattedName)).empty() &&
        AsciiLower(top) != AsciiLower(std::string(TrimSpaces(contact.formattedName)))) {
      contact.organisation = top;
      first = 1;
    }
    for (size_t k = first; k < *localityAt; ++k) {
      if (!lines[k].empty()) address.street.push_back(lines[k]);
    }
  } else {
    address = ContactAddress{};
    for (const std::string& line : lines) {
      if (!line.empty()) address.street.push_back(line);
    }
  }
  for (size_t k = first; k < lines.size(); ++k) address.label += (k == first ? "" : "\n") + lines[k];
  contact.addresses.push_back(std::move(address));
}

void ReadBack(const Card& card, Contact& contact) {
  std::vector<std::string> lines;
  for (int n = 9; n <= 16; ++n) lines.push_back(Cp437TextToUtf8(std::string(TrimRightSpaces(card.Line(n)))));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // The plain lines come in the rule's order; the first line out of it starts the note.
  enum Stage { kPhones, kEmails, kUrls, kBirthday, kNote };
  Stage stage = kPhones;
  size_t k = 0;
  for (; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (stage <= kPhones) {
      if (auto phone = PhoneOf(line)) {
        contact.phones.push_back(std::move(*phone));
        continue;
      }
    }
    if (stage <= kEmails && IsEmailAddress(line)) {
      contact.emails.push_back(line);
      stage = kEmails;
      continue;
    }
    if (stage <= kUrls && IsWebAddress(line)) {
      contact.urls.push_back(line);
      stage = kUrls;
      continue;
    }
    if (stage < kBirthday) {
      if (auto birthday = BirthdayOf(line)) {
        contact.birthday = *birthday;
        stage = kBirthday;
        continue;
      }
    }
    break;
  }
  for (size_t first = k; k < lines.size(); ++k) contact.note += (k == first ? "" : "\n") + lines[k];
}

}  // namespace

Contact ContactFromCard(const Card& card) {
  Contact contact;
  contact.formattedName = Cp437TextToUtf8(std::string(TrimRightSpaces(card.Line(1))));
  SplitName(contact);
  ReadFront(card, contact);
  ReadBack(card, contact);
  return contact;
}

std::string CardUid(int64_t record, const Card& card) {
  uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a over the 48 bytes of line 1
  for (char c : card.Line(1)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%s%lld-%016llx", kCardUidPrefix, static_cast<long long>(record),
                static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace norvella
