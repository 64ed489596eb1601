// The spelling of Greek and Cyrillic words in Latin letters, which import and typing
// share: letter by letter, but for the pairs and capitals whose neighbours decide them.
#include <gtest/gtest.h>

#include <string>

#include "base/Transliteration.h"
#include "base/Utf8.h"

namespace norvella {
namespace {

std::u32string Points(std::string_view utf8) {
  std::u32string points;
  for (size_t at = 0; at < utf8.size();) points += NextCodePoint(utf8, at).value();
  return points;
}

TEST(Transliteration, WordsAsTheirNeighboursSpellThem) {
  const struct {
    const char* word;
    const char* latin;
  } cases[] = {
      {"Γιώργος", "Giorgos"},
      {"Παπαδόπουλος", "Papadopoulos"},  // omicron and upsilon as "ou"
      {"ΠΑΠΑΔΌΠΟΥΛΟΣ", "PAPADOPOULOS"},
      {"Ουρανία", "Ourania"},
      {"υιός", "yios"},  // upsilon alone is "y"
      {"Θεόδωρος", "Theodoros"},
      {"ΘΕΌΔΩΡΟΣ", "THEODOROS"},  // a capital in two letters, in a word in capitals
      {"ΑΘΗΝΑ", "ATHINA"},
      {"Χ", "Ch"},  // alone it has no neighbour to follow
      {"ΨΆΡΗΣ", "PSARIS"},
      {"ольга", "olga"},
      {"Дмитрий", "Dmitriy"},
      {"Жанна", "Zhanna"},
      {"ЖАННА", "ZHANNA"},
      {"ПЛЮЩ", "PLYUSHCH"},  // at the word's end the capital before tells
      {"Щукин", "Shchukin"},
      {"ЖА", "ZHA"},
      {"Жа", "Zha"},
      {"жА", "zhA"},        // a small letter stays small
      {"ОбЪЕКТ", "ObEKT"},  // the hard sign leaves no letter
  };
  for (const auto& c : cases) EXPECT_EQ(LatinWord(Points(c.word)), c.latin) << c.word;
}

}  // namespace
}  // namespace norvella
