#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/TextFind.h"
#include "base/TextFold.h"

namespace norvella {
namespace {

// The answer of FindText as an offset, npos for none.
size_t Find(std::string_view haystack, std::string_view text) {
  const char* found = FindText(haystack.data(), haystack.size(), text);
  return found == nullptr ? std::string_view::npos : static_cast<size_t>(found - haystack.data());
}

TEST(TextFind, Cases) {
  const std::string padded = std::string(40, '.') + "Smith" + std::string(40, '.');
  struct Case {
    std::string haystack;
    std::string text;
    size_t at;
  };
  const Case cases[] = {
      {"abc", "", 0},
      {"", "a", std::string_view::npos},
      {"ab", "abc", std::string_view::npos},  // longer than the haystack
      {"abc", "abc", 0},                      // the whole haystack
      {"xxabc", "c", 4},                      // one byte
      {padded, "Smith", 40},                  // beyond the first vector of places
      {padded, "Smitx", std::string_view::npos},
      {padded, "Sh", std::string_view::npos},   // first and last byte match at other places only
      {"Smxh Smith", "Smith", 5},               // a candidate that fails, then the real one
      {std::string(31, ' ') + "ab", "ab", 31},  // the last place of a 32-byte stretch
      {std::string(32, ' ') + "ab", "ab", 32},  // the first place after it: the byte-wise tail
      {std::string(70, 'a') + "ab", "ab", 70},  // the same byte everywhere
      {std::string(33, 'a'), "aa", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.haystack, c.text), c.at) << "\"" << c.text << "\" in \"" << c.haystack << "\"";
  }
}

// Against the standard library on texts of few letters, so matches and near misses
// fall at every offset, across the vector width and in the tail.
TEST(TextFind, AgreesWithTheStandardSearch) {
  std::mt19937 random(437);
  const std::string letters = "ab \xB0";
  auto make = [&](size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += letters[random() % letters.size()];
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string haystack = make(random() % 100);
    const std::string text = make(1 + random() % 9);
    ASSERT_EQ(Find(haystack, text), std::string_view(haystack).find(text))
        << "\"" << text << "\" in \"" << haystack << "\"";
  }
}

// The filter reads n - 1 bytes ahead of a place; nothing past the haystack's end may be
// found, nor read: each haystack has a heap block of its own size, which the
// sanitizer build guards.
TEST(TextFind, StaysInsideTheHaystack) {
  const std::string memory = std::string(64, 'x') + "yz";
  auto find = [&](size_t size, std::string_view text) {
    const std::vector<char> exact(memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(size));
    return Find(std::string_view(exact.data(), exact.size()), text);
  };
  for (size_t size = 1; size <= 64; ++size) {
    EXPECT_EQ(find(size, "xy"), std::string_view::npos) << size;
    EXPECT_EQ(find(size + 1, "xyz"), std::string_view::npos) << size;
  }
  EXPECT_EQ(find(65, "xy"), 63u);
  EXPECT_EQ(find(66, "xyz"), 63u);
}

// The answer of a search that ignores case and accents, as an offset, npos for none.
size_t FindFolded(std::string_view haystack, std::string_view text) {
  const FoldedFind find(text);
  const char* found = find.In(haystack.data(), haystack.size());
  return found == nullptr ? std::string_view::npos : static_cast<size_t>(found - haystack.data());
}

// Code page 437: 0x82 é, 0x90 É, 0x8A è, 0x81 ü, 0x9A Ü, 0xA4 ñ, 0xA5 Ñ, 0x91 æ, 0x92 Æ,
// 0xE4 Σ, 0xE5 σ, 0xE1 ß.
TEST(TextFind, IgnoringCaseAndAccents) {
  const std::string padded = std::string(40, '.') + "M\x9ALLER" + std::string(40, '.');
  struct Case {
    std::string haystack;
    std::string text;
    size_t at;
  };
  const Case cases[] = {
      {"abc", "", 0},
      {"SMITH", "smith", 0},
      {"smith", "SMITH", 0},
      {"xx\x90", "e", 2},         // one byte, an accented capital
      {"xx\x90", "\x8A", 2},      // è finds É: both fold to e
      {"Jos\x90", "jos\x82", 0},  // accents on both sides
      {padded, "muller", 40},     // beyond the first vector of places
      {padded, "m\x81llex", std::string_view::npos},
      {"\x81\x9A\x82\x90 \x9ALLER", "\x81ller", 5},  // accented bytes that are candidates and fail
      {"\x91\x92", "\x92\x92", 0},                   // Æ and æ alike
      {"\xE4\xE5", "\xE5\xE4", 0},                   // Σ and σ alike
      {"\xE1", "s", std::string_view::npos},         // ß folds to nothing plainer
      {"@`", "`", 1},                                // not letters: no case to ignore
      {"[{", "{", 1},
      {std::string(31, ' ') + "aB", "Ab", 31},  // the last place of a 32-byte stretch
      {std::string(32, ' ') + "aB", "Ab", 32},  // the first place of the byte-wise tail
      {std::string(70, 'A') + "ab", "aB", 70},  // the same byte everywhere
      {std::string(64, '\xA5') + "x", "\xA4y", std::string_view::npos},
      {std::string(64, '\xA5') + "x", "\xA4X", 63},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFolded(c.haystack, c.text), c.at) << "\"" << c.text << "\" in \"" << c.haystack << "\"";
  }
}

// Against the slow way, the text folded found in a folded copy: letters in both cases,
// their accented forms, and a few other codes, so that candidates and near misses fall
// everywhere, vector edges and the tail included.
TEST(TextFind, IgnoringCaseFindsWhatAFoldedCopyHolds) {
  std::mt19937 random(1991);
  const std::string letters =
      "eE\x82\x90\x8A"
      "aA\x84\x8E"
      "nN\xA4\xA5"
      " x\xE1\x80";
  auto make = [&](size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += letters[random() % letters.size()];
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string haystack = make(random() % 100);
    const std::string text = make(1 + random() % 6);
    const std::string folded = FoldedText(haystack);
    ASSERT_EQ(FindFolded(haystack, text), Find(folded, FoldedText(text)))
        << "\"" << text << "\" in \"" << haystack << "\"";
  }
  // And every code of the code page, one byte and two bytes long.
  std::string every;
  for (int code = 0; code < 256; ++code) every += static_cast<char>(code);
  for (int code = 0; code < 256; ++code) {
    const std::string one(1, static_cast<char>(code));
    const std::string two = one + static_cast<char>(255 - code);
    for (const std::string& text : {one, two}) {
      ASSERT_EQ(FindFolded(every + every, text), Find(FoldedText(every + every), FoldedText(text))) << code;
    }
  }
}

// The filter reads n - 1 bytes ahead here too, on every code that might fold.
TEST(TextFind, IgnoringCaseStaysInsideTheHaystack) {
  const std::string memory = std::string(64, '\x90') + "yz";
  auto find = [&](size_t size, std::string_view text) {
    const std::vector<char> exact(memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(size));
    return FindFolded(std::string_view(exact.data(), exact.size()), text);
  };
  for (size_t size = 1; size <= 64; ++size) {
    EXPECT_EQ(find(size, "ey"), std::string_view::npos) << size;
    EXPECT_EQ(find(size + 1, "EYZ"), std::string_view::npos) << size;
  }
  EXPECT_EQ(find(65, "ey"), 63u);
  EXPECT_EQ(find(66, "EYZ"), 63u);
}

}  // namespace
}  // namespace norvella
