// Export, then import into an empty folder: the new card file holds the exported cards
// byte for byte, for lines of every character the program can store (codes 32-255 but
// 127), trailing spaces, commas and quotes, full 48-character lines and blank cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "contacts/csv/CardExport.h"
#include "contacts/csv/CardImport.h"
#include "storage/CardAdding.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

std::string Export(const std::string& folder, bool all) {
  std::string text;
  ExportCards(folder + "/vant.m", all, [&](std::string_view piece) { text += piece; });
  return text;
}

void Import(const std::string& text, const std::string& folder) {
  const CheckedCards checked = CheckCards(text);
  ASSERT_EQ(checked.problemCount, 0) << (checked.problems.empty() ? "" : checked.problems[0]);
  AddCards(checked.cards, folder + "/vant.m", folder + "/vant.d");
}

// Records of random lines: a random length, then spaces to 48, drawn from every code a
// card line can hold, with commas, quotes, spaces and "Deleted" made more likely.
std::string RandomCards(int count, std::mt19937& random, std::string& live) {
  std::string bytes;
  for (int k = 0; k < count; ++k) {
    Card card;
    for (int n = 1; n <= kCardLines; ++n) {
      std::string line;
      const int length = static_cast<int>(random() % 3 == 0 ? 48 : random() % 49);
      for (int i = 0; i < length; ++i) {
        const int pick = static_cast<int>(random() % 10);
        int code = pick == 0   ? ','
                   : pick == 1 ? '"'
                   : pick == 2 ? ' '
                               : 32 + static_cast<int>(random() % 224);
        if (code == 127) code = 128;
        line += static_cast<char>(code);
      }
      card.SetLine(n, line);
    }
    if (k % 7 == 3) card.SetLine(1, kDeletedLine);
    if (k % 11 == 5) card.Blank();
    const std::string record(card.bytes.begin(), card.bytes.end());
    bytes += record;
    if (!card.IsDeleted()) live += record;
  }
  return bytes;
}

TEST(RoundTrip, ExportThenImportGivesTheSameCards) {
  std::mt19937 random(1234);
  TempFolder from, to, everything;
  std::string live;
  const std::string all = RandomCards(300, random, live);
  WriteFile(from.File("vant.m"), all);

  Import(Export(from.path(), false), to.path());
  EXPECT_TRUE(ReadFile(to.File("vant.m")) == live) << "the live cards differ";
  EXPECT_EQ(ReadFile(to.File("vant.d")), "");

  // With --all the deleted records come out too, and import refuses each of them by row,
  // since a card whose line 1 is the mark would never be found again.
  const CheckedCards checked = CheckCards(Export(from.path(), true));
  EXPECT_TRUE(checked.cards.empty());
  ASSERT_FALSE(checked.problems.empty());
  EXPECT_TRUE(checked.problems[0].starts_with("row 5, column front1: the line is \"Deleted\" alone"))
      << checked.problems[0];
}

// Every byte 1-255 comes back, control codes included (export writes their pictures,
// "\xE2\x86\x90" for 27, and import maps the pictures back); NUL, which shows and exports
// as a space, comes back as a space.
TEST(RoundTrip, EveryByteButNulComesBackAndNulBecomesASpace) {
  TempFolder from, to;
  std::string bytes;
  for (int first = 0; first < 256; first += 48) {
    Card card;
    for (int n = 1; n <= kCardLines; ++n) {
      std::string line;
      for (int i = 0; i < 48; ++i) line += static_cast<char>((first + i + n) % 256);
      card.SetLine(n, line);
    }
    bytes += std::string(card.bytes.begin(), card.bytes.end());
  }
  WriteFile(from.File("vant.m"), bytes);
  const std::string text = Export(from.path(), false);
  EXPECT_NE(text.find("\xE2\x86\x90"), std::string::npos);  // ESC as its picture, never raw
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  Import(text, to.path());
  std::string expected = bytes;
  std::replace(expected.begin(), expected.end(), '\0', ' ');
  EXPECT_TRUE(ReadFile(to.File("vant.m")) == expected);
}

// Every character a card can hold survives on each of the sixteen lines.
TEST(RoundTrip, EveryCodeOnEveryLine) {
  TempFolder from, to;
  std::string bytes;
  for (int first = 32; first < 256; first += 48) {
    Card card;
    for (int n = 1; n <= kCardLines; ++n) {
      std::string line;
      for (int i = 0; i < 48; ++i) {
        int code = 32 + (first - 32 + i + n) % 224;
        if (code == 127) code = '"';
        line += static_cast<char>(code);
      }
      card.SetLine(n, line);
    }
    bytes += std::string(card.bytes.begin(), card.bytes.end());
  }
  WriteFile(from.File("vant.m"), bytes);
  Import(Export(from.path(), false), to.path());
  EXPECT_TRUE(ReadFile(to.File("vant.m")) == bytes);
}

}  // namespace
}  // namespace norvella::testing
