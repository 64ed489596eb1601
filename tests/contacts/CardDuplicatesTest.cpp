// The keys cards are grouped by and the groups themselves: pairs that are one person
// under another spelling, near misses that are other people, groups joined by a card
// they share, and a folder of a thousand different people with no group at all. Card
// text is code page 437 ("\x81" is ü, "\x9a" Ü).
#include <gtest/gtest.h>

#include "contacts/CardDuplicates.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

TEST(CardDuplicates, KeysFoldWhatDoesNotTellPeopleApart) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case names[] = {
      {"M\x81ller, Anna", "anna muller", true},          {"Anna M\x9aLLER", "Anna M\x81ller", true},
      {"  Anna   M\x81ller ", "M\x81ller Anna", true},   {"O'Brien, Sean", "Sean OBrien", true},
      {"Anna M\x81ller", "Anne M\x81ller", false},  // one letter: someone else
      {"Anna M\x81ller", "Anna M\x81ller-Weiss", false}, {"Anna", "Anna Maria", false},
  };
  for (const Case& c : names) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(NameKey(c.a) == NameKey(c.b), c.same) << NameKey(c.a) << " / " << NameKey(c.b);
  }
  EXPECT_EQ(NameKey("  ,  "), "");

  const Case phones[] = {
      {"+49 30 1234567", "0049 30 1234567", true},
      {"+49 30 1234567", "030 1234567", true},
      {"+49 (0)30 123 45 67", "030/1234567", true},
      {"+1 (217) 555-0199", "217 555 0199", true},
      {"+353 1 234 5678", "01 234 5678", true},
      {"030 1234567 ext. 12", "030 1234567", true},  // the extension is no part of the number
      {"030 1234567", "030 1234568", false},         // one digit apart
      {"+49 30 1234567", "+49 40 1234567", false},
  };
  for (const Case& c : phones) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    ASSERT_NE(PhoneKey(c.a), "");
    EXPECT_EQ(PhoneKey(c.a) == PhoneKey(c.b), c.same) << PhoneKey(c.a) << " / " << PhoneKey(c.b);
  }
  // Too short to be anyone's alone: an extension, a switchboard's short number.
  for (const char* shortOne : {"12", "+49 112", "0 12345", "ext. 4711"})
    EXPECT_EQ(PhoneKey(shortOne), "") << shortOne;
}

TEST(CardDuplicates, TheKeysOfACard) {
  const CardKeys keys = KeysOfCard(
      MakeCard({"M\x81ller, Anna", "Hauptstr. 5", "10115 Berlin", "", "", "", "", "", "Tel. +49 30 1234567",
                "Anna.Mueller@Example.ORG", "Mobile 0170 1234567", "Born 1980-05-17", "Ext. 12"}));
  EXPECT_EQ(keys.name, "anna muller");
  EXPECT_EQ(keys.emails, std::vector<std::string>{"anna.mueller@example.org"});
  // A birthday and a bare extension are no telephone numbers; the postcode is on the FRONT.
  EXPECT_EQ(keys.phones, (std::vector<std::string>{"301234567", "1701234567"}));
  EXPECT_EQ(keys.phoneTexts, (std::vector<std::string>{"+49 30 1234567", "0170 1234567"}));
}

std::vector<DuplicateGroup> GroupsOf(const std::vector<Card>& cards) {
  DuplicateFinder finder;
  for (size_t k = 0; k < cards.size(); ++k) finder.Add(static_cast<int64_t>(k + 1), cards[k]);
  return finder.Groups();
}

// A blank BACK line stands between the name and what follows, so that each line is
// where the card holds it.
Card Person(const char* name, const char* back1 = "", const char* back2 = "") {
  return MakeCard({name, "", "", "", "", "", "", "", back1, back2});
}

TEST(CardDuplicates, PairsAndNearMissesInOneFolder) {
  const std::vector<Card> cards = {
      Person("Anna M\x81ller"),                     // 1
      Person("Anne M\x81ller"),                     // 2: one letter apart
      Person("M\x81ller, Anna"),                    // 3: 1's name
      Person("Bo Berg", "bo@example.se"),           // 4
      Person("Robert Berg", "BO@Example.SE"),       // 5: 4's e-mail
      Person("Carl", "+49 30 1234567"),             // 6
      Person("Carl Nilsson", "030 1234568"),        // 7: one digit from 6
      Person("C. Nilsson", "Tel 0049 30 1234567"),  // 8: 6's number
      Person("Dora", "Ext. 12"),                    // 9
      Person("Eva", "Ext. 12"),                     // 10: the same extension is no key
  };
  const std::vector<DuplicateGroup> groups = GroupsOf(cards);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].records, (std::vector<int64_t>{1, 3}));
  ASSERT_EQ(groups[0].reasons.size(), 1u);
  EXPECT_EQ(groups[0].reasons[0].records, (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(groups[0].reasons[0].words, "same name");
  EXPECT_EQ(groups[0].names, (std::vector<std::string>{"Anna Müller", "Müller, Anna"}));
  EXPECT_EQ(groups[1].records, (std::vector<int64_t>{4, 5}));
  EXPECT_EQ(groups[1].reasons[0].words, "same e-mail bo@example.se");
  EXPECT_EQ(groups[2].records, (std::vector<int64_t>{6, 8}));
  EXPECT_EQ(groups[2].reasons[0].words, "same phone +49 30 1234567");
}

// Cards joined by different keys are one group, with the reason of each key.
TEST(CardDuplicates, GroupsSharingACardAreOne) {
  const std::vector<Card> cards = {
      Person("Zed One"),                         // 1
      Person("Anna Berg", "anna@example.org"),   // 2
      Person("Berg, Anna", "Tel. 040 7654321"),  // 3: 2's name
      Person("A. B.", "+49 40 7654321"),         // 4: 3's number
      Person("Someone Else", "x@example.org"),   // 5
      Person("Annie", "ANNA@example.org"),       // 6: 2's e-mail
  };
  const std::vector<DuplicateGroup> groups = GroupsOf(cards);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].records, (std::vector<int64_t>{2, 3, 4, 6}));
  ASSERT_EQ(groups[0].reasons.size(), 3u);
  EXPECT_EQ(groups[0].reasons[0].records, (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(groups[0].reasons[0].words, "same name");
  EXPECT_EQ(groups[0].reasons[1].records, (std::vector<int64_t>{2, 6}));
  EXPECT_EQ(groups[0].reasons[1].words, "same e-mail anna@example.org");
  EXPECT_EQ(groups[0].reasons[2].records, (std::vector<int64_t>{3, 4}));
  EXPECT_EQ(groups[0].reasons[2].words, "same phone 040 7654321");
}

// A thousand different people whose names, addresses and numbers differ by as little as
// one letter or digit: no group. The last card then repeats the first's number, and the
// table, grown many times on the way, still finds it.
TEST(CardDuplicates, AThousandDifferentPeopleMakeNoGroup) {
  TempFolder folder;
  std::vector<std::string> records;
  std::string bytes;
  for (int k = 0; k < 1000; ++k) {
    const std::string n = std::to_string(k);
    const Card card =
        Person(("Person " + std::string(1, static_cast<char>('a' + k % 26)) + n).c_str(),
               ("+49 30 " + std::to_string(5000000 + k)).c_str(), ("p" + n + "@example.org").c_str());
    bytes.append(card.bytes.data(), card.bytes.size());
  }
  WriteFile(folder.File("vant.m"), bytes);
  EXPECT_TRUE(FindDuplicates(folder.File("vant.m")).empty());
  const Card last = Person("Nobody Yet", "030 5000000");
  bytes.append(last.bytes.data(), last.bytes.size());
  WriteFile(folder.File("vant.m"), bytes);
  const std::vector<DuplicateGroup> groups = FindDuplicates(folder.File("vant.m"));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].records, (std::vector<int64_t>{1, 1001}));
}

// The file is read in blocks of a few thousand records whose keys are made on other
// threads: pairs across a block's edge and far apart are found, a deleted record is no
// card, and the record numbers are the file's.
TEST(CardDuplicates, PairsAcrossTheBlocksOfALargeFile) {
  TempFolder folder;
  std::string bytes;
  for (int k = 1; k <= 12'000; ++k) {
    const std::string n = std::to_string(k);
    Card card = Person(("Person " + n).c_str(), ("+49 40 " + std::to_string(7000000 + k)).c_str());
    if (k == 5457) card = Person("Person 5456");
    if (k == 11'999) card = Person("Somebody", "040 7000001");
    if (k == 12'000) card.SetLine(1, kDeletedLine), card.SetLine(9, "040 7000002");
    bytes.append(card.bytes.data(), card.bytes.size());
  }
  WriteFile(folder.File("vant.m"), bytes);
  const std::vector<DuplicateGroup> groups = FindDuplicates(folder.File("vant.m"));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].records, (std::vector<int64_t>{1, 11'999}));
  EXPECT_EQ(groups[0].reasons[0].words, "same phone +49 40 7000001");
  EXPECT_EQ(groups[1].records, (std::vector<int64_t>{5456, 5457}));
}

// The count the review shows: other live cards sharing any key, the card itself and a
// deleted card left out.
TEST(CardDuplicates, CountLookingLikeOneCard) {
  std::vector<Card> cards = {Person("Anna Berg", "anna@example.org", "Tel. 030 1234567"),
                             Person("Berg, Anna"),
                             Person("Annie", "Write to ANNA@Example.ORG"),
                             Person("Carl"),
                             Person("Anna Berg"),
                             Person("Dora", "+49 (0)30 123 45 67"),
                             Person("Anna Bergs", "anna@example.org.uk", "030 12345678")};
  cards[4].SetLine(1, kDeletedLine);
  std::string bytes;
  for (const Card& card : cards) bytes.append(card.bytes.data(), card.bytes.size());
  auto read = [&bytes](int64_t first, int64_t count, char* buffer) {
    const int64_t have =
        std::min<int64_t>(count, static_cast<int64_t>(bytes.size()) / kRecordSize - first + 1);
    std::memcpy(buffer, bytes.data() + (first - 1) * kRecordSize, static_cast<size_t>(have * kRecordSize));
    return have;
  };
  // Another spelling of the name, the address in capitals, the number in another form;
  // a longer name, address and number that hold these are someone else's.
  EXPECT_EQ(CountLookingLike(read, 7, 1, cards[0]), 3);
  EXPECT_EQ(CountLookingLike(read, 7, 2, cards[1]), 1);
  EXPECT_EQ(CountLookingLike(read, 7, 4, cards[3]), 0);
  EXPECT_EQ(CountLookingLike(read, 7, 6, cards[5]), 1);
  EXPECT_EQ(CountLookingLike(read, 2, 1, cards[0]), 1);  // records after the last one are not read
}

}  // namespace
}  // namespace norvella::testing
