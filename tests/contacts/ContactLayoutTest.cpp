// The rule that lays a contact onto a card: what lands on which line of which side, the
// locality line in each country's order, wrapping at spaces, what a full side leaves out
// and how characters outside code page 437 are replaced, each with what it reports.
#include <gtest/gtest.h>

#include "base/Cp437.h"
#include "base/Text.h"
#include "contacts/CardText.h"
#include "contacts/ContactLayout.h"

// The cases name only the parts of a contact they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace norvella::testing {
namespace {

// The card's lines from `first` to `last` as UTF-8 without trailing spaces, blank lines
// at the end of the range dropped.
std::vector<std::string> Lines(const Card& card, int first, int last) {
  std::vector<std::string> lines;
  for (int n = first; n <= last; ++n) {
    std::string line = Cp437TextToUtf8(card.Line(n));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::vector<std::string> Front(const LaidOutCard& laid) {
  return Lines(laid.card, 1, 8);
}
std::vector<std::string> Back(const LaidOutCard& laid) {
  return Lines(laid.card, 9, 16);
}

using Lines_ = std::vector<std::string>;

TEST(ContactLayout, EveryPartInItsPlace) {
  Contact contact;
  contact.formattedName = "Dr. Anna Smith";
  contact.given = "Anna";
  contact.family = "Smith";
  contact.organisation = "Acme Tools";
  ContactAddress home{.types = {"home"},
                      .street = {"12 Oak Lane"},
                      .locality = "Springfield",
                      .region = "IL",
                      .postcode = "62704",
                      .country = "USA"};
  ContactAddress work{.types = {"work"},
                      .preferred = true,
                      .street = {"1 Main Street", "Suite 400"},
                      .locality = "Chicago",
                      .region = "IL",
                      .postcode = "60601"};
  contact.addresses = {home, work};
  contact.phones = {{{"work", "voice"}, "+1 312 555 0100"},
                    {{"cell"}, "+1 217 555 0199"},
                    {{"fax"}, "555 0111"},
                    {{}, "555 0122"}};
  contact.emails = {"anna@example.com"};
  contact.urls = {"https://example.com/anna"};
  contact.birthday = "1980-05-17";
  contact.note = "Met at the fair.\nLikes tea.";

  const LaidOutCard laid = LayOutContact(contact);
  EXPECT_EQ(Front(laid),
            (Lines_{"Dr. Anna Smith", "Acme Tools", "1 Main Street", "Suite 400", "Chicago, IL 60601"}));
  EXPECT_EQ(Back(laid), (Lines_{"Tel. work +1 312 555 0100", "Mobile +1 217 555 0199", "Fax 555 0111",
                                "Tel. 555 0122", "anna@example.com", "https://example.com/anna",
                                "Birthday 1980-05-17", "Home: 12 Oak Lane, Springfield, IL 62704, USA"}));
  // The note did not fit: the BACK was full after the further address.
  ASSERT_EQ(laid.losses.size(), 1u);
  EXPECT_EQ(laid.losses[0], "left out of the BACK, which was full: \"Met at the fair.\", \"Likes tea.\"");
}

TEST(ContactLayout, NameAndOrganisation) {
  struct Case {
    Contact contact;
    Lines_ front;
  };
  const Case cases[] = {
      {{.given = "Jan", .family = "Kowalski"}, {"Jan Kowalski"}},     // no FN: given and family
      {{.formattedName = "Acme", .organisation = "ACME"}, {"Acme"}},  // an organisation equal to the name
      {{.organisation = "Acme Tools"}, {"Acme Tools"}},               // only an organisation names the card
      {{.formattedName = "Bo", .organisation = "Acme"}, {"Bo", "Acme"}},  // the organisation below the name
      {{.emails = {"x@example.org"}}, {}},  // no name at all: line 1 stays blank
  };
  for (const Case& c : cases) {
    const LaidOutCard laid = LayOutContact(c.contact);
    EXPECT_EQ(Front(laid), c.front);
    EXPECT_TRUE(laid.losses.empty());
  }
}

TEST(ContactLayout, LocalityLineInTheCountrysOrder) {
  struct Case {
    ContactAddress address;
    Lines_ lines;  // FRONT 2 onwards
  };
  const Case cases[] = {
      {{.street = {"1 Elm St"},
        .locality = "Springfield",
        .region = "IL",
        .postcode = "62704",
        .country = "USA"},
       {"1 Elm St", "Springfield, IL 62704", "USA"}},
      {{.street = {"1 Elm St"}, .locality = "Springfield", .region = "IL", .postcode = "62704"},
       {"1 Elm St", "Springfield, IL 62704"}},
      {{.street = {"Prenzlauer Allee 1"},
        .locality = "Berlin",
        .region = "Berlin",
        .postcode = "10435",
        .country = "Germany"},
       {"Prenzlauer Allee 1", "10435 Berlin", "Germany"}},
      {{.street = {"Via Roma 1"},
        .locality = "Roma",
        .region = "RM",
        .postcode = "00144",
        .country = "Italia"},
       {"Via Roma 1", "00144 Roma RM", "Italia"}},
      {{.street = {"10 Downing Street"},
        .locality = "London",
        .postcode = "SW1A 2AA",
        .country = "United Kingdom"},
       {"10 Downing Street", "London", "SW1A 2AA", "United Kingdom"}},
      {{.locality = "Paris", .postcode = "75001", .country = "FR"}, {"75001 Paris", "FR"}},
      // the region only where the post uses it
      {{.locality = "Paris", .region = "Ile-de-France", .postcode = "75002", .country = "France"},
       {"75002 Paris", "France"}},
      {{.locality = "Warszawa", .region = "mazowieckie", .postcode = "00-549", .country = "Polska"},
       {"00-549 Warszawa", "Polska"}},
      {{.locality = "Praha", .region = "Praha", .postcode = "110 00", .country = "Česká republika"},
       {"110 00 Praha", "Ceská republika"}},  // Č is not on the cards
      // a formatted label that holds the parts wins over them, its lines kept as written
      {{.street = {"Box 7"}, .locality = "oslo", .label = "c/o Bo\n  Box 7\r\nOslo\n"},
       {"c/o Bo", "  Box 7", "Oslo"}},
      // one that leaves a part out (Outlook's without the country, or the office) does not
      {{.street = {"222 Broadway"},
        .locality = "New York",
        .region = "NY",
        .postcode = "99999",
        .country = "USA",
        .label = "222 Broadway\nNew York, NY 99999"},
       {"222 Broadway", "New York, NY 99999", "USA"}},
      {{.street = {"TheOffice", "222 Broadway"}, .locality = "Austin", .label = "222 Broadway\nAustin"},
       {"TheOffice", "222 Broadway", "Austin"}},
  };
  for (const Case& c : cases) {
    Contact contact{.formattedName = "N"};
    contact.addresses = {c.address};
    Lines_ expected = {"N"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(Front(LayOutContact(contact)), expected) << c.lines.back();
  }
}

TEST(ContactLayout, LongLinesWrapAtSpacesAndFullSidesReport) {
  const std::string word40(40, 'w');
  Contact contact;
  contact.formattedName = "Anna Smith";
  // 60 characters: wraps after "x" at the last space that fits.
  contact.organisation = word40 + " x yyyyyyyyyyyyyyyyy";
  contact.addresses = {{.label = std::string(60, 'z') + "\n2"}};
  LaidOutCard laid = LayOutContact(contact);
  EXPECT_EQ(Front(laid), (Lines_{"Anna Smith", word40 + " x", "yyyyyyyyyyyyyyyyy", std::string(48, 'z'),
                                 std::string(12, 'z'), "2"}));
  EXPECT_TRUE(laid.losses.empty());

  // An address that would run past the label's six lines sends the organisation to the
  // BACK, and what the FRONT still cannot hold is reported.
  contact.addresses = {{.label = std::string(60, 'z') + "\n2\n3\n4\n5\n6\n7"}};
  laid = LayOutContact(contact);
  EXPECT_EQ(Front(laid),
            (Lines_{"Anna Smith", std::string(48, 'z'), std::string(12, 'z'), "2", "3", "4", "5", "6"}));
  EXPECT_EQ(std::string(TrimRightSpaces(laid.card.Line(9))), "Organisation:");
  EXPECT_EQ(std::string(TrimRightSpaces(laid.card.Line(10))), word40 + " x");
  EXPECT_EQ(std::string(TrimRightSpaces(laid.card.Line(11))), "yyyyyyyyyyyyyyyyy");
  EXPECT_EQ(laid.losses,
            (std::vector<std::string>{"the organisation went to the BACK, so that the address fits a "
                                      "label's 6 lines",
                                      "left out of the FRONT, which was full: \"7\""}));
}

TEST(ContactLayout, CharactersOutsideCodePage437) {
  struct Case {
    const char* name;
    const char* line;    // FRONT 1 as UTF-8
    const char* report;  // the replacement loss, "" when there is none
  };
  const Case cases[] = {
      {"Müller Ñandú", "Müller Ñandú", ""},  // code page 437 has them
      {"Łukasz Wałęsa", "Lukasz Walesa", "replaced \"Ł\" by \"L\", \"ł\" by \"l\", \"ę\" by \"e\""},
      {"Zoe\xCC\x88 M\xC5\x93", "Zoë Moe", "replaced \"œ\" by \"oe\""},  // a decomposed ë composed
      // Greek and Cyrillic names in Latin letters, not in code page 437's few Greek ones
      {"Σοφία Παπαδοπούλου", "Sofia Papadopoulou", "replaced Greek letters by Latin ones"},
      {"Βασίλης", "Vasilis", "replaced Greek letters by Latin ones"},
      {"Жанна Щербакова", "Zhanna Shcherbakova", "replaced Cyrillic letters by Latin ones"},
      {"Олександр Їжак", "Oleksandr Yizhak", "replaced Cyrillic letters by Latin ones"},
      // a word in capitals keeps a letter spelled in two in capitals, as typing does
      {"ЖАННА ЩЕРБАКОВА", "ZHANNA SHCHERBAKOVA", "replaced Cyrillic letters by Latin ones"},
      {"ΘΕΟΔΩΡΟΣ Θεοδώρου", "THEODOROS Theodorou", "replaced Greek letters by Latin ones"},
      {"Ж. Петров", "Zh. Petrov", "replaced Cyrillic letters by Latin ones"},  // an initial alone
      {"王 Wang", "? Wang", "replaced \"王\" by \"?\""},                       // no nearest letter
      {"Tab\there\x01", "Tab here?", "replaced U+0001 by \"?\""},
      {"Bad \xFF byte", "Bad ? byte", "replaced a byte that is not UTF-8 by \"?\""},
  };
  for (const Case& c : cases) {
    const LaidOutCard laid = LayOutContact({.formattedName = c.name});
    EXPECT_EQ(Front(laid), (Lines_{c.line})) << c.name;
    if (*c.report == '\0') {
      EXPECT_TRUE(laid.losses.empty()) << c.name;
    } else {
      EXPECT_EQ(laid.losses, (Lines_{c.report})) << c.name;
    }
  }
}

TEST(CardText, WrapText) {
  struct Case {
    std::string text;
    Lines_ lines;
  };
  const Case cases[] = {
      {"", {""}},
      {"  a b", {"  a b"}},  // a text that fits is kept exactly
      {"abc def", {"abc", "def"}},
      {"aaaa bbbb cccc", {"aaaa", "bbbb", "cccc"}},
      {"aaaa   bbbb", {"aaaa", "bbbb"}},         // the spaces at a break go
      {"aaaaaaaaaaa", {"aaaaa", "aaaaa", "a"}},  // a word longer than a line breaks inside
      {"aaaaa bb", {"aaaaa", "bb"}},             // a space right after a full line
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, 5), c.lines) << c.text;
}

}  // namespace
}  // namespace norvella::testing
