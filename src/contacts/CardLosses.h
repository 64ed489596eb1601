// What an import tells of its losses, counted by card: a card that lost text (left out
// for want of room, a property with no place on a card, a character shown as "?") and a
// card whose letters were only replaced by their nearest ("Ł" by "L") are counted apart,
// each card once in each count it belongs to; --strict refuses the first kind, and with
// "letters" both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvella {

enum class Strictness { kNone, kLostText, kLetters };

// "" or "off", "text" and "letters" (the option's value and the setting's); nothing for
// any other word.
bool StrictnessNamed(std::string_view word, Strictness& strictness);

// Whether a card with these losses is refused at `strictness`.
bool RefusesCard(Strictness strictness, bool lostText, bool lettersReplaced);

struct CardLosses {
  int64_t lostText = 0;               // cards that lost text
  int64_t lettersReplaced = 0;        // cards that had letters replaced by their nearest
  int64_t either = 0;                 // cards that did one or the other, or both
  std::vector<std::string> examples;  // the first few replacements, "Ł → L"

  // One card's losses; `replaced` as the layout words them ("\"Ł\" by \"L\"").
  void Count(bool lost, const std::vector<std::string>& replaced);
  void Add(const CardLosses& other);
  // How many of the cards `strictness` refuses.
  int64_t Refused(Strictness strictness) const;

  // "; 12 cards lost text (listed above); 40 cards had letters replaced by their nearest
  // (Ł → L, é → e)", or "" when no card lost anything.
  std::string Summary() const;
};

}  // namespace norvella
