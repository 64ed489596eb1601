// Greek and Cyrillic letters written in Latin ones, as names are written in passports
// and on envelopes abroad: "Σοφία" as "Sofia", "Жанна" as "Zhanna". Code page 437 holds
// a few Greek letters for mathematics (β shares its code with ß), which say nothing to a
// reader of a name, so these scripts are transliterated whole.
#pragma once

#include <optional>
#include <string_view>

namespace norvella {

enum class Script { Greek, Cyrillic };

struct LatinLetters {
  std::string_view letters;  // "" for a sign that is dropped (the Cyrillic hard sign)
  Script script;
};

// The Latin letters for a Greek or Cyrillic letter; nothing for any other character.
std::optional<LatinLetters> LatinFor(char32_t point);

}  // namespace norvella
