#include <gtest/gtest.h>

#include "contacts/EmailAddresses.h"
namespace norvella {
namespace {

using Addresses = std::vector<std::string>;

TEST(EmailAddresses, InALine) {
  struct Case {
    const char* line;
    Addresses addresses;
  };
  const Case cases[] = {
      {"anna@example.org", {"anna@example.org"}},
      {"E-mail anna.berg+cards@mail.example.co.uk", {"anna.berg+cards@mail.example.co.uk"}},
      {"Anna <anna@example.org>, bob@example.com;", {"anna@example.org", "bob@example.com"}},
      {"mail:anna@example.org.", {"anna@example.org"}},  // a sentence's full stop is no part
      {"write to (o'neil@example.ie)", {"o'neil@example.ie"}},
      {"@example.org", {}},
      {"anna@", {}},
      {"anna@localhost", {}},  // one label is no mail domain here
      {"anna@192.168.1.1", {}},
      {"anna@-example.org", {}},
      {"anna..berg@example.org", {}},
      {"Tel. 030 1234 @ home", {}},
      {"a@b.org@c.org", {"a@b.org"}},
      {"M\x81ller@example.de", {}},  // ü is no address character: no address cut out of the word
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EmailAddressesIn(c.line), c.addresses) << c.line;
  }
}

TEST(EmailAddresses, OnACardEachOnceInLineOrder) {
  Card card;
  card.SetLine(1, "Anna Berg");
  card.SetLine(9, "Tel. 030 1234");
  card.SetLine(10, "anna@example.org");
  card.SetLine(11, "Work: Anna.Berg@acme.example ANNA@EXAMPLE.ORG");
  card.SetLine(16, "old: anna@old.example");
  EXPECT_EQ(EmailAddressesOf(card),
            (Addresses{"anna@example.org", "Anna.Berg@acme.example", "anna@old.example"}));
}

}  // namespace
}  // namespace norvella
