// Cards that look like one person: each card gives keys, its name folded (case, accents,
// word order and "Family, Given" do not count), its e-mail addresses in small letters
// and its telephone numbers as digits without the country code or the trunk zero, and
// two cards sharing a key are in one group; groups sharing a card are one group, with
// every reason. A key too short to tell people apart (an extension alone) is no key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/Card.h"

namespace norvella {

// The name of line 1 folded: its words in small plain letters, sorted, one space apart;
// "" when it has no word.
std::string NameKey(std::string_view line);

// A telephone number as digits only: "+49 30 1234567", "0049 30 1234567" and
// "030 1234567" all give "301234567". "" when fewer than six digits are left.
std::string PhoneKey(std::string_view number);

struct CardKeys {
  std::string name;                     // "" for a card without a name
  std::vector<std::string> emails;      // each once
  std::vector<std::string> phones;      // keys, each once
  std::vector<std::string> phoneTexts;  // the numbers as the card writes them, beside `phones`
};

CardKeys KeysOfCard(const Card& card);

struct DuplicateGroup {
  std::vector<int64_t> records;  // ascending
  // Why, one reason per key shared: the records sharing it and the words.
  struct Reason {
    std::vector<int64_t> records;
    std::string words;  // "same name", "same e-mail anna@example.org", "same phone 030 1234567"
  };
  std::vector<Reason> reasons;
  std::vector<std::string> names;  // line 1 of each record, beside `records`
};

// Collects the cards' keys one card at a time and joins the cards that share one.
class DuplicateFinder {
 public:
  // `cards`: how many cards are to come, where known, for the table's first size.
  explicit DuplicateFinder(int64_t cards = 0);
  void Add(int64_t record, const Card& card);
  // The same with the card's keys made already (on another thread) and its line 1.
  void Add(int64_t record, std::string_view line1, const CardKeys& keys);
  // The groups of two cards or more, by their first record.
  std::vector<DuplicateGroup> Groups();

 private:
  struct Key {
    uint64_t hash;
    uint32_t textAt, textSize;    // in text_
    uint32_t shownAt, shownSize;  // the words shown after "same phone "
    uint32_t firstCard;           // index into records_
    uint32_t sharers = 1;
    char kind;  // 'n', 'e' or 'p'
  };
  void AddKey(char kind, std::string_view text, std::string_view shown, uint32_t card);
  uint32_t Root(uint32_t card);
  void Grow();

  std::vector<int64_t> records_;
  std::vector<char> names_;                            // line 1 of every card, kLineLength bytes each
  std::vector<uint32_t> parent_;                       // the union-find forest over cards
  std::vector<std::pair<uint32_t, uint32_t>> shared_;  // (key, card) for every card after a key's first
  std::vector<Key> keys_;
  std::vector<uint64_t> slots_;  // a key's index and part of its hash; 0 for an empty slot
  std::string text_;
};

// Reads records first..first+count-1 into the buffer, returning the records read.
using RecordReader = std::function<int64_t(int64_t first, int64_t count, char* buffer)>;

// How many other live cards among records 1..lastRecord share a key with `card` (at
// `record`), read in blocks with one pass.
int64_t CountLookingLike(const RecordReader& read, int64_t lastRecord, int64_t record, const Card& card);

// Every group of the card file at `cardPath`, read without its lock. Throws Failure
// when the file cannot be read; `recoveryNote` receives the line of a journal rolled back.
std::vector<DuplicateGroup> FindDuplicates(const std::string& cardPath, std::string* recoveryNote = nullptr);

}  // namespace norvella
