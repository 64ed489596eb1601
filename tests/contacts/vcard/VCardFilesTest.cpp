// vCard files as phones and programs save them, read onto cards: UTF-16 with or without
// its byte-order mark, lines that are no property named and passed over, every property
// placed on the card or named as not on it.
#include <gtest/gtest.h>

#include "base/Text.h"
#include "contacts/vcard/VCardImport.h"
#include "contacts/vcard/VCardText.h"

namespace norvella {
namespace {

std::string Utf16(std::string_view ascii, bool little) {
  std::string out;
  for (char c : ascii) {
    out += little ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return out;
}

TEST(VCardFiles, Utf16WithAndWithoutItsMark) {
  const std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Smith\r\nEND:VCARD\r\n";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"little-endian, marked", "\xFF\xFE" + Utf16(text, true)},
      {"big-endian, marked", "\xFE\xFF" + Utf16(text, false)},
      {"little-endian, unmarked", Utf16(text, true)},
      {"big-endian, unmarked", Utf16(text, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(LooksLikeVCard(c.bytes));
    const ContactCards read = CardsFromVCardText(c.bytes, "phone.vcf");
    EXPECT_EQ(read.problem, "");
    ASSERT_EQ(read.cards.size(), 1u);
    EXPECT_EQ(read.cards[0].Line(1).substr(0, 10), "Anna Smith");
  }
  const ContactCards odd = CardsFromVCardText(Utf16(text, true) + "X", "odd.vcf");
  EXPECT_EQ(odd.problem, "odd.vcf: the text is UTF-16 (told by its zero bytes) and ends in half a character");
}

TEST(VCardFiles, ALineThatIsNoPropertyIsToldAndTheCardKept) {
  const ContactCards read = CardsFromVCardText("BEGIN:VCARD\nVERSION:3.0\nFN\nFN:Bo\nEND:VCARD\n", "a.vcf");
  EXPECT_EQ(read.problem, "");
  ASSERT_EQ(read.cards.size(), 1u);
  EXPECT_EQ(read.lossLines,
            std::vector<std::string>{
                "a.vcf: card 1 (line 3): \"FN\" is not a property (it has no colon), passed over"});
}

// A phone's export with the properties the card has no field for: each is placed on the
// card as a labelled line, or named as not on it, so that --strict can refuse.
TEST(VCardFiles, EveryPropertyPlacedOrReported) {
  const std::string text =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//iPhone OS 17.0//EN\r\nN:Smith;Anna;;;\r\n"
      "FN:Anna Smith\r\nORG:ACME Inc.;\r\nTITLE:Buyer\r\nROLE:Purchasing\r\nNICKNAME:Annie\r\n"
      "item1.TEL;type=CELL:+1 555 0100\r\nitem1.X-ABLabel:Boat\r\n"
      "IMPP;X-SERVICE-TYPE=Jabber:xmpp:anna@example.org\r\n"
      "item2.X-ABRELATEDNAMES:Bo Smith\r\nitem2.X-ABLabel:_$!<Spouse>!$_\r\n"
      "BDAY;X-APPLE-OMIT-YEAR=1604:1604-05-12\r\nitem3.X-ABDATE:2001-06-30\r\n"
      "item3.X-ABLabel:_$!<Anniversary>!$_\r\n"
      "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Nan;1;;;;;;;;;;;;;\r\n"
      "CATEGORIES:friends\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\nREV:2024-01-01T00:00:00Z\r\nEND:VCARD\r\n";
  const ContactCards read = CardsFromVCardText(text, "anna.vcf");
  ASSERT_EQ(read.problem, "");
  ASSERT_EQ(read.cards.size(), 1u);
  std::vector<std::string> lines;
  for (int n = 1; n <= 16; ++n) lines.emplace_back(TrimRightSpaces(read.cards[0].Line(n)));
  EXPECT_EQ(lines, (std::vector<std::string>{"Anna Smith", "ACME Inc.", "Buyer, Purchasing", "", "", "", "",
                                             "", "Mobile +1 555 0100 (Boat)", "Birthday 12 May",
                                             "Anniversary 2001-06-30", "Nickname: Annie", "Nickname: Nan",
                                             "IM: xmpp:anna@example.org", "Spouse: Bo Smith", ""}));
  EXPECT_EQ(read.lossLines,
            std::vector<std::string>{"anna.vcf: card 1, Anna Smith: not on the card: CATEGORIES, PHOTO"});
}

// Outlook's and other desktop programs' properties of their own for what the card has a
// line for: a phone, an anniversary, a messaging address and the people of the office.
TEST(VCardFiles, OtherProgramsOwnPropertiesArePlaced) {
  const std::string text =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bo Berg\r\nX-MS-TEL;VOICE;CALLBACK:(111) 555-4444\r\n"
      "X-MS-ANNIVERSARY:20110113\r\nX-MS-IMADDRESS:bo@example.org\r\nX-MS-SPOUSE:Ann\r\n"
      "X-MS-MANAGER:Big Blue\r\nX-EVOLUTION-ASSISTANT:Cy\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Di Berg\r\nX-EVOLUTION-ANNIVERSARY:2012-08-01\r\n"
      "X-SPOUSE:Ed\r\nX-EVOLUTION-MANAGER:Fay\r\nEND:VCARD\r\n";
  const ContactCards read = CardsFromVCardText(text, "office.vcf");
  ASSERT_EQ(read.problem, "");
  ASSERT_EQ(read.cards.size(), 2u);
  EXPECT_EQ(read.lossLines, std::vector<std::string>{});
  auto backOf = [&](size_t k) {
    std::vector<std::string> lines;
    for (int n = 9; n <= 16; ++n) {
      const std::string line(TrimRightSpaces(read.cards[k].Line(n)));
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  };
  EXPECT_EQ(backOf(0),
            (std::vector<std::string>{"Tel. (111) 555-4444", "Anniversary 2011-01-13", "IM: bo@example.org",
                                      "Spouse: Ann", "Manager: Big Blue", "Assistant: Cy"}));
  EXPECT_EQ(backOf(1), (std::vector<std::string>{"Anniversary 2012-08-01", "Spouse: Ed", "Manager: Fay"}));
}

// vCard 2.1 writes an AGENT as a vCard of its own inside the card ("AGENT:" and the
// card on the next lines, or "AGENT:BEGIN:VCARD"): it is part of that property, not a
// card, and the card around it goes on after it.
TEST(VCardFiles, AnAgentsOwnVCardIsPartOfItsProperty) {
  const std::string agent =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Fred Friday\r\nUID:fred\r\nTEL;WORK:+1 213 555 1234\r\n"
      "END:VCARD\r\n";
  const std::string john = "BEGIN:VCARD\r\nVERSION:2.1\r\nUID:john\r\nFN:John Doe\r\nAGENT:\r\n" + agent +
                           "TEL;HOME:+1 555 0100\r\nEND:VCARD\r\n";
  const std::string ann = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ann Other\r\nAGENT:" + agent +
                          "EMAIL:ann@example.org\r\nEND:VCARD\r\n";
  const std::string text = john + ann;
  const ContactCards read = CardsFromVCardText(text, "agent.vcf");
  ASSERT_EQ(read.problem, "");
  ASSERT_EQ(read.cards.size(), 2u);
  EXPECT_EQ(TrimRightSpaces(read.cards[0].Line(1)), "John Doe");
  EXPECT_EQ(TrimRightSpaces(read.cards[0].Line(9)), "Tel. home +1 555 0100");
  EXPECT_EQ(TrimRightSpaces(read.cards[1].Line(9)), "ann@example.org");
  EXPECT_EQ(read.lossLines,
            (std::vector<std::string>{"agent.vcf: card 1, John Doe: not on the card: AGENT",
                                      "agent.vcf: card 2, Ann Other: not on the card: AGENT"}));
  // Each card's own text, the agent's within it; its UID is the card's, not the agent's.
  EXPECT_EQ(read.vcards, (std::vector<std::string>{john, ann}));
  EXPECT_EQ(VCardUid(john), "john");
  std::vector<std::string> names;
  for (const VCardContentLine& line : VCardContentLines(john)) names.push_back(line.name);
  EXPECT_EQ(names, (std::vector<std::string>{"BEGIN", "VERSION", "UID", "FN", "AGENT", "TEL", "END"}));
  EXPECT_EQ(VCardContentLines(john)[4].raw, "AGENT:\r\n" + agent);
}

// Properties a card holds one of: a repeat of the first is no loss, a different second
// one (Android writes the organisation twice, once with a broken character) is reported.
TEST(VCardFiles, ASecondOrganisationTitleOrDateIsReported) {
  const ContactCards read = CardsFromVCardText(
      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bo\r\nORG:Acme\r\nORG:Acme\r\nTITLE:Buyer\r\nBDAY:19800517\r\n"
      "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cy\r\nFN:Cyril\r\nORG:Acme\r\nORG:Other\r\n"
      "TITLE:Buyer\r\nTITLE:Seller\r\nROLE:A\r\nROLE:B\r\nBDAY:1980-05-17\r\nBDAY:1981-01-01\r\n"
      "X-ANNIVERSARY:2001-06-30\r\nANNIVERSARY:2002-06-30\r\nEND:VCARD\r\n",
      "two.vcf");
  ASSERT_EQ(read.problem, "");
  ASSERT_EQ(read.cards.size(), 2u);
  EXPECT_EQ(TrimRightSpaces(read.cards[1].Line(2)), "Acme");
  EXPECT_EQ(read.lossLines, std::vector<std::string>{"two.vcf: card 2, Cy: not on the card: FN, ORG, TITLE, "
                                                     "ROLE, BDAY, ANNIVERSARY"});
}

}  // namespace
}  // namespace norvella
