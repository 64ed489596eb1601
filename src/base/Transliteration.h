// Greek and Cyrillic letters written in Latin ones, as names are written in passports
// and on envelopes abroad: "Σοφία" as "Sofia", "Жанна" as "Zhanna". Code page 437 holds
// a few Greek letters for mathematics (β shares its code with ß), which say nothing to a
// reader of a name, so these scripts are transliterated whole. A letter's spelling can
// depend on its neighbours in the word, so a run of them is transliterated at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvella {

enum class Script { Greek, Cyrillic };

struct LatinLetters {
  std::string_view letters;  // "" for a sign that is dropped (the Cyrillic hard sign)
  Script script;
};

// The Latin letters for a Greek or Cyrillic letter; nothing for any other character.
std::optional<LatinLetters> LatinFor(char32_t point);

// The Latin letters of a run of letters LatinFor knows, as they stand together in a
// word: Greek omicron and upsilon as "ou", and a capital written in two or more letters
// ("Θ" as "Th", "Щ" as "Shch") all in capitals beside another capital ("ΘΕΟ" as "THEO",
// "ЖАННА" as "ZHANNA"). A letter's spelling depends on the letter before it and, for a
// capital in several letters, on the one after it.
std::string LatinWord(std::u32string_view letters);

}  // namespace norvella
