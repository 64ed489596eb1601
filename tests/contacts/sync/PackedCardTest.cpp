// The store's packed cards: every shape of card comes back byte for byte, a typical
// address card packs small, a card whose packing would be exactly 768 bytes is kept
// whole, and rows that are neither a packing nor a whole card read as no card.
#include <gtest/gtest.h>

#include "contacts/sync/PackedCard.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

std::string Bytes(const Card& card) {
  return std::string(card.bytes.data(), card.bytes.size());
}

Card CardOf(const std::vector<std::string>& lines) {
  Card card = MakeCard({});
  for (size_t k = 0; k < lines.size(); ++k) card.SetLine(static_cast<int>(k) + 1, lines[k]);
  return card;
}

TEST(PackedCard, EveryCardComesBackAsItWas) {
  const std::string full(kLineLength, 'x');
  std::vector<std::string> fullLines(kCardLines, full);
  // 15 full lines and one of 32: 16 length bytes and 752 of text, 768 in all.
  std::vector<std::string> exactly = fullLines;
  exactly.back() = std::string(32, 'y');
  struct Case {
    const char* what;
    Card card;
    size_t packedSize;
  };
  const Case cases[] = {
      {"blank", MakeCard({}), 16},
      {"address",
       MakeCard({"Anna Berg", "12 Main Street", "Springfield", "", "", "", "", "", "+1 217 555 0100"}),
       16 + 9 + 14 + 11 + 15},
      {"inner and leading spaces kept", MakeCard({"  a  b", " "}), 16 + 6},
      {"every line full", CardOf(fullLines), 16 + 768},
      {"packing as long as the card", CardOf(exactly), 768},
  };
  for (const Case& c : cases) {
    const std::string packed = PackedCard(Bytes(c.card));
    EXPECT_EQ(packed.size(), c.packedSize) << c.what;
    EXPECT_EQ(UnpackedCard(packed), Bytes(c.card)) << c.what;
  }
  // A card with every byte but the space, NUL included, packs and comes back.
  Card odd = MakeCard({});
  for (size_t k = 0; k < odd.bytes.size(); ++k)
    odd.bytes[k] = static_cast<char>(k % 256 == 32 ? 33 : k % 256);
  EXPECT_EQ(UnpackedCard(PackedCard(Bytes(odd))), Bytes(odd));
}

TEST(PackedCard, RowsThatAreNoCardReadAsNone) {
  const std::string good = PackedCard(Bytes(MakeCard({"Anna Berg"})));
  const std::string rows[] = {
      "", good.substr(0, good.size() - 1),                                    // cut short
      good + "x",                                                             // more than sixteen lines
      std::string(1, '\x31') + std::string(49, 'x') + std::string(15, '\0'),  // a line of 49
  };
  for (const std::string& row : rows) EXPECT_EQ(UnpackedCard(row), "") << row.size();
}

}  // namespace
}  // namespace norvella::testing
