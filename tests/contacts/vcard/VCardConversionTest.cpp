// Kept vCards turned into the version asked for: each rule on a small card, the card read
// by our own reader alike before and after, lines folded without a character cut, and
// fresh 3.0 lines written in the syntax of a card kept as 2.1.
#include <gtest/gtest.h>

#include "contacts/vcard/VCard.h"
#include "contacts/vcard/VCardConversion.h"

namespace norvella::testing {
namespace {

// What our reader makes of a card, written out whole so that two readings compare.
std::string AsRead(const std::string& card) {
  const VCardRead read = ReadVCards(card);
  EXPECT_EQ(read.problem, "") << card;
  if (read.contacts.size() != 1) return "";
  std::string passedOver;
  for (const std::string& name : read.contacts[0].passedOver) passedOver.append(name).append(" ");
  return WriteVCard(read.contacts[0], VCardVersion::k30, "") + passedOver;
}

std::string Card(const std::string& version, const std::string& lines) {
  std::string card = "BEGIN:VCARD\r\n";
  if (!version.empty()) card.append("VERSION:").append(version).append("\r\n");
  return card.append(lines).append("END:VCARD\r\n");
}

TEST(VCardConversion, EachRuleOnASmallCard) {
  struct Case {
    const char* why;
    const char* from;  // the kept card's version
    const char* lines;
    VCardVersion to;
    const char* want;  // the lines between VERSION and END
  };
  const std::string photo21 =
      "PHOTO;JPEG;ENCODING=BASE64:\r\n"
      "    /9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgK\r\n"
      "    CgkICQkKDA8=\r\n"
      "\r\n";
  const std::string data =
      "/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8=";
  const std::string photo30 = std::string("PHOTO;ENCODING=b;TYPE=JPEG:")
                                  .append(data.substr(0, 48))
                                  .append("\r\n ")
                                  .append(data.substr(48))
                                  .append("\r\n");
  const std::string photo40 = std::string("PHOTO:data:image/jpeg;base64,")
                                  .append(data.substr(0, 46))
                                  .append("\r\n ")
                                  .append(data.substr(46))
                                  .append("\r\n");
  const Case cases[] = {
      {"soft breaks joined, line breaks and commas escaped", "2.1",
       "NOTE;ENCODING=QUOTED-PRINTABLE:First line=0D=0ASecond, with a co=\r\nmma\r\n", VCardVersion::k30,
       "NOTE:First line\\nSecond\\, with a comma\r\n"},
      {"a charset other than UTF-8 decoded", "2.1",
       "FN;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:J=FCrgen M=FCller\r\n", VCardVersion::k40,
       "FN:J\xC3\xBCrgen M\xC3\xBCller\r\n"},
      {"8-bit 2.1 text in no charset read as Windows-1252", "2.1", "N:M\xFCller;Hans;;;\r\n",
       VCardVersion::k30, "N:M\xC3\xBCller;Hans;;;\r\n"},
      {"bare parameters named TYPE", "2.1",
       "TEL;HOME;VOICE:(111) 555-2222\r\nEMAIL;PREF;INTERNET:a@b.example\r\n", VCardVersion::k30,
       "TEL;TYPE=HOME,VOICE:(111) 555-2222\r\nEMAIL;TYPE=PREF,INTERNET:a@b.example\r\n"},
      {"4.0 says the preferred one by PREF", "2.1", "TEL;WORK;PREF:+1 555 0100\r\n", VCardVersion::k40,
       "TEL;TYPE=WORK;PREF=1:+1 555 0100\r\n"},
      {"a folded 2.1 picture as 3.0 data", "2.1", photo21.c_str(), VCardVersion::k30, photo30.c_str()},
      {"a picture as a 4.0 data: address", "3.0", photo30.c_str(), VCardVersion::k40, photo40.c_str()},
      {"and back", "4.0", photo40.c_str(), VCardVersion::k30, photo30.c_str()},
      {"a 2.1 key keeps its kind", "2.1", "KEY;X509;ENCODING=BASE64:MIIB/jCC\r\n", VCardVersion::k40,
       "KEY:data:application/pkix-cert;base64,MIIB/jCC\r\n"},
      {"3.0 quoted-printable decoded", "3.0", "NOTE;ENCODING=QUOTED-PRINTABLE:a=0D=0Ab\\, c\r\n",
       VCardVersion::k30, "NOTE:a\\nb\\, c\r\n"},
      {"a line that is no property left out", "3.0", "FN:Anna\r\nAlbaney, New York\r\n", VCardVersion::k30,
       "FN:Anna\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string kept = Card(c.from, c.lines);
    const std::string converted = ConvertVCard(kept, c.to);
    EXPECT_EQ(converted, Card(c.to == VCardVersion::k30 ? "3.0" : "4.0", c.want));
    EXPECT_EQ(AsRead(converted), AsRead(kept));
  }
}

// A card already right for the version stays byte for byte, save its VERSION and its
// line ends; a card naming no version (read as 3.0) is given one.
TEST(VCardConversion, WhatIsRightStaysAsItIs) {
  const std::string lines =
      "item1.EMAIL;type=INTERNET;type=WORK:anna@example.org\r\nitem1.X-ABLabel:_$!<Work>!$_\r\n"
      "ADR;TYPE=HOME:;;Long Street 1\\nBack house;Springfield;;12345;United States \r\n"
      " of America\r\n"
      "N:Smith;Anna;;;\r\nCATEGORIES:Friends,Work\r\nX-CUSTOM;X-PARAM=\"a,b\":one\\, two\r\n";
  EXPECT_EQ(ConvertVCard(Card("3.0", lines), VCardVersion::k30), Card("3.0", lines));
  EXPECT_EQ(ConvertVCard(Card("3.0", lines), VCardVersion::k40), Card("4.0", lines));
  EXPECT_EQ(ConvertVCard(Card("", lines), VCardVersion::k40), Card("4.0", lines));
  std::string phone;  // CR CR LF line ends, as an iPhone writes them
  for (const char c : Card("3.0", lines)) {
    if (c == '\n') phone += '\r';
    phone += c;
  }
  EXPECT_EQ(ConvertVCard(phone, VCardVersion::k30), Card("3.0", lines));
}

TEST(VCardConversion, LongLinesFoldedAt75BytesWithoutCuttingACharacter) {
  std::string note = "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
  for (int k = 0; k < 200; ++k)
    note += k % 7 == 0 ? "=E2=82=AC" : "=D0=96";  // the euro sign and Cyrillic Zhe
  const std::string converted = ConvertVCard(Card("2.1", note + "\r\n"), VCardVersion::k30);
  size_t lines = 0;
  for (size_t at = 0; at < converted.size();) {
    const size_t end = converted.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - at, 75u);
    if (end + 2 < converted.size() && converted[end + 2] == ' ') {
      EXPECT_NE(static_cast<unsigned char>(converted[end + 3]) & 0xC0, 0x80) << "a character cut";
    }
    at = end + 2;
    ++lines;
  }
  EXPECT_GT(lines, 8u);
  EXPECT_EQ(AsRead(converted), AsRead(Card("2.1", note + "\r\n")));
}

// Properties written afresh from the card into a kept 2.1 card take 2.1's syntax.
TEST(VCardConversion, FreshLinesInTheSyntaxOf21) {
  struct Case {
    const char* lines;
    const char* want;
  };
  const Case cases[] = {
      {"TEL;TYPE=HOME,VOICE:+1 555 0100\r\n", "TEL;HOME;VOICE:+1 555 0100\r\n"},
      {"EMAIL;TYPE=INTERNET:anna@example.org\r\n", "EMAIL;INTERNET:anna@example.org\r\n"},
      {"ORG:Smith\\, Jones and Partners\r\n", "ORG:Smith, Jones and Partners\r\n"},
      {"NOTE:Line one\\nGr\xC3\xBC\xC3\x9F"
       "e\r\n",
       "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Line one=0D=0AGr=C3=BC=C3=9Fe\r\n"},
      {"FN:Anna Smith\r\n", "FN:Anna Smith\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(VCardLinesIn21(c.lines), c.want);

  // A long one gets soft breaks at 75 bytes, none inside an =XX.
  const std::string x(60, 'x');
  const std::string y(60, 'y');
  const std::string fresh = "NOTE:" + x + "\\n" + y + "\r\n";
  const std::string written = VCardLinesIn21(fresh);
  EXPECT_EQ(written, std::string("NOTE;ENCODING=QUOTED-PRINTABLE:")
                         .append(x, 17)
                         .append("=\r\n")
                         .append(x, 43)
                         .append("=0D=0A")
                         .append(y, 9)
                         .append("=\r\n")
                         .append(y, 51)
                         .append("\r\n"));
  EXPECT_EQ(AsRead(Card("2.1", written)), AsRead(Card("3.0", fresh)));
}

// Which content lines every reader takes: a name of letters, digits and "-", a group
// before it perhaps, and a colon; the parameters and the value may hold anything.
TEST(VCardConversion, ValidContentLines) {
  struct Case {
    const char* line;
    bool valid;
  };
  const Case cases[] = {
      {"TEL;TYPE=CELL:+1 555 0100", true},
      {"item1.X-ABLabel:_$!<Mobile>!$_", true},
      {"X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Bo", true},
      {"TEL;X-NOTE=\"a/b_c\":555", true},  // a "/" in a parameter or the value is theirs
      {"NOTE:", true},
      {"X-messaging/twitter-All:kdecommunity", false},
      {"X-GOOGLE_TALK:bo@example.com", false},
      {"item1.item2.TEL:555", false},
      {".TEL:555", false},
      {"item1.:555", false},
      {"NOTE just words", false},
      {"TEL;TYPE=CELL", false},
      {":555", false},
      {"T\xC3\x84L:555", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidVCardLine(c.line), c.valid) << c.line;
}

// A kept line no reader takes is left out of the card written, in the card's own version
// and converted, and named once however many cards held it; a card without one stays
// byte for byte.
TEST(VCardConversion, LinesNoReaderTakesAreLeftOutAndNamedOnce) {
  TakeLeftOutVCardLines();  // whatever an earlier test left
  const std::string bad =
      Card("3.0",
           "FN:Bo\r\nX-messaging/twitter-All:kdecommunity\r\nTEL:555\r\nX-GOOGLE_TALK:b\r\n"
           " o@example.com\r\n");
  const std::string good = Card("3.0", "FN:Bo\r\nTEL:555\r\n");
  EXPECT_EQ(ValidVCardLinesOnly(bad), good);
  EXPECT_EQ(ConvertVCard(bad, VCardVersion::k30), good);
  EXPECT_EQ(ConvertVCard(bad, VCardVersion::k40), Card("4.0", "FN:Bo\r\nTEL:555\r\n"));
  EXPECT_EQ(TakeLeftOutVCardLines(), (std::vector<std::string>{"X-messaging/twitter-All", "X-GOOGLE_TALK"}));
  EXPECT_EQ(TakeLeftOutVCardLines(), std::vector<std::string>{});
  EXPECT_EQ(ValidVCardLinesOnly(good), good);
  EXPECT_EQ(TakeLeftOutVCardLines(), std::vector<std::string>{});
  // PROFILE says nothing BEGIN does not, and readers take it for a second BEGIN.
  const std::string profiled = Card("3.0", "PROFILE:VCard\r\nFN:Bo\r\nTEL:555\r\n");
  EXPECT_EQ(ValidVCardLinesOnly(profiled), good);
  EXPECT_EQ(ConvertVCard(profiled, VCardVersion::k30), good);
  EXPECT_EQ(TakeLeftOutVCardLines(), std::vector<std::string>{});
  // A picture whose data is cut short (one character more than a multiple of four) is
  // left out in both versions and named; one that is whole stays.
  const std::string cut = Card("3.0", "FN:Bo\r\nPHOTO;ENCODING=b;TYPE=JPEG:QUJD\r\n R\r\nTEL:555\r\n");
  const std::string whole = Card("3.0", "FN:Bo\r\nPHOTO;ENCODING=b;TYPE=JPEG:QUJD\r\n RA==\r\nTEL:555\r\n");
  EXPECT_EQ(ValidVCardLinesOnly(cut), good);
  EXPECT_EQ(ConvertVCard(cut, VCardVersion::k40), Card("4.0", "FN:Bo\r\nTEL:555\r\n"));
  EXPECT_EQ(ConvertVCard(Card("4.0", "FN:Bo\r\nPHOTO:data:image/jpeg;base64,QUJDR\r\nTEL:555\r\n"),
                         VCardVersion::k40),
            Card("4.0", "FN:Bo\r\nTEL:555\r\n"));
  EXPECT_EQ(ValidVCardLinesOnly(whole), whole);
  EXPECT_EQ(TakeLeftOutVCardLines(), std::vector<std::string>{"PHOTO (its data is cut short)"});
  // Line ends as phones write them (CR CR LF, LF alone) become CR LF, folds kept.
  EXPECT_EQ(ValidVCardLinesOnly("BEGIN:VCARD\r\r\nVERSION:3.0\nFN:B\r\r\n o\r\nTEL:555\r\nEND:VCARD\n"),
            Card("3.0", "FN:B\r\n o\r\nTEL:555\r\n"));
}

}  // namespace
}  // namespace norvella::testing
