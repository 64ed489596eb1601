// The letters come from one table ordered by code point; the rules of a word look at
// each letter's Latin spelling and at its two neighbours only.
#include "base/Transliteration.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace norvella {

namespace {

// One row of the table. Capital and small letters have rows of their own, since nothing here
// converts case: U+0416 gives "Zh" and U+0436 gives "zh". Accented letters also stand as single
// points, so U+03AF gives the same "i" as the plain U+03B9.
struct Entry {
  // The search key. Rows must stay in rising order of this value; a row put in the wrong place can
  // make the search miss it or its neighbours, with no error to show for it.
  char32_t point;
  // From none to four Latin letters: "" for the hard and soft signs, "Shch" for U+0429. A capital
  // that needs several letters has only its first one in upper case, so a word all in capitals
  // comes out mixed: U+0398 U+0395 gives "ThE". It is never null, as LatinFor builds a string_view
  // from it.
  const char* letters;
  // Has to be kept beside the letters because they don't tell the scripts apart: U+0391 and U+0410
  // both give "A".
  Script script;
};

// Greek after ELOT 743, Cyrillic after the common passport tables, ordered by code point.
constexpr Entry kLetters[] = {
    {0x0386, "A", Script::Greek},       {0x0388, "E", Script::Greek},     {0x0389, "I", Script::Greek},
    {0x038A, "I", Script::Greek},       {0x038C, "O", Script::Greek},     {0x038E, "Y", Script::Greek},
    {0x038F, "O", Script::Greek},       {0x0390, "i", Script::Greek},     {0x0391, "A", Script::Greek},
    {0x0392, "V", Script::Greek},       {0x0393, "G", Script::Greek},     {0x0394, "D", Script::Greek},
    {0x0395, "E", Script::Greek},       {0x0396, "Z", Script::Greek},     {0x0397, "I", Script::Greek},
    {0x0398, "Th", Script::Greek},      {0x0399, "I", Script::Greek},     {0x039A, "K", Script::Greek},
    {0x039B, "L", Script::Greek},       {0x039C, "M", Script::Greek},     {0x039D, "N", Script::Greek},
    {0x039E, "X", Script::Greek},       {0x039F, "O", Script::Greek},     {0x03A0, "P", Script::Greek},
    {0x03A1, "R", Script::Greek},       {0x03A3, "S", Script::Greek},     {0x03A4, "T", Script::Greek},
    {0x03A5, "Y", Script::Greek},       {0x03A6, "F", Script::Greek},     {0x03A7, "Ch", Script::Greek},
    {0x03A8, "Ps", Script::Greek},      {0x03A9, "O", Script::Greek},     {0x03AA, "I", Script::Greek},
    {0x03AB, "Y", Script::Greek},       {0x03AC, "a", Script::Greek},     {0x03AD, "e", Script::Greek},
    {0x03AE, "i", Script::Greek},       {0x03AF, "i", Script::Greek},     {0x03B0, "y", Script::Greek},
    {0x03B1, "a", Script::Greek},       {0x03B2, "v", Script::Greek},     {0x03B3, "g", Script::Greek},
    {0x03B4, "d", Script::Greek},       {0x03B5, "e", Script::Greek},     {0x03B6, "z", Script::Greek},
    {0x03B7, "i", Script::Greek},       {0x03B8, "th", Script::Greek},    {0x03B9, "i", Script::Greek},
    {0x03BA, "k", Script::Greek},       {0x03BB, "l", Script::Greek},     {0x03BC, "m", Script::Greek},
    {0x03BD, "n", Script::Greek},       {0x03BE, "x", Script::Greek},     {0x03BF, "o", Script::Greek},
    {0x03C0, "p", Script::Greek},       {0x03C1, "r", Script::Greek},     {0x03C2, "s", Script::Greek},
    {0x03C3, "s", Script::Greek},       {0x03C4, "t", Script::Greek},     {0x03C5, "y", Script::Greek},
    {0x03C6, "f", Script::Greek},       {0x03C7, "ch", Script::Greek},    {0x03C8, "ps", Script::Greek},
    {0x03C9, "o", Script::Greek},       {0x03CA, "i", Script::Greek},     {0x03CB, "y", Script::Greek},
    {0x03CC, "o", Script::Greek},       {0x03CD, "y", Script::Greek},     {0x03CE, "o", Script::Greek},
    {0x0401, "E", Script::Cyrillic},    {0x0402, "Dj", Script::Cyrillic}, {0x0403, "Gj", Script::Cyrillic},
    {0x0404, "Ye", Script::Cyrillic},   {0x0405, "Dz", Script::Cyrillic}, {0x0406, "I", Script::Cyrillic},
    {0x0407, "Yi", Script::Cyrillic},   {0x0408, "J", Script::Cyrillic},  {0x0409, "Lj", Script::Cyrillic},
    {0x040A, "Nj", Script::Cyrillic},   {0x040B, "C", Script::Cyrillic},  {0x040C, "Kj", Script::Cyrillic},
    {0x040E, "U", Script::Cyrillic},    {0x040F, "Dz", Script::Cyrillic}, {0x0410, "A", Script::Cyrillic},
    {0x0411, "B", Script::Cyrillic},    {0x0412, "V", Script::Cyrillic},  {0x0413, "G", Script::Cyrillic},
    {0x0414, "D", Script::Cyrillic},    {0x0415, "E", Script::Cyrillic},  {0x0416, "Zh", Script::Cyrillic},
    {0x0417, "Z", Script::Cyrillic},    {0x0418, "I", Script::Cyrillic},  {0x0419, "Y", Script::Cyrillic},
    {0x041A, "K", Script::Cyrillic},    {0x041B, "L", Script::Cyrillic},  {0x041C, "M", Script::Cyrillic},
    {0x041D, "N", Script::Cyrillic},    {0x041E, "O", Script::Cyrillic},  {0x041F, "P", Script::Cyrillic},
    {0x0420, "R", Script::Cyrillic},    {0x0421, "S", Script::Cyrillic},  {0x0422, "T", Script::Cyrillic},
    {0x0423, "U", Script::Cyrillic},    {0x0424, "F", Script::Cyrillic},  {0x0425, "Kh", Script::Cyrillic},
    {0x0426, "Ts", Script::Cyrillic},   {0x0427, "Ch", Script::Cyrillic}, {0x0428, "Sh", Script::Cyrillic},
    {0x0429, "Shch", Script::Cyrillic}, {0x042A, "", Script::Cyrillic},   {0x042B, "Y", Script::Cyrillic},
    {0x042C, "", Script::Cyrillic},     {0x042D, "E", Script::Cyrillic},  {0x042E, "Yu", Script::Cyrillic},
    {0x042F, "Ya", Script::Cyrillic},   {0x0430, "a", Script::Cyrillic},  {0x0431, "b", Script::Cyrillic},
    {0x0432, "v", Script::Cyrillic},    {0x0433, "g", Script::Cyrillic},  {0x0434, "d", Script::Cyrillic},
    {0x0435, "e", Script::Cyrillic},    {0x0436, "zh", Script::Cyrillic}, {0x0437, "z", Script::Cyrillic},
    {0x0438, "i", Script::Cyrillic},    {0x0439, "y", Script::Cyrillic},  {0x043A, "k", Script::Cyrillic},
    {0x043B, "l", Script::Cyrillic},    {0x043C, "m", Script::Cyrillic},  {0x043D, "n", Script::Cyrillic},
    {0x043E, "o", Script::Cyrillic},    {0x043F, "p", Script::Cyrillic},  {0x0440, "r", Script::Cyrillic},
    {0x0441, "s", Script::Cyrillic},    {0x0442, "t", Script::Cyrillic},  {0x0443, "u", Script::Cyrillic},
    {0x0444, "f", Script::Cyrillic},    {0x0445, "kh", Script::Cyrillic}, {0x0446, "ts", Script::Cyrillic},
    {0x0447, "ch", Script::Cyrillic},   {0x0448, "sh", Script::Cyrillic}, {0x0449, "shch", Script::Cyrillic},
    {0x044A, "", Script::Cyrillic},     {0x044B, "y", Script::Cyrillic},  {0x044C, "", Script::Cyrillic},
    {0x044D, "e", Script::Cyrillic},    {0x044E, "yu", Script::Cyrillic}, {0x044F, "ya", Script::Cyrillic},
    {0x0451, "e", Script::Cyrillic},    {0x0452, "dj", Script::Cyrillic}, {0x0453, "gj", Script::Cyrillic},
    {0x0454, "ye", Script::Cyrillic},   {0x0455, "dz", Script::Cyrillic}, {0x0456, "i", Script::Cyrillic},
    {0x0457, "yi", Script::Cyrillic},   {0x0458, "j", Script::Cyrillic},  {0x0459, "lj", Script::Cyrillic},
    {0x045A, "nj", Script::Cyrillic},   {0x045B, "c", Script::Cyrillic},  {0x045C, "kj", Script::Cyrillic},
    {0x045E, "u", Script::Cyrillic},    {0x045F, "dz", Script::Cyrillic}, {0x0490, "G", Script::Cyrillic},
    {0x0491, "g", Script::Cyrillic}};

}  // namespace

// A result with empty letters and no result mean different things. U+044C gives a result whose
// letters are "", so the sign is known and vanishes, while U+0041, a Latin A already, gives
// nothing, and what happens to it is left to the caller.
std::optional<LatinLetters> LatinFor(char32_t point) {
  // These bounds are the Unicode blocks for Greek and for basic Cyrillic, which lie side by side.
  // The test spares the search for ordinary Latin text and changes no answer, as long as every row
  // of the table lies inside it; a row added beyond U+04FF would never be reached until the bound
  // is widened. A combining accent such as U+0301 falls below the range and gives nothing, even
  // after a Greek letter.
  if (point < 0x370 || point > 0x4FF) return std::nullopt;
  // Finds the first row whose point is not less than the one asked for, which is the matching row
  // if there is one. The comparison takes a row on the left and a bare code point on the right,
  // the order in which lower_bound passes them.
  const auto found = std::lower_bound(std::begin(kLetters), std::end(kLetters), point,
                                      [](const Entry& entry, char32_t p) { return entry.point < p; });
  // The blocks have gaps, so the row found may belong to another letter: U+0450 has no row and
  // lands on U+0451, and U+04FF runs past the last row. The end has to be tested first, because
  // there is no row there to read.
  if (found == std::end(kLetters) || found->point != point) return std::nullopt;
  // The view points into a string literal, which lives as long as the program, so the caller may
  // keep it without copying.
  return LatinLetters{found->letters, found->script};
}

namespace {

bool IsOmicron(char32_t point) {
  return point == 0x3BF || point == 0x3CC || point == 0x39F || point == 0x38C;
}

bool IsUpsilon(char32_t point) {
  return point == 0x3C5 || point == 0x3CD || point == 0x3A5 || point == 0x38E;
}

// The letter's spelling with the letter before it in mind ("υ" after "ο" is "u").
std::string SpellingAfter(char32_t previous, char32_t point) {
  if (IsUpsilon(point) && IsOmicron(previous)) return point == 0x3A5 || point == 0x38E ? "U" : "u";
  const std::optional<LatinLetters> latin = LatinFor(point);
  return latin ? std::string(latin->letters) : std::string();
}

bool IsCapital(const std::string& spelling) {
  return !spelling.empty() && spelling[0] >= 'A' && spelling[0] <= 'Z';
}

}  // namespace

std::string LatinWord(std::u32string_view letters) {
  std::vector<std::string> spellings;
  spellings.reserve(letters.size());
  for (size_t k = 0; k < letters.size(); ++k)
    spellings.push_back(SpellingAfter(k > 0 ? letters[k - 1] : 0, letters[k]));
  std::string word;
  for (size_t k = 0; k < spellings.size(); ++k) {
    std::string spelling = spellings[k];
    // "Th" in "Theodoros", "TH" in "THEODOROS": the neighbour after it tells, or at the
    // word's end the one before it.
    const bool inCapitals =
        k + 1 < spellings.size() ? IsCapital(spellings[k + 1]) : k > 0 && IsCapital(spellings[k - 1]);
    if (spelling.size() > 1 && IsCapital(spelling) && inCapitals) {
      for (char& c : spelling) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      }
    }
    word += spelling;
  }
  return word;
}

}  // namespace norvella
