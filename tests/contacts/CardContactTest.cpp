// A card read back as a contact for export: which lines become the name, organisation,
// address, phones, e-mail and web addresses, dates and note, each line on its own; and
// laying that contact out again gives back a card the layout rule made.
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
  ASSERT_EQ(c.phones.size(), 3u);
  EXPECT_EQ(c.phones[0].types, (std::vector<std::string>{"work", "voice"}));
  EXPECT_EQ(c.phones[1].types, (std::vector<std::string>{"cell"}));
  EXPECT_EQ(c.phones[2].number, "555 0111");
  EXPECT_EQ(c.emails, (std::vector<std::string>{"anna@example.com"}));
  EXPECT_EQ(c.urls, (std::vector<std::string>{"https://example.com"}));
  EXPECT_EQ(c.birthday, "1980-05-17");
  // Each line is read on its own: a number below the note is still a number.
  EXPECT_EQ(c.note, "Likes tea");
}

TEST(CardContact, LocalityLinesAndNames) {
  struct Case {
    Card card;
    const char* given;
    const char* additional;
    const char* family;
    const char* locality;
    const char* postcode;
    const char* country;
    const char* organisation;
  };
  const Case cases[] = {
      {MakeCard({"J\x81rgen Gro\xE1", "Prenzlauer Allee 1", "10435 Berlin", "Germany"}), "Jürgen", "", "Groß",
       "Berlin", "10435", "Germany", ""},
      {MakeCard({"Anna", "Keizersgracht 1", "1012 AB Amsterdam"}), "", "", "Anna", "Amsterdam", "1012 AB", "",
       ""},
      {MakeCard({"A B", "Storgatan 1", "114 55 Stockholm", "Sweden"}), "A", "", "B", "Stockholm", "114 55",
       "Sweden", ""},
      {MakeCard({"Jan Maria Nowak", "ul. Prosta 1", "00-950 Warszawa"}), "Jan", "Maria", "Nowak", "Warszawa",
       "00-950", "", ""},
      {MakeCard({"P M", "10 Downing Street", "London", "SW1A 2AA", "United Kingdom"}), "P", "", "M", "London",
       "SW1A 2AA", "United Kingdom", ""},
      // FRONT 2 without a digit above a street is the organisation; a street of its own is not
      {MakeCard({"Bo", "Acme", "Main Street", "Springfield, IL 62704-1234"}), "", "", "Bo", "Springfield",
       "62704-1234", "", "Acme"},
      {MakeCard({"Bo", "Main Street", "Springfield, IL 62704"}), "", "", "Bo", "Springfield", "62704", "",
       ""},
      // no locality line: lines without a number are only a label
      {MakeCard({"Bo", "somewhere", "near the mill"}), "", "", "Bo", "", "", "", ""},
  };
  for (const Case& c : cases) {
    const Contact contact = ContactFromCard(c.card);
    const std::string what(c.card.Line(1));
    EXPECT_EQ(contact.given, c.given) << what;
    EXPECT_EQ(contact.additional, c.additional) << what;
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
                "Birthday 17 May", "Home: 12 Oak Lane, Springfield", "", "note after a gap"}),
      MakeCard({"", "", "  indented street 1", "", "10435 Berlin"}),  // blank name, blank lines
      MakeCard({"ACME", "Acme", "1 Road", "Springfield, IL 62704"}),  // FRONT 2 like the name
      MakeCard({"Bo", "", "", "", "", "", "", "", "Tel. 555 0100", "a@b.c d"}),
      MakeCard(
          {full, full, full, full, full, full, full, full, full, full, full, full, full, full, full, full}),
      // code page 437 beyond ASCII (é ß ½ and the no-break space), and vCard's special characters
      MakeCard(
          {"Caf\x82 \xE1 \xAB \xFF", "a; b, c \\ d", "", "", "", "", "", "", "semi; colon, comma \\ back"}),
      MakeCard({"x", "", "", "", "", "", "", "", "Fax home 1-2-3", "Birthday 1980-05-17",
                "Anniversary 2001-06-30", "Birthday 1981-01-01"}),
  };
  for (const Card& card : cards) {
    const LaidOutCard laid = LayOutContact(ContactFromCard(card));
    EXPECT_EQ(laid.card, card) << std::string(card.Line(1));
    EXPECT_TRUE(laid.losses.empty());
  }
}

// Each BACK line on its own, in the shapes users type: which property it lands in.
TEST(CardContact, BackLinesOneAtATime) {
  struct Case {
    const char* line;
    const char* phone;  // the number, or "" when the line is no telephone line
    const char* types;  // the phone's types joined by commas
    const char* email;
    const char* url;
    const char* birthday;
    const char* anniversary;
    const char* note;
  };
  const Case cases[] = {
      {"Tel. 555 0100", "555 0100", "voice", "", "", "", "", ""},
      {"Tel.  555 0100", "555 0100", "voice", "", "", "", "", ""},
      {"Phone: (030) 123 45 67 ext. 12", "(030) 123 45 67 ext. 12", "voice", "", "", "", "", ""},
      {"+1-418-656-9254;ext=102", "+1-418-656-9254;ext=102", "voice", "", "", "", "", ""},
      {"+1 418 656 9254 x102", "+1 418 656 9254 x102", "voice", "", "", "", "", ""},
      {"Mobile work +1 217 555 0199", "+1 217 555 0199", "work,cell", "", "", "", "", ""},
      {"Cell: 0170 1234567", "0170 1234567", "cell", "", "", "", "", ""},
      {"Fax home 1-2-3", "1-2-3", "home,fax", "", "", "", "", ""},
      {"12345", "", "", "", "", "", "", "12345"},            // a bare short number is no telephone
      {"1980-05-17", "", "", "", "", "", "", "1980-05-17"},  // nor is a date
      {"hans.mueller@web.de", "", "", "hans.mueller@web.de", "", "", "", ""},
      {"E-mail: root@localhost", "", "", "root@localhost", "", "", "", ""},
      {"a@b.c d", "", "", "", "", "", "", "a@b.c d"},
      {"www.example.com", "", "", "", "www.example.com", "", "", ""},
      {"Web: https://example.org/x", "", "", "", "https://example.org/x", "", "", ""},
      {"Birthday 1980-05-17", "", "", "", "", "1980-05-17", "", ""},
      {"Birthday 12 May", "", "", "", "", "--05-12", "", ""},
      {"Birthday May 12, 1956", "", "", "", "", "1956-05-12", "", ""},
      {"Birthday --05-17", "", "", "", "", "--05-17", "", ""},
      {"Anniversary 2001-06-30", "", "", "", "", "", "2001-06-30", ""},
      {"Birthday soon", "", "", "", "", "", "", "Birthday soon"},
      {"Call Dvo?\x87k after 5", "", "", "", "", "", "", "Call Dvo?çk after 5"},
  };
  for (const Case& c : cases) {
    const Contact contact = ContactFromCard(MakeCard({"Someone", "", "", "", "", "", "", "", c.line}));
    SCOPED_TRACE(c.line);
    if (*c.phone != 0) {
      ASSERT_EQ(contact.phones.size(), 1u);
      EXPECT_EQ(contact.phones[0].number, c.phone);
      std::string types;
      for (const std::string& type : contact.phones[0].types) types += (types.empty() ? "" : ",") + type;
      EXPECT_EQ(types, c.types);
    } else {
      EXPECT_TRUE(contact.phones.empty());
    }
    EXPECT_EQ(contact.emails, *c.email ? std::vector<std::string>{c.email} : std::vector<std::string>{});
    EXPECT_EQ(contact.urls, *c.url ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    EXPECT_EQ(contact.birthday, c.birthday);
    EXPECT_EQ(contact.anniversary, c.anniversary);
    EXPECT_EQ(contact.note, c.note);
  }
}

TEST(CardContact, OneOddLineDoesNotTurnTheRestIntoTheNote) {
  const std::string url = "https://example.com/a/long/path/that/fills/a/lin";  // 48 characters
  const Contact c =
      ContactFromCard(MakeCard({"Someone", "", "", "", "", "", "", "", "Likes tea", "Tel. 555 0100", url,
                                "e/and-more", "x@y.z", "", "Birthday 1981-01-01", "Birthday 1990-02-02"}));
  ASSERT_EQ(c.phones.size(), 1u);
  EXPECT_EQ(c.emails, (std::vector<std::string>{"x@y.z"}));
  EXPECT_EQ(c.urls, (std::vector<std::string>{url + "e/and-more"}));  // wrapped over two lines
  EXPECT_EQ(c.birthday, "1981-01-01");
  EXPECT_EQ(c.note, "Likes tea\n\nBirthday 1990-02-02");  // a second birthday stays a note
}

TEST(CardContact, NamesAndOrganisations) {
  struct Case {
    Card card;
    const char* fn;
    const char* n;  // family;given;additional;prefixes;suffixes
    const char* organisation;
    size_t addresses;
  };
  const Case cases[] = {
      {MakeCard({"Pieter van der Berg"}), "Pieter van der Berg", "van der Berg;Pieter;;;", "", 0},
      {MakeCard({"Pieter Van Der Berg"}), "Pieter Van Der Berg", "Van Der Berg;Pieter;;;", "", 0},
      {MakeCard({"Mr. John Q. Smith Jr."}), "Mr. John Q. Smith Jr.", "Smith;John;Q.;Mr.;Jr.", "", 0},
      {MakeCard({"John Smith, PhD"}), "John Smith, PhD", "Smith;John;;;PhD", "", 0},
      {MakeCard({"M\x81ller, Hans"}), "Müller, Hans", "Müller;Hans;;;", "", 0},
      {MakeCard({"Prof. Dr. Ada Lovelace"}), "Prof. Dr. Ada Lovelace", "Lovelace;Ada;;Prof. Dr.;", "", 0},
      {MakeCard({"Cher"}), "Cher", "Cher;;;;", "", 0},
      // a card with only a firm below the name: an organisation, no address
      {MakeCard({"Anna Smith", "ACME Inc."}), "Anna Smith", "Smith;Anna;;;", "ACME Inc.", 0},
      // a nameless card is named by its firm, else by its e-mail address
      {MakeCard({"", "ACME Inc.", "1 Main Street", "Springfield, IL 62704"}), "ACME Inc.", ";;;;",
       "ACME Inc.", 1},
      {MakeCard({"", "", "", "", "", "", "", "", "bo@example.se"}), "bo@example.se", ";;;;", "", 0},
  };
  for (const Case& c : cases) {
    const Contact contact = ContactFromCard(c.card);
    SCOPED_TRACE(std::string(c.card.Line(1)) + "/" + std::string(c.card.Line(2)));
    EXPECT_EQ(contact.formattedName, c.fn);
    EXPECT_EQ(contact.family + ";" + contact.given + ";" + contact.additional + ";" + contact.prefixes + ";" +
                  contact.suffixes,
              c.n);
    EXPECT_EQ(contact.organisation, c.organisation);
    EXPECT_EQ(contact.addresses.size(), c.addresses);
  }
}

// The address lines split by the country's order; where no locality line is found the
// town stays out of the street (the label still holds every line).
TEST(CardContact, AddressesInMoreCountries) {
  struct Case {
    Card card;
    const char* street;  // lines joined by "/"
    const char* locality;
    const char* region;
    const char* postcode;
    const char* country;
  };
  const Case cases[] = {
      {MakeCard({"A", "1 Main St", "Albaney, New York 12345"}), "1 Main St", "Albaney", "New York", "12345",
       ""},
      {MakeCard({"A", "1 Main St", "Ottawa, ON K1A 0B1", "Canada"}), "1 Main St", "Ottawa", "ON", "K1A 0B1",
       "Canada"},
      {MakeCard({"A", "1 George St", "Sydney NSW 2000", "Australia"}), "1 George St", "Sydney", "NSW", "2000",
       "Australia"},
      {MakeCard({"A", "10 Downing Street", "London SW1A 2AA"}), "10 Downing Street", "London", "", "SW1A 2AA",
       ""},
      {MakeCard({"A", "Rua Augusta 1", "1100-053 Lisboa", "Portugal"}), "Rua Augusta 1", "Lisboa", "",
       "1100-053", "Portugal"},
      {MakeCard({"A", "Bahnhofstr. 1", "CH-8001 Z\x81rich"}), "Bahnhofstr. 1", "Zürich", "", "CH-8001", ""},
      {MakeCard({"A",
                 "V\xA0"
                 "clavsk\x82 n\xA0"
                 "m. 1",
                 "110 00 Praha 1", "Czech Republic"}),
       "Václavské nám. 1", "Praha 1", "", "110 00", "Czech Republic"},
      {MakeCard({"A", "Hauptstr. 5", "Berlin", "Germany"}), "Hauptstr. 5", "", "", "", ""},
      // A postcode of no known form above a country: the town's line is still the
      // locality, never a street for having a digit.
      {MakeCard({"A", "25334", "South drive, Building 5", "New York, New York NYC887", "U.S.A."}),
       "25334/South drive, Building 5", "New York", "New York", "NYC887", "U.S.A."},
      {MakeCard({"A", "Hauptstr. 5", "Berlin 10X"}), "Hauptstr. 5", "", "", "", ""},
      {MakeCard({"A", "Flat 2"}), "Flat 2", "", "", "", ""},
  };
  for (const Case& c : cases) {
    const Contact contact = ContactFromCard(c.card);
    SCOPED_TRACE(std::string(c.card.Line(3)));
    ASSERT_EQ(contact.addresses.size(), 1u);
    const ContactAddress& a = contact.addresses[0];
    std::string street;
    for (const std::string& line : a.street) street += (street.empty() ? "" : "/") + line;
    EXPECT_EQ(street, c.street);
    EXPECT_EQ(a.locality, c.locality);
    EXPECT_EQ(a.region, c.region);
    EXPECT_EQ(a.postcode, c.postcode);
    EXPECT_EQ(a.country, c.country);
  }
}

// What a phone's export put on a card comes back to its properties: the title below the
// organisation, the labelled BACK lines, a phone's own label.
TEST(CardContact, LabelledLinesComeBack) {
  const Contact c = ContactFromCard(
      MakeCard({"Anna Smith", "ACME Inc.", "Buyer", "1 Main St", "Springfield, IL 62704", "", "", "",
                "Mobile +1 555 0100 (Boat)", "Nickname: Annie", "IM: xmpp:anna@example.org", "Skype: anna.s",
                "Spouse: Bo Smith", "Related: Cy", "Organisation: ignored, one is known", "Role: Lead"}));
  EXPECT_EQ(c.organisation, "ACME Inc.");
  EXPECT_EQ(c.title, "Buyer");
  EXPECT_EQ(c.role, "Lead");
  ASSERT_EQ(c.addresses.size(), 1u);
  EXPECT_EQ(c.addresses[0].street, std::vector<std::string>{"1 Main St"});
  ASSERT_EQ(c.phones.size(), 1u);
  EXPECT_EQ(c.phones[0].number, "+1 555 0100");
  EXPECT_EQ(c.phones[0].label, "Boat");
  EXPECT_EQ(c.nicknames, std::vector<std::string>{"Annie"});
  EXPECT_EQ(c.ims, (std::vector<std::string>{"xmpp:anna@example.org", "Skype: anna.s"}));
  ASSERT_EQ(c.related.size(), 2u);
  EXPECT_EQ(c.related[0].how, "spouse");
  EXPECT_EQ(c.related[0].name, "Bo Smith");
  EXPECT_EQ(c.related[1].how, "");
  EXPECT_EQ(c.note, "Organisation: ignored, one is known");
  // laid out again, title and role share the line below the organisation
  EXPECT_EQ(LayOutContact(c).card.Line(3), MakeCard({"", "", "Buyer, Lead"}).Line(3));
}

// A title on the BACK (the FRONT had no room for it) is the title: the line below the
// organisation is then the address's, as an office or a department is.
TEST(CardContact, ATitleOnTheBackLeavesTheLineBelowTheOrganisationToTheAddress) {
  const Contact c = ContactFromCard(MakeCard({"Anna Smith", "ACME Inc.", "Purchasing Department", "1 Main St",
                                              "Springfield, IL 62704", "", "", "", "Title: Buyer"}));
  EXPECT_EQ(c.organisation, "ACME Inc.");
  EXPECT_EQ(c.title, "Buyer");
  EXPECT_EQ(c.note, "");
  ASSERT_EQ(c.addresses.size(), 1u);
  EXPECT_EQ(c.addresses[0].street, (std::vector<std::string>{"Purchasing Department", "1 Main St"}));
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
