// A card read back as a contact for export: which lines become the name, organisation,
// address, phones, e-mail and web addresses, birthday and note; and laying that contact
// out again gives the card back exactly, whatever its lines hold.
#include <gtest/gtest.h>

#include "contacts/CardContact.h"
#include "contacts/ContactLayout.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

TEST(CardContact, LinesThatArePlainlyOne) {
  const Card card =
      MakeCard({"Smith, Anna", "Acme Tools", "1 Main Street", "Suite 400", "Chicago, IL 60601", "USA", "", "",
                "Tel. work +1 312 555 0100", "Mobile +1 217 555 0199", "anna@example.com",
                "https://example.com", "Birthday 1980-05-17", "Likes tea", "Tel. 555 0111"});
  const Contact c = ContactFromCard(card);
  EXPECT_EQ(c.formattedName, "Smith, Anna");
  EXPECT_EQ(c.family, "Smith");
  EXPECT_EQ(c.given, "Anna");
  EXPECT_EQ(c.organisation, "Acme Tools");
  ASSERT_EQ(c.addresses.size(), 1u);
  EXPECT_EQ(c.addresses[0].street, (std::vector<std::string>{"1 Main Street", "Suite 400"}));
  EXPECT_EQ(c.addresses[0].locality, "Chicago");
  EXPECT_EQ(c.addresses[0].region, "IL");
  EXPECT_EQ(c.addresses[0].postcode, "60601");
  EXPECT_EQ(c.addresses[0].country, "USA");
  EXPECT_EQ(c.addresses[0].label, "1 Main Street\nSuite 400\nChicago, IL 60601\nUSA");
  ASSERT_EQ(c.phones.size(), 2u);
  EXPECT_EQ(c.phones[0].types, (std::vector<std::string>{"work", "voice"}));
  EXPECT_EQ(c.phones[1].types, (std::vector<std::string>{"cell"}));
  EXPECT_EQ(c.emails, (std::vector<std::string>{"anna@example.com"}));
  EXPECT_EQ(c.urls, (std::vector<std::string>{"https://example.com"}));
  EXPECT_EQ(c.birthday, "1980-05-17");
  // A number after the note has begun stays in the note, where it was.
  EXPECT_EQ(c.note, "Likes tea\nTel. 555 0111");
}

TEST(CardContact, LocalityLinesAndNames) {
  struct Case {
    Card card;
    const char* given;
    const char* family;
    const char* locality;
    const char* postcode;
    const char* country;
    const char* organisation;
  };
  const Case cases[] = {
      {MakeCard({"J\x81rgen Gro\xE1", "Prenzlauer Allee 1", "10435 Berlin", "Germany"}), "Jürgen", "Groß",
       "Berlin", "10435", "Germany", ""},
      {MakeCard({"Anna", "Keizersgracht 1", "1012 AB Amsterdam"}), "", "Anna", "Amsterdam", "1012 AB", "",
       ""},
      {MakeCard({"A B", "Storgatan 1", "114 55 Stockholm", "Sweden"}), "A", "B", "Stockholm", "114 55",
       "Sweden", ""},
      {MakeCard({"Jan Maria Nowak", "ul. Prosta 1", "00-950 Warszawa"}), "Jan Maria", "Nowak", "Warszawa",
       "00-950", "", ""},
      {MakeCard({"P M", "10 Downing Street", "London", "SW1A 2AA", "United Kingdom"}), "P", "M", "London",
       "SW1A 2AA", "United Kingdom", ""},
      // FRONT 2 without a digit above a street is the organisation; a street of its own is not
      {MakeCard({"Bo", "Acme", "Main Street", "Springfield, IL 62704-1234"}), "", "Bo", "Springfield",
       "62704-1234", "", "Acme"},
      {MakeCard({"Bo", "Main Street", "Springfield, IL 62704"}), "", "Bo", "Springfield", "62704", "", ""},
      // no locality line: the lines are only a label and street
      {MakeCard({"Bo", "somewhere", "near the mill"}), "", "Bo", "", "", "", ""},
  };
  for (const Case& c : cases) {
    const Contact contact = ContactFromCard(c.card);
    const std::string what(c.card.Line(1));
    EXPECT_EQ(contact.given, c.given) << what;
    EXPECT_EQ(contact.family, c.family) << what;
    EXPECT_EQ(contact.organisation, c.organisation) << what;
    ASSERT_EQ(contact.addresses.size(), 1u) << what;
    EXPECT_EQ(contact.addresses[0].locality, c.locality) << what;
    EXPECT_EQ(contact.addresses[0].postcode, c.postcode) << what;
    EXPECT_EQ(contact.addresses[0].country, c.country) << what;
  }
}

TEST(CardContact, LayingItOutAgainGivesTheSameCard) {
  const std::string full(48, 'x');
  const Card cards[] = {
      MakeCard({"Smith, Anna", "Acme Tools", "1 Main Street", "Chicago, IL 60601", "USA", "", "", "",
                "Tel. work +1 312 555 0100", "Mobile 555", "anna@example.com", "www.example.com",
                "Birthday --05-17", "Home: 12 Oak Lane, Springfield", "", "note after a gap"}),
      MakeCard({"", "", "  indented street 1", "", "10435 Berlin"}),  // blank name, blank lines
      MakeCard({"ACME", "Acme", "1 Road", "Springfield, IL 62704"}),  // FRONT 2 like the name
      MakeCard({"Bo", "", "", "", "", "", "", "", "", "Tel. 555 0100", "Tel.  555 0100", "a@b.c d"}),
      MakeCard(
          {full, full, full, full, full, full, full, full, full, full, full, full, full, full, full, full}),
      // code page 437 beyond ASCII (é ß ½ and the no-break space), and vCard's special characters
      MakeCard(
          {"Caf\x82 \xE1 \xAB \xFF", "a; b, c \\ d", "", "", "", "", "", "", "semi; colon, comma \\ back"}),
      MakeCard(
          {"x", "", "", "", "", "", "", "", "Birthday 1980-05-17", "Birthday 1981-01-01", "Fax home 1-2-3"}),
  };
  for (const Card& card : cards) {
    const LaidOutCard laid = LayOutContact(ContactFromCard(card));
    EXPECT_EQ(laid.card, card) << std::string(card.Line(1));
    EXPECT_TRUE(laid.losses.empty());
  }
}

TEST(CardContact, UidKeepsTheRecordAndFollowsLineOne) {
  const Card anna = MakeCard({"Anna", "old street"});
  const Card moved = MakeCard({"Anna", "new street"});
  const Card bo = MakeCard({"Bo"});
  EXPECT_EQ(CardUid(7, anna), CardUid(7, moved));  // edited below line 1: the same contact
  EXPECT_NE(CardUid(7, anna), CardUid(7, bo));     // the record reused for someone else
  EXPECT_NE(CardUid(7, anna), CardUid(8, anna));
  EXPECT_EQ(CardUid(7, anna).rfind("norvella-7-", 0), 0u);
}

}  // namespace
}  // namespace norvella::testing
