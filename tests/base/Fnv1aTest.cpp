// The hash's values are on the disk in every trash entry and journal: these pin them to
// the values the program has always written.
#include <gtest/gtest.h>

#include <string>

#include "base/Fnv1a.h"
#include "storage/Card.h"
#include "storage/TrashFile.h"

namespace norvella {
namespace {

Card Lovelace() {
  Card card;
  card.SetLine(1, "Ada Lovelace");
  card.SetLine(2, "12 St James's Square");
  card.SetLine(3, "London SW1Y 4JH");
  card.SetLine(9, "Tel 020 7946 0000");
  return card;
}

TEST(Fnv1a, ValuesKeptOnTheDisk) {
  const Card card = Lovelace();
  const std::string record(card.bytes.data(), kRecordSize);
  struct Case {
    std::string bytes;
    uint64_t hash;
  };
  const Case cases[] = {
      {"", 0xcbf29ce484222325ULL},
      {"a", 0xaf63dc4c8601ec8cULL},
      {std::string(1, '\0'), 0xaf63bd4c8601b7dfULL},
      {record, 0x0d64d09a53bd3cfeULL},
  };
  for (const Case& c : cases) EXPECT_EQ(Fnv1a(c.bytes), c.hash) << c.bytes.size() << " bytes";
}

TEST(Fnv1a, GoesOnOverFurtherBytes) {
  const Card card = Lovelace();
  const std::string_view record(card.bytes.data(), kRecordSize);
  EXPECT_EQ(Fnv1a(record.substr(300), Fnv1a(record.substr(0, 300))), Fnv1a(record));
}

// The entry's checksum leaves out its own eight bytes; moving either end of that gap would
// make every trash on the disk read as damaged.
TEST(Fnv1a, TrashEntryChecksum) {
  TrashEntry entry;
  entry.card = Lovelace();
  entry.time = 1700000000;
  entry.record = 42;
  entry.how = TrashHow::Deleted;
  const std::string bytes = EncodeTrashEntry(entry);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kTrashEntrySize));
  uint64_t sum = 0;
  for (int k = 0; k < 8; ++k) sum |= uint64_t{static_cast<unsigned char>(bytes[248 + k])} << (8 * k);
  EXPECT_EQ(sum, 0xd9fee2d8d08df7f6ULL);
  TrashEntry back;
  EXPECT_EQ(DecodeTrashEntry(bytes, back), "");
}

}  // namespace
}  // namespace norvella
