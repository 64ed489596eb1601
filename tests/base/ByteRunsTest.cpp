// The byte runs against loops over single bytes: a table of edge cases (each class of
// byte at every position of a word and past it) and random texts of the bytes that matter.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/ByteRuns.h"

namespace norvella {
namespace {

size_t NonControlByBytes(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && static_cast<unsigned char>(text[n]) >= 32) ++n;
  return n;
}

size_t PrintableByBytes(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && static_cast<unsigned char>(text[n]) >= 32 &&
         static_cast<unsigned char>(text[n]) <= 126)
    ++n;
  return n;
}

void ExpectSameAsBytes(const std::string& text) {
  EXPECT_EQ(LeadingNonControl(text), NonControlByBytes(text)) << "in \"" << text << "\"";
  EXPECT_EQ(LeadingPrintableAscii(text), PrintableByBytes(text)) << "in \"" << text << "\"";
  size_t kept = text.size();
  while (kept > 0 && text[kept - 1] == ' ') --kept;
  EXPECT_EQ(WithoutTrailingSpaces(text).size(), kept) << "in \"" << text << "\"";
  EXPECT_EQ(LeadingNoneOf(text, ',', '"', '\r', '\n'), std::min(text.find_first_of(",\"\r\n"), text.size()))
      << "in \"" << text << "\"";
  EXPECT_EQ(HoldsEither(text, ',', '"'), text.find_first_of(",\"") != std::string::npos)
      << "in \"" << text << "\"";
}

TEST(ByteRuns, EachKindOfByteAtEveryPosition) {
  // The bytes at the edges of each run: 31 and 32, 126 and 127, 128 and 255, the comma,
  // the quote and the space.
  const char edges[] = {0,   31,  32, 33, 126, 127, static_cast<char>(128), static_cast<char>(255),
                        ',', '"', ' '};
  for (size_t length : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 48}) {
    for (size_t at = 0; at < length; ++at) {
      for (char edge : edges) {
        std::string text(length, 'a');
        text[at] = edge;
        ExpectSameAsBytes(text);
        std::string spaces(length, ' ');
        spaces[at] = edge;
        ExpectSameAsBytes(spaces);
      }
    }
  }
  ExpectSameAsBytes("");
}

TEST(ByteRuns, RandomTexts) {
  std::mt19937 random(437);
  const char alphabet[] = {' ', ' ', ' ', 'x', ',', '"', 10, 13, 27, 127, static_cast<char>(0x82)};
  for (int n = 0; n < 5000; ++n) {
    std::string text(random() % 60, ' ');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    ExpectSameAsBytes(text);
  }
}

}  // namespace
}  // namespace norvella
