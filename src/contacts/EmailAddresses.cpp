// The scan looks for each "@" and widens it to the characters an address may hold on
// either side; punctuation that ends a sentence ("write to anna@example.org.") is not
// taken as part of the domain.
#include "contacts/EmailAddresses.h"

#include <algorithm>
#include <cstring>

namespace norvella {

namespace {

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The characters of a local part without quotes (RFC 5322 atext and the dot).
bool IsLocalPartCharacter(char c) {
  return IsLetterOrDigit(c) || (c != '\0' && std::strchr("!#$%&'*+-/=?^_`{|}~.", c) != nullptr);
}

bool IsDomainCharacter(char c) {
  return IsLetterOrDigit(c) || c == '-' || c == '.';
}

// Labels of letters, digits and inner hyphens, at least two, the last not all digits.
bool IsDomain(std::string_view domain) {
  int labels = 0;
  bool lastHasLetter = false;
  while (true) {
    const size_t dot = domain.find('.');
    const std::string_view label = domain.substr(0, dot);
    if (label.empty() || label.front() == '-' || label.back() == '-') return false;
    lastHasLetter = std::any_of(label.begin(), label.end(), [](char c) { return !(c >= '0' && c <= '9'); });
    ++labels;
    if (dot == std::string_view::npos) break;
    domain.remove_prefix(dot + 1);
  }
  return labels >= 2 && lastHasLetter;
}

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace

std::vector<std::string> EmailAddressesIn(std::string_view line) {
  std::vector<std::string> found;
  size_t from = 0;
  for (size_t at = line.find('@'); at != std::string_view::npos; at = line.find('@', from)) {
    size_t begin = at;
    while (begin > from && IsLocalPartCharacter(line[begin - 1])) --begin;
    while (begin < at && line[begin] == '.') ++begin;
    size_t end = at + 1;
    while (end < line.size() && IsDomainCharacter(line[end])) ++end;
    while (end > at + 1 && (line[end - 1] == '.' || line[end - 1] == '-')) --end;
    const std::string_view local = line.substr(begin, at - begin);
    const std::string_view domain = line.substr(at + 1, end - at - 1);
    const bool dotsInPlace =
        !local.empty() && local.back() != '.' && local.find("..") == std::string_view::npos;
    // A letter outside ASCII next to it makes it part of a word that is no address.
    const bool cutOut = (begin > 0 && static_cast<unsigned char>(line[begin - 1]) >= 0x80) ||
                        (end < line.size() && static_cast<unsigned char>(line[end]) >= 0x80);
    if (dotsInPlace && !cutOut && IsDomain(domain)) found.emplace_back(line.substr(begin, end - begin));
    from = std::max(end, at + 1);
  }
  return found;
}

std::vector<std::string> EmailAddressesOf(const Card& card) {
  std::vector<std::string> addresses;
  std::vector<std::string> seen;
  for (int n = 1; n <= kCardLines; ++n) {
    for (std::string& address : EmailAddressesIn(card.Line(n))) {
      std::string key = Lowered(address);
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(std::move(key));
      addresses.push_back(std::move(address));
    }
  }
  return addresses;
}

}  // namespace norvella
