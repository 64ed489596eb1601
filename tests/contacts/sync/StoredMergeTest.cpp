// The store's side of a merge: the union of two vCards (each property once, a property
// a contact has one of taken only where the first has none, groups kept apart, the
// first's version), and a note left by a merge cut off between its cards and the store,
// finished when the other card has left its record and dropped when it has not.
#include <gtest/gtest.h>

#include "contacts/sync/StoredMerge.h"
#include "contacts/vcard/VCardText.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

std::string VCardOf(const char* version, const std::string& lines) {
  return std::string("BEGIN:VCARD\r\nVERSION:") + version + "\r\n" + lines + "END:VCARD\r\n";
}

// The content lines of a vCard without their line ends, in order.
std::vector<std::string> LinesOf(const std::string& vcard) {
  std::vector<std::string> lines;
  for (const VCardContentLine& line : VCardContentLines(vcard)) lines.push_back(UnfoldedVCardLine(line.raw));
  return lines;
}

TEST(StoredMerge, TheUnionHoldsEachPropertyOnce) {
  struct Case {
    const char* what;
    std::string base, other;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a number in another form and an address in capitals are there already; the rest is added",
       VCardOf("3.0", "UID:a\r\nFN:Anna Berg\r\nTEL;TYPE=CELL:+49 30 1234567\r\nEMAIL:anna@example.org\r\n"),
       VCardOf("3.0",
               "UID:b\r\nFN:Berg, Anna\r\nN:Berg;Anna;;;\r\nTEL:030 1234567\r\nEMAIL:ANNA@example.org\r\n"
               "CATEGORIES:Friends\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n"),
       {"BEGIN:VCARD", "VERSION:3.0", "UID:a", "FN:Anna Berg", "TEL;TYPE=CELL:+49 30 1234567",
        "EMAIL:anna@example.org", "N:Berg;Anna;;;", "CATEGORIES:Friends", "PHOTO;ENCODING=b;TYPE=JPEG:AAAA",
        "END:VCARD"}},
      {"one photo and one birthday: the first's",
       VCardOf("3.0", "UID:a\r\nFN:A\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\nBDAY:1980-05-17\r\n"),
       VCardOf("3.0", "UID:b\r\nFN:B\r\nPHOTO;ENCODING=b;TYPE=JPEG:BBBB\r\nBDAY:1981-01-01\r\nNOTE:hers\r\n"),
       {"BEGIN:VCARD", "VERSION:3.0", "UID:a", "FN:A", "PHOTO;ENCODING=b;TYPE=JPEG:AAAA", "BDAY:1980-05-17",
        "NOTE:hers", "END:VCARD"}},
      {"a group both use is renamed in the other's lines, its label kept with its number",
       VCardOf("3.0", "UID:a\r\nFN:A\r\nitem1.TEL:+49 30 1111111\r\nitem1.X-ABLabel:work\r\n"),
       VCardOf("3.0", "UID:b\r\nFN:B\r\nitem1.TEL:+49 30 2222222\r\nitem1.X-ABLabel:boat\r\n"),
       {"BEGIN:VCARD", "VERSION:3.0", "UID:a", "FN:A", "item1.TEL:+49 30 1111111", "item1.X-ABLabel:work",
        "item1m2.TEL:+49 30 2222222", "item1m2.X-ABLabel:boat", "END:VCARD"}},
      {"a first vCard in 2.1 becomes 3.0, the other's lines in it but its UID",
       VCardOf("2.1", "FN:A\r\nTEL;CELL:+49 30 1111111\r\n"),
       VCardOf("4.0", "UID:b\r\nFN:B\r\nNOTE:x\r\n"),
       {"BEGIN:VCARD", "VERSION:3.0", "FN:A", "TEL;TYPE=CELL:+49 30 1111111", "NOTE:x", "END:VCARD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LinesOf(UnionOfVCards(c.base, c.other)), c.lines) << UnionOfVCards(c.base, c.other);
  }
}

class StoreWithTwoCards : public ::testing::Test {
 protected:
  void SetUp() override {
    store = std::make_unique<SyncStore>(folder.File("norvella-sync.db"));
    store->Begin();
    store->PutCard(
        {.uid = "a", .record = 1, .card = Bytes(cardA), .vcard = VCardOf("3.0", "UID:a\r\nFN:Anna\r\n")});
    store->PutCard({.uid = "b",
                    .record = 2,
                    .card = Bytes(cardB),
                    .vcard = VCardOf("3.0", "UID:b\r\nFN:Anna\r\nNOTE:b's\r\n")});
    store->Commit();
  }
  static std::string Bytes(const Card& card) { return std::string(card.bytes.data(), card.bytes.size()); }
  StoredCard Row(const std::string& uid) {
    StoredCard row = store->Cards().at(uid);
    store->Load(row);
    return row;
  }

  TempFolder folder;
  std::unique_ptr<SyncStore> store;
  Card cardA = MakeCard({"Anna"});
  Card cardB = MakeCard({"Anna", "", "", "", "", "", "", "", "b's line"});
  Card merged = MakeCard({"Anna", "", "", "", "", "", "", "", "b's line"});
};

TEST_F(StoreWithTwoCards, ANoteWhoseCardsDidNotChangeIsDropped) {
  ASSERT_TRUE(NoteMerge(*store, 1, 2, cardB));
  const auto unchanged = [&](int64_t record) -> std::optional<Card> {
    if (record == 1) return cardA;
    if (record == 2) return cardB;
    return std::nullopt;
  };
  EXPECT_TRUE(FinishLeftMerge(*store, unchanged));
  EXPECT_EQ(Row("a").vcard, VCardOf("3.0", "UID:a\r\nFN:Anna\r\n"));
  EXPECT_EQ(Row("a").card, Bytes(cardA));
  EXPECT_EQ(Row("b").record, 2);
  EXPECT_FALSE(FinishLeftMerge(*store, unchanged)) << "the note is still there";
}

TEST_F(StoreWithTwoCards, ANoteWhoseOtherCardLeftItsRecordIsFinished) {
  ASSERT_TRUE(NoteMerge(*store, 1, 2, cardB));
  Card deleted = cardB;
  deleted.SetLine(1, kDeletedLine);
  const auto mergedCards = [&](int64_t record) -> std::optional<Card> {
    if (record == 1) return merged;
    if (record == 2) return deleted;
    return std::nullopt;
  };
  EXPECT_TRUE(FinishLeftMerge(*store, mergedCards));
  EXPECT_EQ(Row("a").vcard, VCardOf("3.0", "UID:a\r\nFN:Anna\r\nNOTE:b's\r\n"));
  EXPECT_EQ(Row("a").card, Bytes(merged));
  EXPECT_EQ(Row("a").record, 1);
  EXPECT_EQ(Row("b").record, 0);
  EXPECT_FALSE(FinishLeftMerge(*store, mergedCards));
}

TEST_F(StoreWithTwoCards, AMergeOfCardsTheStoreDoesNotKnowLeavesItAlone) {
  EXPECT_FALSE(NoteMerge(*store, 3, 4, cardB));
  EXPECT_FALSE(FinishLeftMerge(*store, [](int64_t) { return std::nullopt; }));
}

}  // namespace
}  // namespace norvella::testing
