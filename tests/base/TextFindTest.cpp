#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/TextFind.h"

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

}  // namespace
}  // namespace norvella
