// A card's vCard written from the vCard as last exchanged: only the properties whose
// card lines changed are written afresh; everything else stays line for line.
#include <gtest/gtest.h>

#include "contacts/ContactLayout.h"
#include "contacts/sync/KeptVCard.h"
#include "contacts/vcard/VCard.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

constexpr const char* kPhoneCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-7\r\nFN:\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD "
    "\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2\r\n"
    "N:\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2;\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD;;;\r\n"
    "TEL;TYPE=CELL:+7 495 123 4567\r\nEMAIL;TYPE=INTERNET:ivan@example.ru\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD\r\n "
    "/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8\r\n"
    "CATEGORIES:Friends,Work\r\nX-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Vanya\r\n"
    "ADR;TYPE=HOME:;;Tverskaya 1;Moskva;;125009;Russia\r\nADR;TYPE=WORK:;;Arbat 2;Moskva;;119002;Russia\r\n"
    "END:VCARD\r\n";

Card CardOf(const char* vcard) {
  return LayOutContact(ReadVCards(vcard).contacts.at(0)).card;
}

TEST(KeptVCard, RewritesOnlyWhatTheCardChanged) {
  const Card base = CardOf(kPhoneCard);
  const std::string text = kPhoneCard;
  struct Case {
    int line;
    const char* now;    // the card's line after the edit
    const char* gone;   // a line of the base that is written afresh
    const char* added;  // what takes its place
  };
  const Case cases[] = {
      {0, "", "", ""},  // unchanged: the base itself
      // (the card holds the name in Latin letters, "Ivan Petrov")
      {1, "Ivan Sidorov", "FN:\xD0\x98", "FN:Ivan Sidorov\r\nN:Sidorov;Ivan;;;\r\n"},
      {9, "Mobile +7 495 765 4321", "TEL;TYPE=CELL:+7 495 123 4567", "TEL;TYPE=CELL:+7 495 765 4321\r\n"},
  };
  for (const Case& c : cases) {
    Card card = base;
    if (c.line != 0) card.SetLine(c.line, c.now);
    const std::string kept = KeptVCard(text, base, card, VCardVersion::k40, "phone-7");
    if (c.line == 0) {
      EXPECT_EQ(kept, text);
      continue;
    }
    EXPECT_EQ(kept.find(c.gone), std::string::npos) << kept;
    EXPECT_NE(kept.find(c.added), std::string::npos) << kept;
    // What the card does not hold stays byte for byte: the photo folded as it was, the
    // groups, the custom field, the second address, and the version of the base.
    for (const char* kept_line : {"PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD\r\n "
                                  "/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8\r\n",
                                  "CATEGORIES:Friends,Work\r\n", "X-ANDROID-CUSTOM:",
                                  "ADR;TYPE=WORK:;;Arbat 2;Moskva;;119002;Russia\r\n", "VERSION:3.0\r\n",
                                  "UID:phone-7\r\n", "EMAIL;TYPE=INTERNET:ivan@example.ru\r\n"}) {
      EXPECT_NE(kept.find(kept_line), std::string::npos) << kept_line << " in\n" << kept;
    }
    EXPECT_EQ(kept.substr(kept.size() - 11), "END:VCARD\r\n");
  }
}

// A phone's number rewritten keeps its group and the group's label, and the base's REV
// is renewed; an unchanged card keeps its REV.
TEST(KeptVCard, ARewriteKeepsItsGroupAndRenewsRev) {
  const std::string base =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-1\r\nFN:Anna Berg\r\nN:Berg;Anna;;;\r\n"
      "item1.TEL:+1 555 0100\r\nitem1.X-ABLabel:Pager\r\n"
      "item2.EMAIL;TYPE=INTERNET:anna@example.org\r\nitem2.X-ABLabel:School\r\n"
      "REV:2020-01-01T00:00:00Z\r\nEND:VCARD\r\n";
  const Card before = CardOf(base.c_str());
  EXPECT_EQ(KeptVCard(base, before, before, VCardVersion::k30, "u-1"), base);
  Card after = before;
  int phoneLine = 0;
  for (int n = 1; n <= kCardLines; ++n) {
    if (after.Line(n).find("555 0100") != std::string_view::npos) phoneLine = n;
  }
  ASSERT_NE(phoneLine, 0);
  std::string line(after.Line(phoneLine));
  line.replace(line.find("0100"), 4, "0199");
  after.SetLine(phoneLine, line);
  const std::string kept = KeptVCard(base, before, after, VCardVersion::k30, "u-1");
  EXPECT_NE(kept.find("\r\nitem1.TEL:+1 555 0199\r\nitem1.X-ABLabel:Pager\r\n"), std::string::npos) << kept;
  EXPECT_NE(kept.find("item2.X-ABLabel:School\r\n"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("REV:2020"), std::string::npos) << kept;
  const size_t rev = kept.find("\r\nREV:");
  ASSERT_NE(rev, std::string::npos) << kept;
  EXPECT_GE(kept.substr(rev + 6, 20), "2026-01-01T00:00:00Z") << kept;
  EXPECT_EQ(kept.substr(rev + 6 + 20, 2), "\r\n") << kept;
}

// A card's UID is its own: a base that names another (a conflict copy begun from the other
// card's vCard) or none gets the card's; a card without a base is written whole.
TEST(KeptVCard, TheUidIsTheCards) {
  const Card base = CardOf(kPhoneCard);
  const std::string other = KeptVCard(kPhoneCard, base, base, VCardVersion::k30, "copy-1");
  EXPECT_NE(other.find("\r\nUID:copy-1\r\n"), std::string::npos);
  EXPECT_EQ(other.find("phone-7"), std::string::npos);
  const std::string whole = KeptVCard("", Card(), MakeCard({"Anna Smith"}), VCardVersion::k40, "u-2");
  EXPECT_EQ(whole, WriteVCard(ReadVCards(whole).contacts.at(0), VCardVersion::k40, "u-2"));
}

// A card kept as 2.1, as Outlook writes it, goes out as 3.0 once it changes (a vCard
// folder and its server carry 3.0): every property is kept, in 3.0's syntax, and only
// the edited lines differ in what they say.
TEST(KeptVCard, ACardKeptAs21IsWrittenAs30WhenItChanges) {
  const std::string outlook =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John;;;\r\nFN:John Doe\r\n"
      "TEL;WORK;VOICE:(111) 555-1111\r\nNOTE;ENCODING=QUOTED-PRINTABLE:first=0D=0Asecond\r\n"
      "X-MS-OL-DESIGN;CHARSET=utf-8:<card/>\r\nEND:VCARD\r\n";
  const Card base = CardOf(outlook.c_str());
  Card card = base;
  card.SetLine(9, "Tel. work (111) 555-2222");
  card.SetLine(11,
               "zweite Zeile f\x81r Gr\x81\xE1"
               "e");  // code page 437: "fÃ¼r GrÃ¼Ã" "e"
  const std::string kept = KeptVCard(outlook, base, card, VCardVersion::k30, "u-21");
  EXPECT_EQ(kept,
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;John;;;\r\nFN:John Doe\r\n"
            "TEL;TYPE=WORK,VOICE:(111) 555-2222\r\n"
            "NOTE:first\\nzweite Zeile f\xC3\xBCr Gr\xC3\xBC\xC3\x9F"
            "e\r\n"
            "X-MS-OL-DESIGN:<card/>\r\nUID:u-21\r\nEND:VCARD\r\n");
  const VCardRead read = ReadVCards(kept);
  ASSERT_EQ(read.contacts.size(), 1u) << read.problem;
  EXPECT_EQ(LayOutContact(read.contacts[0]).card, card);
}

// A card line its vCard shows nowhere (the card as last exchanged lays out otherwise
// than its vCard) has no property of its own: an edit of it is added as export reads
// it, never dropped.
TEST(KeptVCard, AnEditOfALineTheVCardShowsNowhereIsNotLost) {
  const std::string base =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-3\r\nFN:Anna Berg\r\nN:Berg;Anna;;;\r\n"
      "EMAIL:anna@example.org\r\nEND:VCARD\r\n";
  const Card then =
      MakeCard({"Anna Berg", "", "", "", "", "", "", "", "anna@example.org", "Rings on Sundays"});
  Card now = then;
  now.SetLine(10, "Rings on Mondays");
  const std::string kept = KeptVCard(base, then, now, VCardVersion::k30, "u-3");
  EXPECT_NE(kept.find("NOTE:Rings on Mondays\r\n"), std::string::npos) << kept;
  EXPECT_NE(kept.find("EMAIL:anna@example.org\r\n"), std::string::npos) << kept;
}

// A new BACK line in a shape export reads as a property is added as that property, its
// kind and label with it: a further address, a phone with words after it, a work e-mail.
TEST(KeptVCard, NewLinesAsPeopleTypeThemAreAddedAsTheirProperties) {
  const std::string base =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-4\r\nFN:Anna Berg\r\nN:Berg;Anna;;;\r\n"
      "EMAIL:anna@example.org\r\nEND:VCARD\r\n";
  const Card then = MakeCard({"Anna Berg", "", "", "", "", "", "", "", "anna@example.org"});
  struct Case {
    const char* line;
    const char* added;
  };
  const Case cases[] = {
      {"Work: 1 Main St, Springfield, IL 62704", "ADR;TYPE=WORK:;;1 Main St;Springfield;IL;62704;\r\n"},
      {"Tel. 555-0100 Emergency 24h", ".X-ABLabel:Emergency 24h\r\n"},
      {"t2@example.com (work)", "EMAIL;TYPE=INTERNET,WORK:t2@example.com\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Card now = then;
    now.SetLine(10, c.line);
    const std::string kept = KeptVCard(base, then, now, VCardVersion::k30, "u-4");
    EXPECT_NE(kept.find(c.added), std::string::npos) << kept;
    EXPECT_EQ(kept.find("NOTE:"), std::string::npos) << kept;
    EXPECT_NE(kept.find("EMAIL:anna@example.org\r\n"), std::string::npos) << kept;
  }
}

}  // namespace
}  // namespace norvella::testing
