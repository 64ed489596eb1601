// A line is compared by its folded text with its runs of spaces made one; a line that is
// a telephone number or holds e-mail addresses also by their keys, so that "Tel. 030
// 1234567" is on a card holding "+49 30 1234567". Line 1 is the name, compared as a name.
#include "contacts/CardMerge.h"

#include <algorithm>
#include <set>

#include "base/Cp437.h"
#include "base/Text.h"
#include "base/TextFold.h"
#include "contacts/CardContact.h"
#include "contacts/CardDuplicates.h"
#include "contacts/EmailAddresses.h"

namespace norvella {

namespace {

std::string FoldedLine(std::string_view line) {
  std::string out;
  for (char c : TrimSpaces(line)) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += static_cast<char>(FoldedCode(static_cast<uint8_t>(c)));
  }
  return out;
}

// The keys a line stands for: its folded text, and the phone or e-mail keys it holds.
std::vector<std::string> KeysOfLine(std::string_view line) {
  // Each key is its kind's letter and the key's text (appended: GCC 12 at -O3 warns falsely,
  // -Wrestrict, on a literal + a temporary).
  const auto keyOf = [](char kind, std::string_view text) { return std::string(1, kind).append(text); };
  std::vector<std::string> keys{keyOf('t', FoldedLine(line))};
  for (const std::string& email : EmailAddressesIn(line)) keys.push_back(keyOf('e', AsciiLower(email)));
  Card one;
  one.SetLine(9, line);
  for (const std::string& number : PhoneNumbersOf(one)) {
    const std::string key = PhoneKey(number);
    if (!key.empty()) keys.push_back(keyOf('p', key));
  }
  return keys;
}

}  // namespace

MergedLines MergeCardLines(const Card& into, const Card& from) {
  MergedLines merged{into, 0, {}};
  Card& card = merged.card;
  std::set<std::string> held;
  auto hold = [&held](std::string_view line) {
    for (std::string& key : KeysOfLine(line)) held.insert(std::move(key));
  };
  for (int n = 1; n <= kCardLines; ++n) hold(into.Line(n));
  const std::string name = NameKey(into.Line(1));
  auto blank = [&card](int n) { return TrimRightSpaces(card.Line(n)).empty(); };
  auto firstBlank = [&](int from, int to) {
    for (int n = from; n <= to; ++n) {
      if (blank(n)) return n;
    }
    return 0;
  };
  for (int n = 1; n <= kCardLines; ++n) {
    const std::string_view line = from.Line(n);
    if (TrimRightSpaces(line).empty()) continue;
    if (n == 1 && !name.empty() && NameKey(line) == name) continue;
    const std::vector<std::string> keys = KeysOfLine(line);
    if (std::any_of(keys.begin(), keys.end(), [&held](const std::string& key) { return held.count(key); }))
      continue;
    int to = n <= 8 ? firstBlank(1, 8) : 0;
    if (to == 0) to = firstBlank(9, kCardLines);
    if (to == 0) {
      merged.leftOver.push_back(Cp437TextToUtf8(TrimRightSpaces(line)));
      continue;
    }
    card.SetLine(to, line);
    hold(line);
    ++merged.moved;
  }
  return merged;
}

}  // namespace norvella
