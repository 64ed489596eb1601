// The keys live in one text buffer, found again through an open hash table of their
// indexes (a million cards give a few million keys, far too many for a node each); a
// key met again joins its card to the key's first card in a union-find forest, and
// remembers the pair so that the group can say why.
#include "contacts/CardDuplicates.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "base/Cp437.h"
#include "base/Failure.h"
#include "base/TaskThreads.h"
#include "base/Text.h"
#include "base/TextFold.h"
#include "contacts/CardContact.h"
#include "contacts/EmailAddresses.h"
#include "storage/CardFileReader.h"

namespace norvella {

namespace {

// Fewer digits than this is a short number of a switchboard or an extension alone.
constexpr size_t kLeastPhoneDigits = 6;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Code page 437's letters: ASCII ones after folding, the accented Latin letters, ß and
// the Greek ones; the box lines and signs between them part words.
bool IsWordCode(uint8_t code) {
  return (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9') || (code >= 128 && code <= 165) ||
         (code >= 224 && code <= 238);
}

// The length of the country code that begins `digits`, as the numbering plan assigns
// them: 1 and 7 alone, a known set of two digits, three digits for every other.
size_t CountryCodeLength(std::string_view digits) {
  if (digits.empty()) return 0;
  if (digits[0] == '1' || digits[0] == '7') return 1;
  static constexpr std::string_view kTwoDigits[] = {
      "20", "27", "30", "31", "32", "33", "34", "36", "39", "40", "41", "43", "44", "45", "46",
      "47", "48", "49", "51", "52", "53", "54", "55", "56", "57", "58", "60", "61", "62", "63",
      "64", "65", "66", "81", "82", "84", "86", "90", "91", "92", "93", "94", "95", "98"};
  const std::string_view two = digits.substr(0, 2);
  for (std::string_view known : kTwoDigits) {
    if (known == two) return 2;
  }
  return 3;
}

uint64_t HashOf(char kind, std::string_view text) {
  uint64_t hash = 0xcbf29ce484222325ULL ^ static_cast<unsigned char>(kind);
  hash *= 0x100000001b3ULL;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash ^ (hash >> 29);
}

bool SharesKey(const CardKeys& a, const CardKeys& b) {
  if (!a.name.empty() && a.name == b.name) return true;
  for (const std::string& email : a.emails) {
    if (std::find(b.emails.begin(), b.emails.end(), email) != b.emails.end()) return true;
  }
  for (const std::string& phone : a.phones) {
    if (std::find(b.phones.begin(), b.phones.end(), phone) != b.phones.end()) return true;
  }
  return false;
}

// A slot holds the key's index + 1 in its low half and the high half of the key's hash
// in its high half, so that a probe passes over other keys without reading them.
uint64_t SlotOf(uint64_t hash, uint32_t key) {
  return (hash & 0xFFFFFFFF00000000ULL) | (uint64_t{key} + 1);
}

// The letters of a name as a multiset, the same whatever their order: a sum of one
// odd 64-bit number per letter.
uint64_t LetterSum(std::string_view text) {
  char folded[kLineLength];
  const size_t size = std::min(text.size(), sizeof folded);
  std::memcpy(folded, text.data(), size);
  FoldText(folded, size);
  uint64_t sum = 0;
  for (size_t k = 0; k < size; ++k) {
    const uint8_t code = static_cast<uint8_t>(folded[k]);
    if (IsWordCode(code)) sum += ((uint64_t{code} * 0x9E3779B97F4A7C15ULL) ^ (uint64_t{code} << 40)) | 1;
  }
  return sum;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Whether the address (small letters) stands in the record around one of its "@".
bool HoldsAddress(const char* record, std::string_view email) {
  const size_t at = email.find('@');
  for (const char* c = record; (c = static_cast<const char*>(std::memchr(c, '@', record + kRecordSize - c)));
       ++c) {
    const size_t before = static_cast<size_t>(c - record);
    if (before < at || kRecordSize - before < email.size() - at) continue;
    const char* from = c - at;
    size_t k = 0;
    while (k < email.size() && Lower(from[k]) == email[k]) ++k;
    if (k == email.size()) return true;
  }
  return false;
}

// Whether `other` can share a key with the card of `keys` at all, looked at without
// making its keys: its line 1 has the letters of the name, one of the addresses stands
// in it (case aside), or one of the numbers' digits stand in the digits of one of its
// BACK lines. Most cards fail all three and are never read as a contact.
bool MayShareKey(const CardKeys& keys, uint64_t nameLetters, const char* other) {
  if (!keys.name.empty() && LetterSum(std::string_view(other, kLineLength)) == nameLetters) return true;
  for (const std::string& email : keys.emails) {
    if (HoldsAddress(other, email)) return true;
  }
  if (keys.phones.empty()) return false;
  for (int n = 9; n <= kCardLines; ++n) {
    char digits[kLineLength];
    size_t count = 0;
    for (const char* c = other + (n - 1) * kLineLength; c < other + n * kLineLength; ++c) {
      if (IsDigit(*c)) digits[count++] = *c;
    }
    if (count < kLeastPhoneDigits) continue;
    const std::string_view line(digits, count);
    for (const std::string& phone : keys.phones) {
      if (line.find(phone) != std::string_view::npos) return true;
    }
  }
  return false;
}

}  // namespace

std::string NameKey(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    const uint8_t code = FoldedCode(static_cast<uint8_t>(c));
    if (IsWordCode(code)) {
      word += static_cast<char>(code);
    } else if (code != '\'' && !word.empty()) {
      // "O'Brien" is one word, "Müller-Lüdenscheidt" two.
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  std::sort(words.begin(), words.end());
  std::string key;
  for (const std::string& w : words) key += (key.empty() ? "" : " ") + w;
  return key;
}

std::string PhoneKey(std::string_view number) {
  std::string digits;
  bool international = false;
  for (char c : number) {
    if (IsDigit(c)) {
      digits += c;
    } else if (c == '+' && digits.empty()) {
      international = true;
    } else if (c == ';' || c == '#' || c == ',' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      break;  // an extension or a word after the number
    }
  }
  if (!international && digits.starts_with("00")) {
    international = true;
    digits.erase(0, 2);
  }
  if (international) digits.erase(0, CountryCodeLength(digits));
  // The trunk zero of a national number, also written after the country code as "(0)".
  const size_t first = digits.find_first_not_of('0');
  digits.erase(0, first == std::string::npos ? digits.size() : first);
  if (digits.size() < kLeastPhoneDigits) return "";
  return digits;
}

CardKeys KeysOfCard(const Card& card) {
  CardKeys keys;
  keys.name = NameKey(card.Line(1));
  keys.emails = EmailAddressesOf(card);
  for (std::string& email : keys.emails) email = AsciiLower(email);
  for (std::string& number : PhoneNumbersOf(card)) {
    std::string key = PhoneKey(number);
    if (key.empty() || std::find(keys.phones.begin(), keys.phones.end(), key) != keys.phones.end()) continue;
    keys.phones.push_back(std::move(key));
    keys.phoneTexts.push_back(std::move(number));
  }
  return keys;
}

DuplicateFinder::DuplicateFinder(int64_t cards) {
  // Room for about three keys a card at half load, so that a known count never grows it.
  size_t slots = size_t{1} << 12;
  while (slots < static_cast<size_t>(std::max<int64_t>(cards, 0)) * 6) slots *= 2;
  slots_.assign(slots, 0);
}

uint32_t DuplicateFinder::Root(uint32_t card) {
  while (parent_[card] != card) {
    parent_[card] = parent_[parent_[card]];  // halving keeps the trees flat
    card = parent_[card];
  }
  return card;
}

void DuplicateFinder::Grow() {
  std::vector<uint64_t> slots(slots_.size() * 2, 0);
  const size_t mask = slots.size() - 1;
  for (uint32_t k = 0; k < keys_.size(); ++k) {
    size_t at = keys_[k].hash & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = SlotOf(keys_[k].hash, k);
  }
  slots_ = std::move(slots);
}

void DuplicateFinder::AddKey(char kind, std::string_view text, std::string_view shown, uint32_t card) {
  if (text.empty()) return;
  const uint64_t hash = HashOf(kind, text);
  const size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  for (; slots_[at] != 0; at = (at + 1) & mask) {
    if ((slots_[at] ^ hash) >> 32 != 0) continue;
    const uint32_t index = static_cast<uint32_t>(slots_[at] & 0xFFFFFFFF) - 1;
    Key& key = keys_[index];
    if (key.hash != hash || key.kind != kind ||
        std::string_view(text_).substr(key.textAt, key.textSize) != text)
      continue;
    const uint32_t a = Root(key.firstCard), b = Root(card);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
    ++key.sharers;
    shared_.emplace_back(index, card);
    return;
  }
  Key key{.hash = hash,
          .textAt = static_cast<uint32_t>(text_.size()),
          .textSize = static_cast<uint32_t>(text.size()),
          .shownAt = 0,
          .shownSize = 0,
          .firstCard = card,
          .kind = kind};
  text_ += text;
  key.shownAt = static_cast<uint32_t>(text_.size());
  key.shownSize = static_cast<uint32_t>(shown.size());
  text_ += shown;
  keys_.push_back(key);
  slots_[at] = SlotOf(hash, static_cast<uint32_t>(keys_.size() - 1));
  if (keys_.size() * 2 > slots_.size()) Grow();
}

void DuplicateFinder::Add(int64_t record, const Card& card) {
  Add(record, card.Line(1), KeysOfCard(card));
}

void DuplicateFinder::Add(int64_t record, std::string_view line1, const CardKeys& keys) {
  const uint32_t index = static_cast<uint32_t>(records_.size());
  records_.push_back(record);
  parent_.push_back(index);
  names_.insert(names_.end(), line1.begin(), line1.end());
  AddKey('n', keys.name, "", index);
  for (const std::string& email : keys.emails) AddKey('e', email, email, index);
  for (size_t k = 0; k < keys.phones.size(); ++k) AddKey('p', keys.phones[k], keys.phoneTexts[k], index);
}

std::vector<DuplicateGroup> DuplicateFinder::Groups() {
  std::vector<DuplicateGroup> groups;
  if (shared_.empty()) return groups;
  // Every root is its tree's smallest card, so groups come out by their first record.
  std::map<uint32_t, size_t> groupOf;
  std::vector<uint32_t> members;
  for (const auto& [key, card] : shared_) members.push_back(Root(card));
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  for (uint32_t root : members) {
    groupOf[root] = groups.size();
    groups.emplace_back();
  }
  for (uint32_t card = 0; card < records_.size(); ++card) {
    auto group = groupOf.find(Root(card));
    if (group == groupOf.end()) continue;
    DuplicateGroup& g = groups[group->second];
    g.records.push_back(records_[card]);
    const std::string_view line(names_.data() + size_t{card} * kLineLength, kLineLength);
    g.names.push_back(Cp437TextToUtf8(TrimRightSpaces(line)));
  }
  std::stable_sort(shared_.begin(), shared_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t k = 0; k < shared_.size();) {
    const Key& key = keys_[shared_[k].first];
    DuplicateGroup::Reason reason;
    reason.records.push_back(records_[key.firstCard]);
    for (; k < shared_.size() && &keys_[shared_[k].first] == &key; ++k)
      reason.records.push_back(records_[shared_[k].second]);
    const std::string shown = text_.substr(key.shownAt, key.shownSize);
    reason.words = key.kind == 'n'   ? "same name"
                   : key.kind == 'e' ? "same e-mail " + shown
                                     : "same phone " + shown;
    groups[groupOf[Root(key.firstCard)]].reasons.push_back(std::move(reason));
  }
  for (DuplicateGroup& g : groups) {
    std::sort(g.reasons.begin(), g.reasons.end(),
              [](const auto& a, const auto& b) { return a.records < b.records; });
  }
  return groups;
}

int64_t CountLookingLike(const RecordReader& read, int64_t lastRecord, int64_t record, const Card& card) {
  const CardKeys keys = KeysOfCard(card);
  if (keys.name.empty() && keys.emails.empty() && keys.phones.empty()) return 0;
  const uint64_t nameLetters = LetterSum(keys.name);
  const int64_t blockRecords = std::clamp<int64_t>(lastRecord, 1, 5456);
  std::vector<char> block(static_cast<size_t>(blockRecords * kRecordSize));
  Card other;
  int64_t count = 0;
  for (int64_t first = 1; first <= lastRecord; first += blockRecords) {
    const int64_t wanted = std::min(blockRecords, lastRecord - first + 1);
    const int64_t got = read(first, wanted, block.data());
    for (int64_t k = 0; k < got; ++k) {
      const char* bytes = block.data() + k * kRecordSize;
      if (first + k == record || IsDeletedRecord(bytes) || !MayShareKey(keys, nameLetters, bytes)) continue;
      std::memcpy(other.bytes.data(), bytes, kRecordSize);
      count += SharesKey(keys, KeysOfCard(other)) ? 1 : 0;
    }
    if (got < wanted) break;
  }
  return count;
}

std::vector<DuplicateGroup> FindDuplicates(const std::string& cardPath, std::string* recoveryNote) {
  const CardFileReader file(cardPath);
  if (recoveryNote) *recoveryNote = file.recoveryNote();
  const int64_t count = file.Count();
  constexpr int64_t kBlock = 5456;  // about 4 MiB
  // A card's keys cost more than the table they go into: a few threads make the keys of
  // the next block while this one puts the keys of the last into the table, in record
  // order.
  constexpr int64_t kSlices = 4;
  struct Block {
    int64_t first = 0, got = 0;
    std::vector<char> bytes;
    std::vector<CardKeys> keys;
  };
  Block blocks[2];
  for (Block& block : blocks) {
    block.bytes.resize(static_cast<size_t>(std::min(count, kBlock) * kRecordSize));
    block.keys.resize(static_cast<size_t>(std::min(count, kBlock)));
  }
  TaskThreads workers(kSlices, kSlices);
  // Reads the block at `first` and hands its keys to the workers; false past the end.
  auto start = [&](Block& block, int64_t first) {
    block.first = first;
    block.got = 0;
    if (first > count) return false;
    const int64_t wanted = std::min(kBlock, count - first + 1);
    block.got = file.ReadBlock(first, wanted, block.bytes.data());
    const int64_t slice = (block.got + kSlices - 1) / kSlices;
    for (int64_t from = 0; from < block.got; from += slice) {
      workers.Hand([&block, from, to = std::min(block.got, from + slice)] {
        Card card;
        for (int64_t k = from; k < to; ++k) {
          const char* bytes = block.bytes.data() + k * kRecordSize;
          if (IsDeletedRecord(bytes)) continue;
          std::memcpy(card.bytes.data(), bytes, kRecordSize);
          block.keys[static_cast<size_t>(k)] = KeysOfCard(card);
        }
      });
    }
    return block.got == wanted;
  };
  DuplicateFinder finder(count);
  bool more = start(blocks[0], 1);
  for (int n = 0;; n ^= 1) {
    workers.Finish();
    Block& done = blocks[n];
    if (done.got == 0) break;
    // Only a file cut short while it is read ends early; its whole records still count.
    if (more)
      more = start(blocks[n ^ 1], done.first + done.got);
    else
      blocks[n ^ 1].got = 0;
    for (int64_t k = 0; k < done.got; ++k) {
      const char* bytes = done.bytes.data() + k * kRecordSize;
      if (!IsDeletedRecord(bytes))
        finder.Add(done.first + k, std::string_view(bytes, kLineLength), done.keys[k]);
    }
  }
  return finder.Groups();
}

}  // namespace norvella
