// What import lays out, export reads back: a contact laid onto a card by the layout rule
// and read back from the card alone (as a card with no vCard in the store is exported)
// has each value in its field again, in every country the layout writes an address for;
// and the shapes people type on a card (a number with words after it, an e-mail address
// with its kind, a postcode on a line of its own, a firm too long for one line) land in
// the property a reader looks in.
#include <gtest/gtest.h>

#include "contacts/CardContact.h"
#include "contacts/CardText.h"
#include "contacts/ContactLayout.h"
#include "storage/StorageTestSupport.h"

// The cases name only the parts of a contact they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace norvella::testing {
namespace {

// A card of lines written in UTF-8, as they show on the screen.
Card CardOf(std::initializer_list<std::string_view> lines) {
  Card card;
  int n = 0;
  std::vector<std::string> replaced;
  for (std::string_view line : lines) card.SetLine(++n, CardTextFromUtf8(line, replaced));
  return card;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
  return out;
}

struct CountryCase {
  const char* country;
  const char* name;    // the formatted name, given name first
  const char* family;  // the family name read back
  const char* locality;
  const char* region;
  const char* postcode;
  const char* regionBack;  // the region where the country's post writes it, else ""
};

// One per way the layout writes a locality, and the countries whose people carry two
// family names.
constexpr CountryCase kCountries[] = {
    {"USA", "Anna Smith", "Smith", "Springfield", "IL", "62704", "IL"},
    {"United States of America", "Anna Smith", "Smith", "Albany", "New York", "12345-6789", "New York"},
    {"Canada", "Luc Tremblay", "Tremblay", "Ottawa", "ON", "K1A 0B1", "ON"},
    {"Australia", "Kim Lee", "Lee", "Sydney", "NSW", "2000", "NSW"},
    {"United Kingdom", "Peter Jones", "Jones", "London", "", "SW1A 2AA", ""},
    {"UK", "Peter Jones", "Jones", "Cambridge", "Cambridgeshire", "CB2 1TN", "Cambridgeshire"},
    {"Ireland", "Siobhan Murphy", "Murphy", "Dublin 2", "", "D02 X285", ""},
    {"Germany", "Jürgen Groß", "Groß", "Berlin", "Berlin", "10435", ""},
    {"Austria", "Eva Huber", "Huber", "Wien", "", "1010", ""},
    {"Switzerland", "Urs Meier", "Meier", "Zürich", "ZH", "8001", ""},
    {"France", "Marie Dubois", "Dubois", "Paris", "", "75008", ""},
    {"Italy", "Marco Rossi", "Rossi", "Roma", "RM", "00184", "RM"},
    {"Netherlands", "Sanne de Vries", "de Vries", "Amsterdam", "", "1015 CJ", ""},
    {"Belgium", "Lucas Peeters", "Peeters", "La Hulpe", "", "1310", ""},
    {"Denmark", "Mette Hansen", "Hansen", "Aarhus C", "", "8000", ""},
    {"Sweden", "Bo Berg", "Berg", "Stockholm", "", "114 55", ""},
    {"Poland", "Jan Nowak", "Nowak", "Warszawa", "", "00-950", ""},
    {"Czech Republic", "Jana Nováková", "Nováková", "Praha 1", "", "110 00", ""},
    {"Slovakia", "Peter Horváth", "Horváth", "Bratislava", "", "811 01", ""},
    {"Spain", "José García López", "García López", "Madrid", "", "28013", ""},
    {"Portugal", "Rui Silva Santos", "Silva Santos", "Lisboa", "", "1100-053", ""},
    {"Mexico", "Juan Pérez Hernández", "Pérez Hernández", "Ciudad de México", "CDMX", "06600", "CDMX"},
    {"Argentina", "Lucía Fernández Díaz", "Fernández Díaz", "Córdoba", "", "5000", ""},
};

// Each country's contact with a firm, a title, two phones, an e-mail and a web address,
// a birthday and a note: laid out, then read back from the card alone.
TEST(LayoutReadBack, EveryCountrysCardGivesEachValueBack) {
  for (const CountryCase& c : kCountries) {
    SCOPED_TRACE(c.country);
    Contact contact;
    contact.formattedName = c.name;
    contact.organisation = "Acme Tools";
    contact.title = "Buyer";
    contact.addresses.push_back({.types = {"work"},
                                 .preferred = true,
                                 .street = {"Main Street 12"},
                                 .locality = c.locality,
                                 .region = c.region,
                                 .postcode = c.postcode,
                                 .country = c.country,
                                 .label = ""});
    contact.phones = {{.types = {"work", "voice"}, .number = "+1 312 555 0100"},
                      {.types = {"cell"}, .number = "+44 7700 900123", .label = "Boat"}};
    contact.emails = {"anna@example.com"};
    contact.urls = {"https://example.com/anna"};
    contact.birthday = "1980-05-17";
    contact.note = "Likes tea\nCall after 6";
    const LaidOutCard laid = LayOutContact(contact);
    ASSERT_TRUE(laid.losses.empty()) << laid.losses.front();

    const Contact back = ContactFromCard(laid.card);
    EXPECT_EQ(back.formattedName, c.name);
    EXPECT_EQ(back.family, c.family);
    EXPECT_EQ(back.organisation, "Acme Tools");
    EXPECT_EQ(back.title, "Buyer");
    ASSERT_EQ(back.addresses.size(), 1u);
    const ContactAddress& a = back.addresses[0];
    EXPECT_EQ(Joined(a.street), "Main Street 12");
    EXPECT_EQ(a.locality, c.locality);
    EXPECT_EQ(a.region, c.regionBack);
    EXPECT_EQ(a.postcode, c.postcode);
    EXPECT_EQ(a.country, c.country);
    ASSERT_EQ(back.phones.size(), 2u);
    EXPECT_EQ(back.phones[0].number, "+1 312 555 0100");
    EXPECT_EQ(back.phones[1].number, "+44 7700 900123");
    EXPECT_EQ(back.phones[1].label, "Boat");
    EXPECT_EQ(back.emails, std::vector<std::string>{"anna@example.com"});
    EXPECT_EQ(back.urls, std::vector<std::string>{"https://example.com/anna"});
    EXPECT_EQ(back.birthday, "1980-05-17");
    EXPECT_EQ(back.note, "Likes tea\nCall after 6");
    // What was read back lays out as the same card, so a card exported twice is one contact.
    EXPECT_EQ(LayOutContact(back).card, laid.card);
  }
}

// A second address goes to the BACK on one line; read back it is an address again, with
// its kind, in every order of locality the layout writes.
TEST(LayoutReadBack, AFurtherAddressOnTheBackIsAnAddress) {
  struct Case {
    ContactAddress address;
    const char* street;
  };
  const Case cases[] = {
      {{.types = {"home"},
        .street = {"113 Main St"},
        .locality = "New York",
        .region = "NY",
        .postcode = "10011",
        .country = "USA"},
       "113 Main St"},
      {{.types = {"work"},
        .street = {"Hauptstr. 5", "Hinterhaus"},
        .locality = "Berlin",
        .postcode = "10435",
        .country = "Germany"},
       "Hauptstr. 5/Hinterhaus"},
      {{.street = {"10 Downing Street"},
        .locality = "London",
        .postcode = "SW1A 2AA",
        .country = "United Kingdom"},
       "10 Downing Street"},
      {{.street = {"Keizersgracht 1"}, .locality = "Amsterdam", .postcode = "1015 CJ"}, "Keizersgracht 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.street);
    Contact contact;
    contact.formattedName = "Anna Smith";
    contact.addresses = {
        {.street = {"1 First St"}, .locality = "Springfield", .region = "IL", .postcode = "62704"},
        c.address};
    const LaidOutCard laid = LayOutContact(contact);
    const Contact back = ContactFromCard(laid.card);
    ASSERT_EQ(back.addresses.size(), 2u) << back.note;
    const ContactAddress& a = back.addresses[1];
    EXPECT_EQ(a.types, c.address.types);
    EXPECT_EQ(Joined(a.street), c.street);
    EXPECT_EQ(a.locality, c.address.locality);
    EXPECT_EQ(a.region, c.address.region);
    EXPECT_EQ(a.postcode, c.address.postcode);
    EXPECT_EQ(a.country, c.address.country);
    EXPECT_EQ(back.note, "");
    EXPECT_EQ(LayOutContact(back).card, laid.card);
  }
  // Without a locality the line could be anything a user wrote: it stays in the note.
  const Contact note = ContactFromCard(CardOf(
      {"Anna", "", "", "", "", "", "", "", "Home: 12 Oak Lane, Springfield", "Meet at Main St, Room 4"}));
  EXPECT_TRUE(note.addresses.empty());
  EXPECT_EQ(note.note, "Home: 12 Oak Lane, Springfield\nMeet at Main St, Room 4");
}

// BACK lines as people type them: the property each lands in, a phone's words after it
// as its label, an e-mail address's kind as its type.
TEST(LayoutReadBack, BackLinesAsPeopleTypeThem) {
  struct Case {
    const char* line;
    const char* phone;
    const char* phoneTypes;
    const char* label;
    const char* email;
    const char* emailTypes;
    const char* note;
  };
  const Case cases[] = {
      {"Tel. 555-0100 Emergency 24h", "555-0100", "voice", "Emergency 24h", "", "", ""},
      {"Mobile +44 7700 900123 after 6pm", "+44 7700 900123", "cell", "after 6pm", "", "", ""},
      {"+1 217 555 0199 Boat", "+1 217 555 0199", "voice", "Boat", "", "", ""},
      {"(030) 1234 5678 Zentrale", "(030) 1234 5678", "voice", "Zentrale", "", "", ""},
      {"Tel. 555 0100 (Boat)", "555 0100", "voice", "Boat", "", "", ""},
      // a number's shape alone, without a label word, is not enough before words
      {"1990-2005 at Acme", "", "", "", "", "", "1990-2005 at Acme"},
      {"555-0100 ask for Bo", "", "", "", "", "", "555-0100 ask for Bo"},
      {"Tel. 555-0100 or 555-0101", "555-0100", "voice", "or 555-0101", "", "", ""},
      {"t2@example.com (work)", "", "", "", "t2@example.com", "work", ""},
      {"bo@example.se (Private)", "", "", "", "bo@example.se", "home", ""},
      {"Home: bo@example.se", "", "", "", "bo@example.se", "home", ""},
      {"E-mail: root@localhost", "", "", "", "root@localhost", "", ""},
      // a word the reader cannot type the address by keeps the line as written
      {"anna@example.com (old)", "", "", "", "", "", "anna@example.com (old)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Contact contact = ContactFromCard(CardOf({"Someone", "", "", "", "", "", "", "", c.line}));
    if (*c.phone != 0) {
      ASSERT_EQ(contact.phones.size(), 1u);
      EXPECT_EQ(contact.phones[0].number, c.phone);
      EXPECT_EQ(Joined(contact.phones[0].types), c.phoneTypes);
      EXPECT_EQ(contact.phones[0].label, c.label);
    } else {
      EXPECT_TRUE(contact.phones.empty());
    }
    EXPECT_EQ(contact.emails, *c.email ? std::vector<std::string>{c.email} : std::vector<std::string>{});
    const std::string types = contact.emailTypes.empty() ? "" : Joined(contact.emailTypes[0]);
    EXPECT_EQ(types, c.emailTypes);
    EXPECT_EQ(contact.note, c.note);
  }
}

// FRONT lines as people type them or older layouts wrote them: the address's fields.
TEST(LayoutReadBack, FrontAddressesAsPeopleTypeThem) {
  struct Case {
    Card card;
    const char* organisation;
    const char* street;
    const char* locality;
    const char* region;
    const char* postcode;
    const char* country;
  };
  const Case cases[] = {
      {CardOf({"A", "1 High St", "Cambridge", "CB2 1TN"}), "", "1 High St", "Cambridge", "", "CB2 1TN", ""},
      {CardOf({"A", "1 Main St", "Dublin 2", "D02 X285", "Ireland"}), "", "1 Main St", "Dublin 2", "",
       "D02 X285", "Ireland"},
      {CardOf({"A", "1 Main St", "Ottawa ON", "K1A 0B1", "Canada"}), "", "1 Main St", "Ottawa", "ON",
       "K1A 0B1", "Canada"},
      {CardOf({"A", "Keizersgracht 1", "1015 Cj Amsterdam"}), "", "Keizersgracht 1", "Amsterdam", "",
       "1015 CJ", ""},
      {CardOf({"A", "Keizersgracht 1", "1015 cj Amsterdam", "Nederland"}), "", "Keizersgracht 1", "Amsterdam",
       "", "1015 CJ", "Nederland"},
      {CardOf({"A", "Rue Neuve 1", "1310 La Hulpe", "Belgium"}), "", "Rue Neuve 1", "La Hulpe", "", "1310",
       "Belgium"},
      {CardOf({"A", "Vodickova 1", "CZ-110 00 Praha 1"}), "", "Vodickova 1", "Praha 1", "", "CZ-110 00", ""},
      // an address with no street: the town with a postcode of the United States' order
      {CardOf({"A", "City Name, 12345", "Country"}), "", "", "City Name", "", "12345", "Country"},
      // a flat number after a street stays in the street, with no country to say otherwise
      {CardOf({"A", "1 Main St", "Broadway, Suite 100"}), "", "1 Main St", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.card.Line(2)) + "/" + std::string(c.card.Line(3)));
    const Contact contact = ContactFromCard(c.card);
    EXPECT_EQ(contact.organisation, c.organisation);
    ASSERT_EQ(contact.addresses.size(), 1u);
    const ContactAddress& a = contact.addresses[0];
    EXPECT_EQ(Joined(a.street), c.street);
    EXPECT_EQ(a.locality, c.locality);
    EXPECT_EQ(a.region, c.region);
    EXPECT_EQ(a.postcode, c.postcode);
    EXPECT_EQ(a.country, c.country);
  }
}

// Names read back: two family names where the country uses them, a title before a comma.
TEST(LayoutReadBack, NamesByTheCountryOfTheAddress) {
  struct Case {
    Card card;
    const char* n;  // family;given;additional;prefixes;suffixes
  };
  const Case cases[] = {
      {CardOf({"José García López", "Calle Mayor 1", "28013 Madrid", "España"}), "García López;José;;;"},
      {CardOf({"María José García López", "Calle Mayor 1", "28013 Madrid", "Spain"}),
       "García López;María;José;;"},
      {CardOf({"Juan de la Cruz", "Calle Mayor 1", "28013 Madrid", "Spain"}), "de la Cruz;Juan;;;"},
      {CardOf({"García López, José", "Calle Mayor 1", "28013 Madrid", "Spain"}), "García López;José;;;"},
      // elsewhere, or with no country, the middle word stays a middle name
      {CardOf({"José García López", "Calle Mayor 1", "28013 Madrid"}), "López;José;García;;"},
      {CardOf({"Hans Peter Müller", "Hauptstr. 1", "10435 Berlin", "Germany"}), "Müller;Hans;Peter;;"},
      {CardOf({"Mr. John Richter, James Doe Sr."}), "Doe;John;Richter James;Mr.;Sr."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.card.Line(1)));
    const Contact contact = ContactFromCard(c.card);
    EXPECT_EQ(contact.family + ";" + contact.given + ";" + contact.additional + ";" + contact.prefixes + ";" +
                  contact.suffixes,
              c.n);
  }
}

// A firm's name too long for one line wraps onto FRONT 3 and comes back whole; a title
// it would have had below goes to the BACK and comes back as the title. A card an older
// layout wrote, its title below a long firm's name, still gives that title.
TEST(LayoutReadBack, AFirmThatWrapsComesBackWhole) {
  const std::string firm = "International Association of Consulting Engineers and Surveyors";
  for (const char* title : {"", "Managing Director"}) {
    SCOPED_TRACE(title);
    Contact contact;
    contact.formattedName = "Anna Smith";
    contact.organisation = firm;
    contact.title = title;
    contact.addresses = {
        {.street = {"1 Main St"}, .locality = "Springfield", .region = "IL", .postcode = "62704"}};
    const LaidOutCard laid = LayOutContact(contact);
    ASSERT_NE(std::string(laid.card.Line(3)).find("Surveyors"), std::string::npos);  // it did wrap
    const Contact back = ContactFromCard(laid.card);
    EXPECT_EQ(back.organisation, firm);
    EXPECT_EQ(back.title, title);
    ASSERT_EQ(back.addresses.size(), 1u);
    EXPECT_EQ(Joined(back.addresses[0].street), "1 Main St");
    EXPECT_EQ(LayOutContact(back).card, laid.card);
  }
  const Contact old = ContactFromCard(CardOf({"Anna", "A Rather Long Name For A Firm Of Builders Ltd",
                                              "Managing Director", "1 Main St", "Springfield, IL 62704"}));
  EXPECT_EQ(old.organisation, "A Rather Long Name For A Firm Of Builders Ltd");
  EXPECT_EQ(old.title, "Managing Director");
}

}  // namespace
}  // namespace norvella::testing
