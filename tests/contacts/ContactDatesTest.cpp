// Dates as programs and people write them, read as vCard writes them and shown on a card.
#include <gtest/gtest.h>

#include "contacts/ContactDates.h"

namespace norvella {
namespace {

TEST(ContactDates, TheFormsInUse) {
  struct Case {
    const char* text;
    const char* vcard;  // "" for no date
    const char* card;
  };
  const Case cases[] = {
      {"1980-05-17", "1980-05-17", "1980-05-17"},
      {"19800517", "1980-05-17", "1980-05-17"},
      {"1980-05-17T00:00:00Z", "1980-05-17", "1980-05-17"},
      {"--05-12", "--05-12", "12 May"},
      {"--0412", "--04-12", "12 April"},
      {"1604-05-12", "--05-12", "12 May"},         // Apple's year for none
      {"5/12/1956", "1956-05-12", "1956-05-12"},   // Outlook: month first
      {"25/12/1956", "1956-12-25", "1956-12-25"},  // a first number past 12 is the day
      {"17.05.1980", "1980-05-17", "1980-05-17"},
      {"17 May 1980", "1980-05-17", "1980-05-17"},
      {"May 17, 1980", "1980-05-17", "1980-05-17"},
      {"17 may", "--05-17", "17 May"},
      {"0/0/00", "", ""},
      {"0000-00-00", "", ""},
      {"1980-02-30", "", ""},
      {"soon", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(VCardDate(c.text), c.vcard);
    if (*c.vcard != 0) {
      EXPECT_EQ(CardDate(c.vcard), c.card);
    }
  }
}

}  // namespace
}  // namespace norvella
