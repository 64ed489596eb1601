// The vCard reader over small cards of each version as phones and contacts programs
// write them, its refusals with their positions, and the writer's escaping and folding.
#include <gtest/gtest.h>

#include "contacts/vcard/VCard.h"

// The cases name only the parts of a contact they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace norvella::testing {
namespace {

// Gives small card texts to ReadVCards and ReadVCardsEach and compares the fields of the contacts
// that come back, then sends contacts through WriteVCard and reads its output again. Refusals come
// back as a problem string, which the tests compare word for word, so a change to a message's
// wording or to its line count shows up here. ReadOne serves the texts that hold one card: it
// expects no problem and exactly one contact. If none was read it returns an empty Contact rather
// than index an empty vector. Its checks are EXPECTs, since gtest's ASSERT macros need a void
// function, so the calling test carries on after a failure.
Contact ReadOne(const std::string& text) {
  const VCardRead read = ReadVCards(text);
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.contacts.size(), 1u);
  return read.contacts.empty() ? Contact{} : read.contacts[0];
}

TEST(VCardReader, Version21AsPhonesWriteIt) {
  // Quoted-printable with a soft line break, CHARSET, bare type parameters, a LABEL of its
  // own, LF line ends and an 8-bit charset other than UTF-8.
  const Contact c = ReadOne(
      "BEGIN:VCARD\n"
      "VERSION:2.1\n"
      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Wa=C5=82=C4=99sa;=C5=81ukasz;;;\n"
      "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C5=81ukasz Wa=C5=82=C4=99=\n"
      "sa\n"
      "TEL;CELL;PREF:+48 600 100 200\n"
      "TEL;WORK;VOICE:+48 22 100 2000\n"
      "ADR;HOME;QUOTED-PRINTABLE:;;ul. Prosta 1;Warszawa;;00-950;Poland\n"
      "LABEL;HOME;ENCODING=QUOTED-PRINTABLE:ul. Prosta 1=0D=0A00-950 Warszawa\n"
      "NOTE;CHARSET=ISO-8859-1:Caf\xE9\n"
      "ORG:Fa\xE7"
      "ade \x80\n"  // no charset: the phone's own, Windows-1252
      "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\n"
      " SkZJRgABAQ\n"
      "\n"
      "END:VCARD\n");
  // The "=" that ends the FN line is a soft break, so "sa" on the next line completes the name
  // although no space starts that line as a fold would need.
  EXPECT_EQ(c.formattedName, "Łukasz Wałęsa");
  EXPECT_EQ(c.family, "Wałęsa");
  EXPECT_EQ(c.given, "Łukasz");
  ASSERT_EQ(c.phones.size(), 2u);
  // PREF stands bare beside CELL but is not kept as a type, and the types come back in lower case.
  EXPECT_EQ(c.phones[0].types, (std::vector<std::string>{"cell"}));
  EXPECT_EQ(c.phones[1].types, (std::vector<std::string>{"work", "voice"}));
  EXPECT_EQ(c.phones[1].number, "+48 22 100 2000");
  ASSERT_EQ(c.addresses.size(), 1u);
  // The two empty components before the street add no empty entries to the vector.
  EXPECT_EQ(c.addresses[0].street, (std::vector<std::string>{"ul. Prosta 1"}));
  EXPECT_EQ(c.addresses[0].postcode, "00-950");
  // The encoded =0D=0A stays CR LF in the label, whereas the \n escape of the later versions gives
  // a lone LF.
  EXPECT_EQ(c.addresses[0].label, "ul. Prosta 1\r\n00-950 Warszawa");
  EXPECT_EQ(c.note, "Café");
  // Byte 0x80 is the euro sign in Windows-1252 but a control character in ISO-8859-1, so it tells
  // the two apart. The literal is split after \xE7 because a hex escape swallows every hex digit
  // that follows, and "ade" is made of them.
  EXPECT_EQ(c.organisation, "Façade €");
}

TEST(VCardReader, Version30WithFoldingEscapesAndGroups) {
  // The text opens with a UTF-8 byte order mark, which must not keep BEGIN:VCARD from being
  // recognised. A doubled backslash in the literal reaches the reader as one, so \\n is an escape
  // inside a value while \r\n really ends a line.
  const Contact c = ReadOne(
      "\xEF\xBB\xBF"
      "BEGIN:VCARD\r\n"
      "VERSION:3.0\r\n"
      "FN:Anna\r\n"
      "  Smith\r\n"
      "N:Smith;Anna;Maria,Luise;Dr.;\r\n"
      "ORG:Acme Tools;Sales\r\n"
      "item1.ADR;TYPE=WORK:;Suite 400;1 Main Street;Chicago;IL;60601;USA\r\n"
      "item1.X-ABADR:us\r\n"
      "item2.ADR;TYPE=HOME,pref:;;12 Oak Lane\\nBack door;Springfield;IL;62704;\r\n"
      "item2.LABEL:12 Oak Lane\\nSpringfield\r\n"
      "TEL;TYPE=\"CELL,VOICE\":+1 217 555 0199\r\n"
      "EMAIL;TYPE=INTERNET:anna@example.com\r\n"
      "NOTE:Met at the fair\\, 2019.\\nLikes tea\\; and \\\\cake.\r\n"
      "BDAY:1980-05-17T00:00:00Z\r\n"
      "CATEGORIES:friends,work\r\n"
      "END:VCARD\r\n");
  EXPECT_EQ(c.formattedName, "Anna Smith");  // one space of the fold removed, the other kept
  // A comma inside a component of N separates several values, which are joined with a space; the
  // units of ORG are joined with ", " instead.
  EXPECT_EQ(c.additional, "Maria Luise");
  EXPECT_EQ(c.prefixes, "Dr.");
  EXPECT_EQ(c.organisation, "Acme Tools, Sales");
  ASSERT_EQ(c.addresses.size(), 2u);
  // The second ADR component, here the suite, comes ahead of the street in the list.
  EXPECT_EQ(c.addresses[0].street, (std::vector<std::string>{"Suite 400", "1 Main Street"}));
  // The first address has no LABEL in its group item1, and the one in item2 must not spill over to
  // it.
  EXPECT_EQ(c.addresses[0].label, "");
  EXPECT_FALSE(c.addresses[0].preferred);
  EXPECT_TRUE(c.addresses[1].preferred);
  EXPECT_EQ(c.addresses[1].types, (std::vector<std::string>{"home"}));
  // An escaped line break inside the street component splits it into two entries.
  EXPECT_EQ(c.addresses[1].street, (std::vector<std::string>{"12 Oak Lane", "Back door"}));
  EXPECT_EQ(c.addresses[1].label, "12 Oak Lane\nSpringfield");  // the LABEL of its group
  EXPECT_EQ(c.phones[0].types, (std::vector<std::string>{"cell", "voice"}));
  EXPECT_EQ(c.emails, (std::vector<std::string>{"anna@example.com"}));
  EXPECT_EQ(c.note, "Met at the fair, 2019.\nLikes tea; and \\cake.");
  // The time after the T is dropped and only the date kept.
  EXPECT_EQ(c.birthday, "1980-05-17");
}

TEST(VCardReader, Version40) {
  const Contact c = ReadOne(
      "BEGIN:VCARD\n"
      "VERSION:4.0\n"
      "FN:Jürgen Groß\n"
      "ADR;TYPE=work;PREF=1;LABEL=\"Prenzlauer Allee 1\\n10435 Berlin\":;;Prenzlauer Allee "
      "1;Berlin;;10435;Germany\n"
      "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+49-30-1234567\n"
      "EMAIL:mailto:jg@example.de\n"
      "BDAY:--0517\n"
      "URL:https://example.de\n"
      "END:VCARD\n");
  EXPECT_EQ(c.formattedName, "Jürgen Groß");
  ASSERT_EQ(c.addresses.size(), 1u);
  // In this version the preference is a parameter with a number, PREF=1, and not a type as in 3.0;
  // both end up in the same flag.
  EXPECT_TRUE(c.addresses[0].preferred);
  EXPECT_EQ(c.addresses[0].label, "Prenzlauer Allee 1\n10435 Berlin");
  // The tel: scheme is taken off the URI and the hyphens stay; mailto: goes from the e-mail
  // address in the same way.
  EXPECT_EQ(c.phones[0].number, "+49-30-1234567");
  EXPECT_EQ(c.phones[0].types, (std::vector<std::string>{"voice", "home"}));
  EXPECT_EQ(c.emails[0], "jg@example.de");
  // A birthday without a year keeps its leading "--" and gains a hyphen between month and day, so
  // --0517 becomes --05-17.
  EXPECT_EQ(c.birthday, "--05-17");
  EXPECT_EQ(c.urls[0], "https://example.de");
}

TEST(VCardReader, SeveralCardsOfMixedVersions) {
  // The first card has just two components of N and no FN, and the second writes its keywords and
  // property names in lower case; neither is a problem.
  const VCardRead read = ReadVCards(
      "BEGIN:VCARD\nVERSION:2.1\nN:One;A\nEND:VCARD\n"
      "begin:vcard\nversion:3.0\nfn:Two\nend:vcard\n"
      "BEGIN:VCARD\nVERSION:4.0\nFN:Three\nEND:VCARD\n");
  ASSERT_EQ(read.problem, "");
  ASSERT_EQ(read.contacts.size(), 3u);
  EXPECT_EQ(read.contacts[0].family, "One");
  EXPECT_EQ(read.contacts[1].formattedName, "Two");
  EXPECT_EQ(read.contacts[2].formattedName, "Three");
}

TEST(VCardReader, MalformedCardsNamePositionAndProperty) {
  struct Case {
    std::string text;
    std::string problem;
  };
  const std::string begin = "BEGIN:VCARD\nVERSION:3.0\nFN:A\nEND:VCARD\nBEGIN:VCARD\n";
  const Case cases[] = {
      {begin + "VERSION:5.0\nEND:VCARD\n",
       "card 2 (line 6), property VERSION: unknown version \"5.0\" (2.1, 3.0 and 4.0 are read)"},
      {begin + "VERSION:2.1\nFN;ENCODING=QUOTED-PRINTABLE:bad=ZZ\nEND:VCARD\n",
       "card 2 (line 7), property FN: broken quoted-printable text"},
      {begin + "VERSION:2.1\nFN;CHARSET=NO-SUCH-SET:x\nEND:VCARD\n",
       "card 2 (line 7), property FN: the text is not in the charset \"NO-SUCH-SET\", or it is unknown"},
      // 0x81 is no character in Windows-1252 either, which text that is not UTF-8 is read as.
      {begin + "VERSION:3.0\nNOTE:caf\x81\nEND:VCARD\n",
       "card 2 (line 7), property NOTE: the text is neither UTF-8 nor Windows-1252"},
      {begin + "VERSION:3.0\nFN:B\n", "card 2 (line 5): the text ends before its END:VCARD"},
      // A card begun inside another is read as its own; the outer one is named as unended.
      {begin + "FN:B\nBEGIN:VCARD\n", "card 2 (line 5): the text ends before its END:VCARD"},
      {begin + "FN:B\nBEGIN:VCARD\nFN:C\nEND:VCARD\n", "card 2 (line 5): the text ends before its END:VCARD"},
      {"FN:A\n", "line 1: property FN outside a card (no BEGIN:VCARD)"},
      {"END:VCARD\n", "line 1: END:VCARD without its BEGIN:VCARD"},
      {"\n\n", "no card in it (no BEGIN:VCARD)"},
  };
  for (const Case& c : cases) {
    const VCardRead read = ReadVCards(c.text);
    EXPECT_EQ(read.problem, c.problem);
    EXPECT_TRUE(read.contacts.empty());
  }
}

// A line that is no property is passed over as other readers do, and named with its
// card and line, its control characters made visible; the cards around it are read.
TEST(VCardReader, LinesThatAreNoPropertyArePassedOver) {
  const std::string text =
      "BEGIN:VCARD\nVERSION:3.0\nFN\nN:A;;;;\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nFN:B\nFN\x1B[31m\nEND:"
      "VCARD\n";
  std::vector<Contact> contacts;
  std::vector<std::string> passedOver;
  // Contacts arrive one at a time through the callback, by value, so they can be moved into the
  // vector. The return value carries only a problem, and passed-over lines go to the separate
  // list, which is why it is empty here despite two of them.
  const std::string problem = ReadVCardsEach(
      text, [&](Contact contact, const std::vector<std::string>&) { contacts.push_back(std::move(contact)); },
      &passedOver);
  EXPECT_EQ(problem, "");
  ASSERT_EQ(contacts.size(), 2u);
  EXPECT_EQ(contacts[0].family, "A");
  EXPECT_EQ(contacts[1].formattedName, "B");
  EXPECT_EQ(passedOver,
            (std::vector<std::string>{
                "card 1 (line 3): \"FN\" is not a property (it has no colon), passed over",
                "card 2 (line 9): \"FN\\x1B[31m\" is not a property (it has no colon), passed over"}));
}

// Lines end as the programs that wrote them end them: LF, CR LF, a bare CR, and CR CR LF
// (phones and mail programs write that); folded lines go on across each.
// What other programs write that the reader once refused or cut: each case's contacts
// by name in the order taken, what was left out of them, and whether any text was read
// as Windows-1252.
TEST(VCardReader, FilesOtherProgramsWrite) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    std::vector<std::string> leftOut;
    bool windows1252;
  };
  const std::string photo = "PHOTO;ENCODING=BASE64;TYPE=JPEG:AAAA\r\nBBBB\r\nCC==\r\n";
  const Case cases[] = {
      {"Latin-1 in 3.0, no CHARSET",
       "BEGIN:VCARD\nVERSION:3.0\nFN:J\xFCrgen\nEND:VCARD\n",
       {"Jürgen"},
       {},
       true},
      {"Latin-1 in 4.0, one property of two",
       "BEGIN:VCARD\nVERSION:4.0\nFN:Ren\xE9\nNOTE:fine\nEND:VCARD\n",
       {"René"},
       {},
       true},
      {"UTF-8 is not Windows-1252",
       "BEGIN:VCARD\nVERSION:3.0\nFN:J\xC3\xBCrgen\nEND:VCARD\n",
       {"Jürgen"},
       {},
       false},
      {"2.1 base64 to its blank line",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:A\r\n" + photo + "\r\nEND:VCARD\r\n",
       {"A"},
       {},
       false},
      {"2.1 base64 ended by the next property",
       "BEGIN:VCARD\r\nVERSION:2.1\r\n" + photo + "FN:A\r\nEND:VCARD\r\n",
       {"A"},
       {},
       false},
      {"base64 cut inside a byte",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:A\r\nPHOTO;ENCODING=BASE64:AAAAB\r\n\r\nEND:VCARD\r\n",
       {"A"},
       {"PHOTO cut short (its base64 text ends inside a byte)"},
       false},
      {"a nested card after its own",
       "BEGIN:VCARD\nFN:Outer\nBEGIN:VCARD\nFN:Inner\nEND:VCARD\nNOTE:n\nEND:VCARD\n",
       {"Outer", "Inner"},
       {},
       false},
      {"nested twice, in the order they begin",
       "BEGIN:VCARD\nFN:1\nBEGIN:VCARD\nFN:2\nBEGIN:VCARD\nFN:3\nEND:VCARD\nEND:VCARD\nEND:VCARD\n"
       "BEGIN:VCARD\nFN:4\nEND:VCARD\n",
       {"1", "2", "3", "4"},
       {},
       false},
      {"an AGENT's card is no contact",
       "BEGIN:VCARD\nVERSION:2.1\nFN:A\nAGENT:\nBEGIN:VCARD\nFN:B\nEND:VCARD\nEND:VCARD\n",
       {"A"},
       {},
       false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names, leftOut, passedOver;
    bool windows1252 = false;
    const std::string problem = ReadVCardsEach(
        c.text,
        [&](Contact contact, const std::vector<std::string>& left) {
          names.push_back(contact.formattedName);
          leftOut.insert(leftOut.end(), left.begin(), left.end());
          windows1252 = windows1252 || contact.fromWindows1252;
        },
        &passedOver);
    EXPECT_EQ(problem, "") << c.what;
    EXPECT_EQ(names, c.names) << c.what;
    EXPECT_EQ(leftOut, c.leftOut) << c.what;
    EXPECT_EQ(windows1252, c.windows1252) << c.what;
    EXPECT_EQ(passedOver, std::vector<std::string>{}) << c.what;
  }
}

// Lines end as the programs that wrote them end them: LF, CR LF, a bare CR, and CR CR LF
// (phones and mail programs write that); folded lines go on across each.
TEST(VCardReader, EveryLineEnd) {
  for (const char* end : {"\n", "\r\n", "\r", "\r\r\n"}) {
    const std::string e = end;
    // Were CR CR LF taken for two line ends, an empty line would come between "FN:Anna" and its
    // continuation. The second card has no VERSION line and is still read.
    const std::string text = "BEGIN:VCARD" + e + "VERSION:3.0" + e + "FN:Anna" + e + " Smith" + e +
                             "EMAIL:a@b.c" + e + "END:VCARD" + e + "BEGIN:VCARD" + e + "FN:Bo" + e +
                             "END:VCARD" + e;
    const VCardRead read = ReadVCards(text);
    SCOPED_TRACE(::testing::PrintToString(e));
    EXPECT_EQ(read.problem, "");
    ASSERT_EQ(read.contacts.size(), 2u);
    // The single space that marks the fold is removed, so nothing separates the two halves.
    EXPECT_EQ(read.contacts[0].formattedName, "AnnaSmith");
    EXPECT_EQ(read.contacts[0].emails, std::vector<std::string>{"a@b.c"});
    EXPECT_EQ(read.contacts[1].formattedName, "Bo");
  }
}

TEST(VCardWriter, EscapesFoldsAndVersions) {
  Contact contact{
      .formattedName = "Smith, Anna", .given = "Anna", .family = "Smith", .organisation = "Acme; Tools"};
  contact.addresses = {{.types = {"work"},
                        .street = {"1 Main St", "Suite 4"},
                        .locality = "Chicago",
                        .region = "IL",
                        .postcode = "60601",
                        .label = "1 Main St\n\"Chicago\""}};
  contact.phones = {{{"cell"}, "+1 555"}};
  contact.emails = {"a@example.com"};
  // The x's are counted to cross the fold: "NOTE:" and the escaped text before them take 30 bytes,
  // so 45 fit on the first line of 75 and the other 15 follow after the fold's space.
  contact.note = "back\\slash\nsecond line " + std::string(60, 'x');

  const std::string v3 = WriteVCard(contact, VCardVersion::k30, "norvella-1-00");
  EXPECT_EQ(v3,
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:norvella-1-00\r\nFN:Smith\\, Anna\r\nN:Smith;Anna;;;\r\n"
            "ORG:Acme\\; Tools\r\nADR;TYPE=WORK:;;1 Main St\\nSuite 4;Chicago;IL;60601;\r\n"
            "LABEL;TYPE=WORK:1 Main St\\n\"Chicago\"\r\nTEL;TYPE=CELL:+1 "
            "555\r\nEMAIL;TYPE=INTERNET:a@example.com\r\n"
            "NOTE:back\\\\slash\\nsecond line " +
                std::string(45, 'x') + "\r\n " + std::string(15, 'x') + "\r\nEND:VCARD\r\n");
  const std::string v4 = WriteVCard(contact, VCardVersion::k40, "");
  std::string unfolded = v4;
  // The ADR line searched for below is 83 bytes long and therefore folded, so each CR LF and space
  // is taken out first.
  for (size_t at; (at = unfolded.find("\r\n ")) != std::string::npos;) unfolded.erase(at, 3);
  EXPECT_NE(v4.find("VERSION:4.0\r\n"), std::string::npos);
  // A double quote would end the quoted LABEL parameter, so it is written as ^' there, while the
  // 3.0 LABEL property keeps it bare. Types are in lower case here and in upper case in 3.0.
  EXPECT_NE(
      unfolded.find(
          "ADR;TYPE=work;LABEL=\"1 Main St\\n^'Chicago^'\":;;1 Main St\\nSuite 4;Chicago;IL;60601;\r\n"),
      std::string::npos);
  EXPECT_EQ(v4.find("LABEL:"), std::string::npos);
  // An empty id leaves the UID property out altogether.
  EXPECT_EQ(v4.find("UID"), std::string::npos);

  // What it writes reads back as it was, in both versions.
  for (const std::string& text : {v3, v4}) {
    const Contact back = ReadOne(text);
    EXPECT_EQ(back.formattedName, contact.formattedName);
    EXPECT_EQ(back.organisation, contact.organisation);
    EXPECT_EQ(back.addresses[0].street, contact.addresses[0].street);
    EXPECT_EQ(back.addresses[0].label, contact.addresses[0].label);
    EXPECT_EQ(back.note, contact.note);
  }
}

TEST(VCardWriter, FoldingNeverCutsACharacter) {
  std::string umlauts;
  // Each ü takes two bytes in UTF-8, so the name is 120 bytes long and cannot fit on one line.
  for (int k = 0; k < 60; ++k) umlauts += "ü";
  const std::string text = WriteVCard({.formattedName = umlauts}, VCardVersion::k40, "");
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    // The limit counts bytes, not characters, and includes a continuation's leading space but not
    // the CR LF.
    EXPECT_LE(end - start, 75u);
    if (end + 2 < text.size() && text[end + 2] == ' ') {
      // The byte after the fold's space must begin a character. UTF-8 continuation bytes have the
      // top bits 10: ü is C3 BC, where C3 masks to C0 and passes, and BC masks to 80 and would
      // fail.
      EXPECT_NE(static_cast<unsigned char>(text[end + 3]) & 0xC0, 0x80u) << "a fold inside a character";
    }
    start = end + 2;
  }
  EXPECT_EQ(ReadOne(text).formattedName, umlauts);
}

}  // namespace
}  // namespace norvella::testing
