// The conversions of UTF-8 into card lines copy runs of plain ASCII whole; they must give
// the same bytes, replacements and problems as the character-by-character walk they
// replaced, kept here as the reference, for text that mixes ASCII with letters beyond
// it, combining accents, Greek pairs, control characters and bytes that are not UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/Cp437.h"
#include "base/Transliteration.h"
#include "base/Utf8.h"
#include "base/VisibleText.h"
#include "contacts/CardText.h"
#include "contacts/csv/CardImport.h"
#include "storage/Card.h"

namespace norvella::testing {
namespace {

void NoteOnce(std::vector<std::string>& replaced, const std::string& entry) {
  if (std::find(replaced.begin(), replaced.end(), entry) == replaced.end()) replaced.push_back(entry);
}

std::string CodeName(char32_t point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(point));
  return name;
}

// The walk CardTextFromUtf8 made before ASCII was copied in runs. The nearest letter of
// a character code page 437 lacks is asked of CardTextFromUtf8 for that character
// alone, as that part is not what the runs changed.
std::string CardTextOneByOne(std::string_view utf8, std::vector<std::string>& replaced) {
  std::string line;
  char32_t previous = 0;
  size_t at = 0;
  while (at < utf8.size()) {
    const size_t start = at;
    const std::optional<char32_t> point = NextCodePoint(utf8, at);
    if (!point) {
      ++at;
      line += '?';
      NoteOnce(replaced, "a byte that is not UTF-8 by \"?\"");
      previous = 0;
      continue;
    }
    if (*point < 0x80 && *point >= 0x20 && *point != 0x7F) {
      line += static_cast<char>(*point);
      previous = *point;
      continue;
    }
    if (*point == '\t') {
      line += ' ';
      previous = 0;
      continue;
    }
    if (previous != 0) {
      if (const std::optional<char32_t> composed = ComposedLetter(previous, *point)) {
        line.back() = static_cast<char>(*UnicodeToCp437(*composed));
        previous = 0;
        continue;
      }
    }
    if (const std::optional<LatinLetters> latin = LatinFor(*point)) {
      // A run of Greek or Cyrillic letters is spelled as a word (its rules are tested
      // with the transliteration); only where the run ends matters here.
      std::u32string run(1, *point);
      NoteOnce(replaced, latin->script == Script::Greek ? "Greek letters by Latin ones"
                                                        : "Cyrillic letters by Latin ones");
      for (size_t next = at; next < utf8.size();) {
        const std::optional<char32_t> following = NextCodePoint(utf8, next);
        const std::optional<LatinLetters> more = following ? LatinFor(*following) : std::nullopt;
        if (!more) break;
        run += *following;
        NoteOnce(replaced, more->script == Script::Greek ? "Greek letters by Latin ones"
                                                         : "Cyrillic letters by Latin ones");
        at = next;
      }
      line += LatinWord(run);
      previous = 0;
      continue;
    }
    if (const std::optional<uint8_t> code = UnicodeToCp437(*point)) {
      line += static_cast<char>(*code);
      previous = *point;
      continue;
    }
    previous = 0;
    if (*point >= 0x300 && *point < 0x370) {
      NoteOnce(replaced, "the accent " + CodeName(*point) + " left off");
      continue;
    }
    if (*point >= 0xA0) {
      std::vector<std::string> alone;
      line += CardTextFromUtf8(utf8.substr(start, at - start), alone);
      for (const std::string& entry : alone) NoteOnce(replaced, entry);
    } else {
      line += '?';
      NoteOnce(replaced, CodeName(*point) + " by \"?\"");
    }
  }
  return line;
}

// The walk CardLineFromUtf8 made before ASCII was copied in runs; the problem's words
// are not repeated here, only whether there is one and what the line became.
std::optional<std::string> CardLineOneByOne(std::string_view field) {
  std::string line;
  char32_t previous = 0;
  size_t at = 0;
  while (at < field.size()) {
    const std::optional<char32_t> point = NextCodePoint(field, at);
    if (!point || *point == '\r' || *point == '\n') return std::nullopt;
    if (previous != 0) {
      if (auto composed = ComposedLetter(previous, *point)) {
        line.back() = static_cast<char>(*UnicodeToCp437(*composed));
        previous = 0;
        continue;
      }
    }
    const std::optional<uint8_t> code = Cp437CodeOfGlyph(*point);
    if (!code) return std::nullopt;
    line += static_cast<char>(*code);
    previous = *point;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.size() > static_cast<size_t>(kLineLength)) return std::nullopt;
  return line;
}

// Pieces that meet at every place of an eight-byte word: ASCII runs of every length, a
// letter before a combining accent, Greek omicron before upsilon, and what is not UTF-8.
const std::vector<std::string> kPieces = {
    "a",          "e",      "Smith ",     "0123456789abcdef",
    "  ",         "\u0301", "\u0308",     "é",
    "ß",          "ł",      "€",          "ο",
    "υ",          "Ο",      "Υ",          "ж",
    "Ж",          "中",     "\U0001F600", "\t",
    "\x7F",       "\x01",   "\r",         "\n",
    "\x80",       "\xC3",   "\xE2\x82",   "\xFF",
    "☺",          "⌂",      "\u00a0",     "~",
    "\"quoted\"", "Ω",      "\u0338",     "o",
};

std::vector<std::string> MixedTexts() {
  std::vector<std::string> texts = {"",
                                    "plain ASCII only",
                                    "Müller",
                                    "Ζωγράφου οδός",
                                    "e\u0301\u0301",
                                    "abcdefgh\u0301",
                                    "abcdefg\xC3",
                                    std::string(47, 'x') + "é"};
  std::mt19937 random(437);
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const int pieces = static_cast<int>(random() % 12);
    for (int k = 0; k < pieces; ++k) text += kPieces[random() % kPieces.size()];
    texts.push_back(text);
  }
  return texts;
}

TEST(CardText, AsciiRunsConvertAsCharacterByCharacter) {
  for (const std::string& text : MixedTexts()) {
    std::vector<std::string> replaced, replacedBefore;
    const std::string line = CardTextFromUtf8(text, replaced);
    EXPECT_EQ(line, CardTextOneByOne(text, replacedBefore)) << VisibleText(text);
    EXPECT_EQ(replaced, replacedBefore) << VisibleText(text);
  }
}

TEST(CardText, CardLinesFromAsciiRunsAsCharacterByCharacter) {
  for (const std::string& text : MixedTexts()) {
    std::string problem;
    const std::optional<std::string> line = CardLineFromUtf8(text, problem);
    EXPECT_EQ(line, CardLineOneByOne(text)) << VisibleText(text);
    EXPECT_EQ(line.has_value(), problem.empty()) << VisibleText(text);
  }
}

}  // namespace
}  // namespace norvella::testing
