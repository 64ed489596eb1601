// Other programs' contact CSV files: the header rows that tell their layouts apart, the
// separators and text encodings they are saved in, and where the columns of a realistic
// row land on the card. Headers are those the programs write in English.
#include <gtest/gtest.h>

#include "base/VisibleText.h"
#include "contacts/csv/CsvEncoding.h"
#include "contacts/csv/CsvImport.h"
#include "contacts/csv/CsvLayouts.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

// Holds 51 names, so a column appended to it has the zero-based index 51, which
// HeaderRowsTellTheLayouts expects for its stray column. ColumnsLandWhereTheRuleSays puts a data
// row under this header that is matched by position alone: a name added, dropped or moved here
// needs the same change in that row and in the 51.
const std::string kGoogleHeader =
    "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last Name,"
    "Name Prefix,Name Suffix,Nickname,File As,Organization Name,Organization Title,Organization Department,"
    "Birthday,Notes,Photo,Labels,E-mail 1 - Label,E-mail 1 - Value,E-mail 2 - Label,E-mail 2 - Value,"
    "Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,Address 1 - Label,Address 1 - Formatted,"
    "Address 1 - Street,Address 1 - City,Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,"
    "Address 1 - Country,Address 1 - Extended Address,Address 2 - Label,Address 2 - Formatted,"
    "Address 2 - Street,Address 2 - City,Address 2 - PO Box,Address 2 - Region,Address 2 - Postal Code,"
    "Address 2 - Country,Address 2 - Extended Address,Website 1 - Label,Website 1 - Value,"
    "Relation 1 - Label,Relation 1 - Value,Event 1 - Label,Event 1 - Value,Custom Field 1 - Label,"
    "Custom Field 1 - Value";

// Differs from the newer header in more than order: Given Name and Family Name stand for First
// Name and Last Name, and the numbered entries pair a Type, not a Label, with their Value. Both
// headers must still lead to the same layout.
const std::string kGoogleOldHeader =
    "Name,Given Name,Additional Name,Family Name,Yomi Name,Given Name Yomi,Additional Name Yomi,"
    "Family Name Yomi,Name Prefix,Name Suffix,Initials,Nickname,Short Name,Maiden Name,Birthday,Gender,"
    "Location,Billing Information,Directory Server,Mileage,Occupation,Hobby,Sensitivity,Priority,Subject,"
    "Notes,Language,Photo,Group Membership,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,"
    "Address 1 - Type,Address 1 - Formatted,Address 1 - Street,Address 1 - City,Address 1 - PO Box,"
    "Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,Address 1 - Extended Address,"
    "Organization 1 - Type,Organization 1 - Name,Organization 1 - Yomi Name,Organization 1 - Title,"
    "Organization 1 - Department,Organization 1 - Symbol,Organization 1 - Location,"
    "Organization 1 - Job Description,Website 1 - Type,Website 1 - Value";

// Outlook's desktop export quotes every name.
const std::string kOutlookHeader =
    "\"Title\",\"First Name\",\"Middle Name\",\"Last Name\",\"Suffix\",\"Company\",\"Department\",\"Job "
    "Title\","
    "\"Business Street\",\"Business Street 2\",\"Business Street 3\",\"Business City\",\"Business State\","
    "\"Business Postal Code\",\"Business Country/Region\",\"Home Street\",\"Home Street 2\",\"Home Street "
    "3\","
    "\"Home City\",\"Home State\",\"Home Postal Code\",\"Home Country/Region\",\"Other Street\","
    "\"Other Street 2\",\"Other Street 3\",\"Other City\",\"Other State\",\"Other Postal Code\","
    "\"Other Country/Region\",\"Assistant's Phone\",\"Business Fax\",\"Business Phone\",\"Business Phone 2\","
    "\"Callback\",\"Car Phone\",\"Company Main Phone\",\"Home Fax\",\"Home Phone\",\"Home Phone 2\",\"ISDN\","
    "\"Mobile Phone\",\"Other Fax\",\"Other Phone\",\"Pager\",\"Primary Phone\",\"Radio Phone\","
    "\"TTY/TDD Phone\",\"Telex\",\"Account\",\"Anniversary\",\"Assistant's Name\",\"Billing Information\","
    "\"Birthday\",\"Business Address PO Box\",\"Categories\",\"Children\",\"Directory Server\","
    "\"E-mail Address\",\"E-mail Type\",\"E-mail Display Name\",\"E-mail 2 Address\",\"E-mail 2 Type\","
    "\"E-mail 2 Display Name\",\"E-mail 3 Address\",\"E-mail 3 Type\",\"E-mail 3 Display Name\",\"Gender\","
    "\"Government ID Number\",\"Hobby\",\"Home Address PO Box\",\"Initials\",\"Internet Free Busy\","
    "\"Keywords\",\"Language\",\"Location\",\"Manager's Name\",\"Mileage\",\"Notes\",\"Office Location\","
    "\"Organizational ID Number\",\"Other Address PO Box\",\"Priority\",\"Private\",\"Profession\","
    "\"Referred By\",\"Sensitivity\",\"Spouse\",\"User 1\",\"User 2\",\"User 3\",\"User 4\",\"Web Page\"";

// The web version: another order, a few other names.
const std::string kOutlookWebHeader =
    "First Name,Middle Name,Last Name,Title,Suffix,Nickname,Given Yomi,Surname Yomi,E-mail Address,"
    "E-mail 2 Address,E-mail 3 Address,Home Phone,Home Phone 2,Business Phone,Business Phone 2,Mobile Phone,"
    "Car Phone,Other Phone,Primary Phone,Pager,Business Fax,Home Fax,Other Fax,Company Main Phone,Callback,"
    "Radio Phone,Telex,TTY/TDD Phone,IMAddress,Job Title,Department,Company,Office Location,Manager's Name,"
    "Assistant's Name,Assistant's Phone,Company Yomi,Business Street,Business City,Business State,"
    "Business Postal Code,Business Country/Region,Home Street,Home City,Home State,Home Postal Code,"
    "Home Country/Region,Other Street,Other City,Other State,Other Postal Code,Other Country/Region,"
    "Personal Web Page,Spouse,Schools,Hobby,Location,Web Page,Birthday,Anniversary,Notes";

// Thunderbird ends every row with a comma.
const std::string kThunderbirdHeader =
    "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,"
    "Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,"
    "Home ZipCode,Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work Country,"
    "Job Title,Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,Birth Day,Custom 1,"
    "Custom 2,Custom 3,Custom 4,Notes,";

// Cuts a header into names for RecogniseHeader without the program's own CSV reader. It knows no
// quoting rules, so a comma inside a quoted name would split it; the headers here hold none.
// Spaces and case are left as they are, which leaves it to RecogniseHeader to match " FIRST NAME
// ".
std::vector<std::string> Split(const std::string& header) {
  std::vector<std::string> names;
  std::string name;
  // The added comma flushes the last name, which has no separator after it. A header that already
  // ends in a comma, like Thunderbird's, therefore yields one more, empty name, and the layout
  // must be recognised in spite of it.
  for (char c : header + ",") {
    // Dropping the quotes makes Outlook's quoted names equal to the plain ones.
    if (c == '"') continue;
    if (c == ',') {
      names.push_back(name);
      name.clear();
    } else {
      name += c;
    }
  }
  return names;
}

// The card's sixteen lines, trailing spaces left off, as UTF-8 would show code page 437 ASCII.
std::vector<std::string> Lines(const Card& card) {
  // Blank lines stay in, so the result has an entry for each line and index n - 1 is card line n:
  // [0] is the first line of the FRONT, [8] the first of the BACK. The bytes are not converted, so
  // expected texts spell ü as \x81 and ß as \xE1.
  std::vector<std::string> lines;
  for (int n = 1; n <= kCardLines; ++n) {
    std::string line(card.Line(n));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Each problem ends in a newline, and no problems give an empty string. Most tests print the
// result when an assertion fails; RefusedFiles compares it whole, which is why its expected texts
// end in \n.
std::string AllProblems(const CheckedCards& checked) {
  std::string all;
  for (const std::string& problem : checked.problems) all += problem + "\n";
  return all;
}

TEST(ContactCsv, HeaderRowsTellTheLayouts) {
  struct Case {
    const char* what;
    std::string header;
    std::optional<CsvLayout> layout;
    size_t firstUnknown;
  };
  const Case cases[] = {
      {"Google", kGoogleHeader, CsvLayout::kGoogle, 0},
      {"Google, older export", kGoogleOldHeader, CsvLayout::kGoogle, 0},
      {"Google, more numbered entries", "First Name,Phone 7 - Label,Phone 7 - Value,IM 2 - Service",
       CsvLayout::kGoogle, 0},
      {"Outlook", kOutlookHeader, CsvLayout::kOutlook, 0},
      {"Outlook on the web", kOutlookWebHeader, CsvLayout::kOutlook, 0},
      {"Thunderbird", kThunderbirdHeader, CsvLayout::kThunderbird, 0},
      {"names in another case and spaced", " FIRST NAME , primary email", CsvLayout::kThunderbird, 0},
      {"names all three share", "First Name,Last Name", CsvLayout::kGoogle, 0},
      // A column outside the layout's names goes onto the cards under its name, where the
      // layout knows at least two columns and more than it does not.
      {"a column none knows", "First Name,Last Name,Shoe Size,E-mail Address", CsvLayout::kOutlook, 0},
      {"Google with a stray column", kGoogleHeader + ",Favourite Colour", CsvLayout::kGoogle, 0},
      {"Outlook's header as Google writes it", "First Name,Last Name,Home Address,Mobile Phone",
       CsvLayout::kOutlook, 0},
      {"as many unknown as known", "First Name,Last Name,Shoe Size,Hat Size", std::nullopt, 2},
      {"one known column is not enough", "Shoe Size,First Name", std::nullopt, 0},
      {"not a numbered entry", "First Name,Phone X - Value", std::nullopt, 1},
      {"no layout's names at all", "Schuhgröße,Hutgröße,Lieblingsfarbe", std::nullopt, 0},
      // The programs' headers in the languages they ship.
      {"Thunderbird in German", "Vorname,Nachname,Anzeigename,Primäre E-Mail-Adresse,Privat: Ort,",
       CsvLayout::kThunderbird, 0},
      {"Thunderbird in French", "Prénom,Nom de famille,Nom à afficher,Ville,Ville", CsvLayout::kThunderbird,
       0},
      {"Thunderbird in Polish", "Imię,Nazwisko,Urodziny – Rok", CsvLayout::kThunderbird, 0},
      {"Outlook in German", "Anrede,Vorname,Nachname,Firma,Straße geschäftlich,E-Mail-Adresse",
       CsvLayout::kOutlook, 0},
      {"Outlook in Spanish, some names left in English",
       "Nombre,Apellidos,Organización,Calle del trabajo,Ciudad de trabajo,Mobile Phone,E-mail Address,Notes",
       CsvLayout::kOutlook, 0},
      {"Outlook in Italian", "Titolo,Nome,Cognome,Società,Via (uff.),Città (uff.),Cellulare,Compleanno,Notes",
       CsvLayout::kOutlook, 0},
      {"Outlook in Dutch", "Voornaam,Achternaam,Bedrijf,Mobiele telefoon,Notities", CsvLayout::kOutlook, 0},
      {"Outlook in the Portuguese of Brazil", "Primeiro nome,Sobrenome,Empresa,Telefone celular,Anotações",
       CsvLayout::kOutlook, 0},
      {"and of Portugal", "Primeiro nome,Apelido,Empresa,Telemóvel,Endereço de correio electrónico,Notas",
       CsvLayout::kOutlook, 0},
      {"Outlook in Polish", "Imię,Nazwisko,Firma,Telefon komórkowy,Adres e-mail,Notatki", CsvLayout::kOutlook,
       0},
      {"Outlook in Swedish", "Förnamn,Efternamn,Företag,Mobiltelefon,E-postadress,Anteckningar",
       CsvLayout::kOutlook, 0},
      {"the Windows address book in English", "Name,E-mail Address,Home Street,Home City,Company,Notes",
       CsvLayout::kOutlook, 0},
      {"and in German", "Name,E-Mail-Adresse,Straße (privat),Ort (privat),Firma,Position,Kommentare",
       CsvLayout::kOutlook, 0},
  };
  for (const Case& c : cases) {
    const RecognisedHeader recognised = RecogniseHeader(Split(c.header));
    EXPECT_EQ(recognised.layout, c.layout) << c.what;
    if (!c.layout) {
      EXPECT_EQ(recognised.firstUnknown, c.firstUnknown) << c.what;
    }
  }
}

// A name a language gives to two columns means the first column's part first, then the
// second's; a name the layout lacks is a note line under that name.
TEST(ContactCsv, NamesGivenTwiceAndNamesUnknown) {
  struct Column {
    ContactPart part;
    const char* caption;
    bool unknown;
  };
  struct Case {
    const char* what;
    CsvLayout layout;
    std::string header;
    std::vector<Column> columns;
  };
  const Case cases[] = {
      {"French Outlook's two Titre",
       CsvLayout::kOutlook,
       "Titre,Prénom,Nom,Titre",
       {{ContactPart::kPrefix, "", false},
        {ContactPart::kGiven, "", false},
        {ContactPart::kFamily, "", false},
        {ContactPart::kNoteLine, "Job title", false}}},
      {"French Thunderbird's two Ville",
       CsvLayout::kThunderbird,
       "Prénom,Ville,Ville",
       {{ContactPart::kGiven, "", false},
        {ContactPart::kLocality, "", false},
        {ContactPart::kLocality, "", false}}},
      {"Swedish Thunderbird's four custom fields of one name",
       CsvLayout::kThunderbird,
       "Förnamn,Annan uppgift 1,Annan uppgift 1,Annan uppgift 1,Annan uppgift 1,Annan uppgift 1",
       {{ContactPart::kGiven, "", false},
        {ContactPart::kNoteLine, "Custom 1", false},
        {ContactPart::kNoteLine, "Custom 2", false},
        {ContactPart::kNoteLine, "Custom 3", false},
        {ContactPart::kNoteLine, "Custom 4", false},
        {ContactPart::kNoteLine, "Custom 4", false}}},
      {"an unknown column and one without a name",
       CsvLayout::kOutlook,
       "First Name, Home Address ,",
       {{ContactPart::kGiven, "", false},
        {ContactPart::kNoteLine, "Home Address", true},
        {ContactPart::kNothing, "", false}}},
      {"Portuguese of Portugal, where Apelido is the family name",
       CsvLayout::kThunderbird,
       "Nome,Apelido,Nome exibido,Email primário",
       {{ContactPart::kGiven, "", false},
        {ContactPart::kFamily, "", false},
        {ContactPart::kFormattedName, "", false},
        {ContactPart::kEmail, "", false}}},
      {"and of Brazil, where it is the nickname",
       CsvLayout::kThunderbird,
       "Primeiro nome,Sobrenome,Apelido",
       {{ContactPart::kGiven, "", false},
        {ContactPart::kFamily, "", false},
        {ContactPart::kNoteLine, "Nickname", false}}},
  };
  for (const Case& c : cases) {
    const std::vector<ColumnMeaning> meanings = HeaderMeanings(c.layout, Split(c.header));
    ASSERT_EQ(meanings.size(), c.columns.size()) << c.what;
    for (size_t k = 0; k < meanings.size(); ++k) {
      EXPECT_EQ(meanings[k].part, c.columns[k].part) << c.what << ", column " << k + 1;
      EXPECT_EQ(meanings[k].caption, c.columns[k].caption) << c.what << ", column " << k + 1;
      EXPECT_EQ(meanings[k].unknown, c.columns[k].unknown) << c.what << ", column " << k + 1;
    }
  }
}

// Import judges a large file's encoding piece by piece; wherever the pieces are cut,
// even inside a UTF-8 character, the judgement is that of the whole text.
TEST(ContactCsv, Windows1252IsToldAlikeInPieces) {
  // The texts cover the ways a cut can mislead: characters of two, three and four bytes, a
  // character that ends the text, a lone lead byte \xC3 at the very end that still waits for its
  // continuation, and \x81, which Windows-1252 leaves undefined. In the literal before the empty
  // one, "\xFC" stands apart because the a after it would be read as another hex digit.
  const std::string texts[] = {
      "plain ASCII",
      "M\xFCller \x96 Sales",
      "M\xC3\xBCller\xFF",
      "M\xFCller\x81",
      "ab\xE2\x82\xAC",
      "\xE2\x82\xAC",
      "x\xF0\x9F\x98\x80y",
      "\xFC\xFC\xFC\xC3",
      "\xFC"
      "a\xC3\xA9",
      "",
  };
  for (const std::string& text : texts) {
    // The expected answer comes from converting the whole text, not from the table. The test
    // proves that the two judgements agree, while SeparatorsAndEncodings pins down what the
    // judgement should be.
    const bool whole = Utf8FromWindows1252(text).has_value();
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      // Starting at cut rather than after it lets pieces be empty. A text of n bytes is tried in
      // (n + 1)(n + 2) / 2 ways: 10 for the three bytes of "\xE2\x82\xAC", among them the cuts at
      // 1 and 2 that hand over one byte at a time. The empty text is tried once, as three empty
      // pieces.
      for (size_t second = cut; second <= text.size(); ++second) {
        // The watch gathers state over its Add calls, so each pair of cuts needs a new one.
        Windows1252Watch watch;
        watch.Add(std::string_view(text).substr(0, cut));
        watch.Add(std::string_view(text).substr(cut, second - cut));
        watch.Add(std::string_view(text).substr(second));
        EXPECT_EQ(watch.IsWindows1252(), whole) << VisibleText(text) << " cut at " << cut << ", " << second;
      }
    }
  }
}

TEST(ContactCsv, SeparatorsAndEncodings) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"comma", "First Name,Last Name,Organization Name\r\nAnna,Berg,\"Acme; Sales\"\r\n"},
      {"semicolon", "First Name;Last Name;Organization Name\r\nAnna;Berg;\"Acme; Sales\"\r\n"},
      {"tab", "First Name\tLast Name\tOrganization Name\nAnna\tBerg\tAcme; Sales\n"},
      {"quoted names hold the other separators",
       "\"First Name\";\"Last Name\";\"Organization Name\"\n"
       "Anna;Berg;\"Acme; Sales\"\n"},
      {"UTF-8 mark",
       "\xEF\xBB\xBF"
       "First Name,Last Name,Organization Name\nAnna,Berg,Acme; Sales\n"},
  };
  for (const Case& c : cases) {
    const CsvCards csv = CheckCsvFile(c.bytes, Strictness::kNone);
    ASSERT_EQ(csv.checked.cards.size(), 1u) << c.what << "\n" << AllProblems(csv.checked);
    EXPECT_EQ(Lines(csv.checked.cards[0])[0], "Anna Berg") << c.what;
    EXPECT_EQ(Lines(csv.checked.cards[0])[1], "Acme; Sales") << c.what;
  }

  // Our own layout is read with the separator too, and stays exact.
  const CsvCards own = CheckCsvFile("front1;back1\r\n\"Smith; John\";x\r\n", Strictness::kNone);
  ASSERT_EQ(own.checked.cards.size(), 1u) << AllProblems(own.checked);
  EXPECT_EQ(own.layout, std::nullopt);
  EXPECT_EQ(Lines(own.checked.cards[0])[0], "Smith; John");
  EXPECT_EQ(Lines(own.checked.cards[0])[8], "x");

  // UTF-16 in either byte order, a surrogate pair among the units.
  const std::u16string text = u"First Name\tLast Name\r\nZo\u00eb\tM\U0001F600ller\r\n";
  std::string little = "\xFF\xFE", big = "\xFE\xFF";
  for (char16_t unit : text) {
    little += static_cast<char>(unit & 0xFF), little += static_cast<char>(unit >> 8);
    big += static_cast<char>(unit >> 8), big += static_cast<char>(unit & 0xFF);
  }
  std::string problem;
  const std::string utf8 = "First Name\tLast Name\r\nZo\xC3\xAB\tM\xF0\x9F\x98\x80ller\r\n";
  EXPECT_EQ(CsvTextAsUtf8(little, problem), utf8);
  EXPECT_EQ(CsvTextAsUtf8(big, problem), utf8);
  // and without the mark, told by the zero bytes of its first characters
  EXPECT_EQ(CsvTextAsUtf8(little.substr(2), problem), utf8);
  EXPECT_EQ(CsvTextAsUtf8(big.substr(2), problem), utf8);
  const CsvCards csv = CheckCsvFile(little, Strictness::kNone);
  ASSERT_EQ(csv.checked.cards.size(), 1u) << AllProblems(csv.checked);
  EXPECT_EQ(Lines(csv.checked.cards[0])[0], "Zo\x89 M?ller");  // ë, and the emoji replaced

  // A contact file without one UTF-8 character is Windows-1252, as Outlook saves it.
  struct Legacy {
    const char* what;
    std::string bytes;
    bool converted;
    const char* name;  // line 1, code page 437
  };
  const Legacy legacies[] = {
      {"Windows-1252", "First Name,Last Name\r\nAnna,M\xFCller \x96 Sales\r\n", true,
       "Anna M\x81ller - Sales"},
      {"UTF-8 with a broken byte", "First Name,Last Name\r\nAnna,M\xC3\xBCller\xFF\r\n", false,
       "Anna M\x81ller?"},
      {"a byte Windows-1252 leaves undefined", "First Name,Last Name\r\nAnna,M\xFCller\x81\r\n", false,
       "Anna M?ller?"},
  };
  for (const Legacy& c : legacies) {
    const CsvCards legacy = CheckCsvFile(c.bytes, Strictness::kNone);
    ASSERT_EQ(legacy.checked.cards.size(), 1u) << c.what << "\n" << AllProblems(legacy.checked);
    EXPECT_EQ(legacy.fromWindows1252, c.converted) << c.what;
    EXPECT_EQ(Lines(legacy.checked.cards[0])[0], c.name) << c.what;
  }

  EXPECT_EQ(CsvTextAsUtf8(little + "x", problem), std::nullopt);
  EXPECT_NE(problem.find("ends in half a character"), std::string::npos) << problem;
  EXPECT_EQ(CsvTextAsUtf8(std::string("\xFF\xFE"
                                      "a\0\x00\xD8"
                                      "b\0",
                                      8),
                          problem),
            std::nullopt);
  EXPECT_NE(problem.find("half of a surrogate pair at byte 5"), std::string::npos) << problem;
}

// One realistic row of each program: the name, the organisation and the preferred address
// on the FRONT as the post writes it; phones, e-mail, web, birthday, the other address and
// the note on the BACK.
TEST(ContactCsv, ColumnsLandWhereTheRuleSays) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Google",
       kGoogleHeader + "\r\n" +
           "John,Q.,Public,,,,,,Johnny,,Acme Corp,Engineer,,1980-04-07,Met at the fair.,"
           "https://lh3.example/photo.jpg,* myContacts,Work,jpublic@acme.example,* Home,john@example.com,"
           "Mobile,+1 217 555 0100 ::: +1 217 555 0101,Work Fax,+1 217 555 0199,"
           "Home,\"742 Evergreen Terrace\nSpringfield, IL 62704\nUSA\",742 Evergreen Terrace,Springfield,,IL,"
           "62704,USA,,Work,,1 Main St,Shelbyville,,IL,62565,USA,Suite 4,"
           "Profile,https://example.com/john,Spouse,Marge,Anniversary,1999-05-01,,\r\n",
       {"John Q. Public", "Acme Corp", "742 Evergreen Terrace", "Springfield, IL 62704", "USA", "", "", "",
        "Mobile +1 217 555 0100", "Mobile +1 217 555 0101", "Fax work +1 217 555 0199", "john@example.com",
        "jpublic@acme.example", "https://example.com/john", "Birthday 1980-04-07",
        "Work: 1 Main St, Suite 4, Shelbyville, IL 62565,"}},
      {"Outlook",
       kOutlookHeader + "\r\n" +
           "\"Dr.\",\"Anna\",\"\",\"M\xC3\xBCller\",\"\",\"Beispiel GmbH\",\"Einkauf\",\"Leiterin\","
           "\"Friedrichstra\xC3\x9F"
           "e 12\",\"\",\"\",\"Berlin\",\"\",\"10117\",\"Germany\","
           "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"+49 30 1234-99\","
           "\"+49 30 1234-0\",\"\",\"\",\"\",\"\",\"\",\"+49 30 555 1234\",\"\",\"\",\"+49 171 5550000\","
           "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0/0/00\",\"\",\"\",\"4/7/1975\",\"\",\"Lieferanten\","
           "\"\",\"\",\"anna.mueller@beispiel.example\",\"SMTP\",\"Anna M\xC3\xBCller "
           "(anna.mueller@beispiel.example)\","
           "\"\",\"\",\"\",\"\",\"\",\"\",\"Unspecified\",\"\",\"\",\"\",\"A.M.\",\"\",\"\",\"\",\"\",\"\","
           "\"\","
           "\"Prefers "
           "mornings.\",\"\",\"\",\"\",\"Normal\",\"False\",\"\",\"\",\"Normal\",\"\",\"\",\"\",\"\",\"\","
           "\"www.beispiel.example\"\r\n",
       {"Dr. Anna M\x81ller", "Beispiel GmbH, Einkauf",
        "Friedrichstra\xE1"
        "e 12",
        "10117 Berlin", "Germany", "", "", "", "Fax work +49 30 1234-99", "Tel. work +49 30 1234-0",
        "Tel. home +49 30 555 1234", "Mobile +49 171 5550000", "anna.mueller@beispiel.example",
        "www.beispiel.example", "Birthday 1975-04-07", "Prefers mornings."}},
      {"Thunderbird",
       kThunderbirdHeader + "\r\n" +
           "Bob,Smith,Bobby Smith,,bob@example.org,,,,+44 20 7946 0000,,,,,,,,,,1 High St,,London,,"
           "SW1A 2AA,United Kingdom,,,,,,,3,9,,,,,,\r\n",
       {"Bobby Smith", "1 High St", "London", "SW1A 2AA", "United Kingdom", "", "", "",
        "Tel. home +44 20 7946 0000", "bob@example.org", "Birthday 9 March", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    const CsvCards csv = CheckCsvFile(c.file, Strictness::kNone);
    ASSERT_EQ(csv.checked.cards.size(), 1u) << c.what << "\n" << AllProblems(csv.checked);
    EXPECT_EQ(Lines(csv.checked.cards[0]), c.lines) << c.what;
  }
}

TEST(ContactCsv, LossesAreToldPerCardOrRefusedWhenStrict) {
  const std::string file =
      "First Name,Last Name,Notes\r\n"
      "Anna,Berg,\"1\n2\n3\n4\n5\n6\n7\n8\n9\"\r\n"
      "Bo,Ng,short\r\n"
      ",,\r\n"
      "Ewa,\xC5\x81uk,\r\n";
  const CsvCards lenient = CheckCsvFile(file, Strictness::kNone);
  EXPECT_EQ(lenient.layout, CsvLayout::kGoogle);
  ASSERT_EQ(lenient.checked.cards.size(), 3u) << AllProblems(lenient.checked);
  EXPECT_EQ(lenient.losses, (std::vector<std::string>{
                                "row 2, Anna Berg: left out of the BACK, which was full: \"9\"",
                                "row 5 (line 13), Ewa Luk: replaced \"\xC5\x81\" by \"L\"",
                            }));

  // The cards are counted by kind: Anna's lost text, Ewa's letter was replaced by its nearest.
  EXPECT_EQ(lenient.tally.lostText, 1);
  EXPECT_EQ(lenient.tally.lettersReplaced, 1);
  EXPECT_EQ(lenient.tally.Summary(),
            "; 1 card lost text (listed above); 1 card had letters replaced by their nearest (\xC5\x81 "
            "\xE2\x86\x92 L)");

  // --strict refuses the card that lost text alone; --strict=letters both.
  const CsvCards strict = CheckCsvFile(file, Strictness::kLostText);
  EXPECT_TRUE(strict.checked.cards.empty());
  EXPECT_EQ(strict.checked.problemCount, 1);
  EXPECT_EQ(strict.checked.problems, std::vector<std::string>{lenient.losses[0]});
  const CsvCards letters = CheckCsvFile(file, Strictness::kLetters);
  EXPECT_TRUE(letters.checked.cards.empty());
  EXPECT_EQ(letters.checked.problemCount, 2);
  EXPECT_EQ(letters.checked.problems, lenient.losses);

  // A column the layout lacks is a labelled line of the BACK, lost like any other when
  // the side is full.
  const std::string extra =
      "First Name,Last Name,Notes,Shoe Size\r\nCy,Dahl,\"1\n2\n3\n4\n5\n6\n7\n8\",44\r\nDee,Ek,,38\r\n";
  const CsvCards shoes = CheckCsvFile(extra, Strictness::kNone);
  ASSERT_EQ(shoes.checked.cards.size(), 2u) << AllProblems(shoes.checked);
  EXPECT_EQ(shoes.unknownColumns, std::vector<std::string>{"Shoe Size"});
  EXPECT_EQ(Lines(shoes.checked.cards[1])[8], "Shoe Size: 38");
  EXPECT_EQ(shoes.losses, std::vector<std::string>{
                              "row 2, Cy Dahl: left out of the BACK, which was full: \"Shoe Size: 44\""});
  EXPECT_EQ(CheckCsvFile(extra, Strictness::kLostText).checked.problems, shoes.losses);
}

TEST(ContactCsv, RefusedFiles) {
  struct Case {
    const char* what;
    std::string file;
    std::string problem;
  };
  const Case cases[] = {
      {"an unknown header", "First Name,Shoe \x1B[31mSize\r\nAnna,9\r\n",
       "row 1, column 2: unknown column \"Shoe \\x1B[31mSize\"; import knows the header rows of its own CSV "
       "(record, front1 to front8 and back1 to back8) and of the contact exports of Google Contacts, Outlook "
       "and Thunderbird\n"},
      {"more fields than the header", "First Name,Last Name\r\nAnna,Berg,extra\r\n",
       "row 2, column 3: the row has 3 fields and the header 2\n"},
      {"a broken quote", "First Name,Last Name\r\nAnna,\"Berg\r\n",
       "row 2, column 2: the text ends inside a quoted field (a closing quote is missing)\n"},
      {"our own header stays strict", "front1,First Name\r\nAnna,Berg\r\n",
       "row 1, column 2: unknown column \"First Name\" (the columns are record, front1 to front8 and back1 "
       "to back8)\n"},
      {"an endless header, cut in the message", "First Name," + std::string(5u << 20, 'Q'),
       "row 1, column 2: the field is longer than 1048576 bytes\n"},
      {"a long unknown column, cut in the message", "First Name," + std::string(1000, 'Q') + "\r\nAnna,9\r\n",
       "row 1, column 2: unknown column \"" + std::string(100, 'Q') +
           "\xE2\x80\xA6\"; import knows the header rows of its own CSV (record, front1 to front8 and back1 "
           "to "
           "back8) and of the contact exports of Google Contacts, Outlook and Thunderbird\n"},
      {"a field over the limit, named by row and column",
       "First Name,Last Name,Notes\r\nAnna,Berg,hi\r\nBo,Lind,\"" + std::string(5u << 20, 'n') +
           "\"\r\nCy,Dahl,\r\n",
       "row 3, column 3 (Notes): the field is longer than 1048576 bytes\n"},
  };
  for (const Case& c : cases) {
    const CsvCards csv = CheckCsvFile(c.file, Strictness::kNone);
    EXPECT_TRUE(csv.checked.cards.empty()) << c.what;
    EXPECT_EQ(AllProblems(csv.checked), c.problem) << c.what;
  }
}

// Fewer fields than the header may be the empty fields a spreadsheet leaves off, or a
// lost separator that shifts every field after it: the row is padded and named.
TEST(ContactCsv, RowsShorterThanTheHeaderAreNamed) {
  const CsvCards csv = CheckCsvFile(
      "First Name,Last Name,E-mail 1 - Value,Notes\r\nAnna\r\nBo,Lind,bo@example.com,hi\r\n"
      "Cy Dahl,cy@example.com,met at work\r\n",
      Strictness::kNone);
  ASSERT_EQ(csv.checked.cards.size(), 3u) << AllProblems(csv.checked);
  EXPECT_EQ(Lines(csv.checked.cards[0])[0], "Anna");
  EXPECT_EQ(csv.shortRowCount, 2);
  EXPECT_EQ(csv.shortRows,
            (std::vector<std::string>{
                "row 2 has 1 field and the header 4; the missing fields are taken as empty",
                "row 4 has 3 fields and the header 4; the missing fields are taken as empty"}));
  // Many are counted, a few named.
  std::string many = "First Name,Last Name\r\n";
  for (int k = 0; k < 30; ++k) many += "Person " + std::to_string(k) + "\r\n";
  const CsvCards counted = CheckCsvFile(many, Strictness::kNone);
  EXPECT_EQ(counted.checked.cards.size(), 30u);
  EXPECT_EQ(counted.shortRowCount, 30);
  EXPECT_EQ(counted.shortRows.size(), static_cast<size_t>(kShownProblems));
  EXPECT_EQ(CheckCsvFile("First Name,Last Name\r\nAnna,Berg\r\n", Strictness::kNone).shortRowCount, 0);
}

// Outlook's dates, month first, and its empty placeholder: a birthday and no anniversary.
TEST(ContactCsv, OutlookDates) {
  const CsvCards csv = CheckCsvFile(
      "First Name,Last "
      "Name,Birthday,Anniversary\r\nAnna,Smith,5/12/1956,0/0/00\r\nBo,Berg,0/0/00,6/30/2001\r\n",
      Strictness::kNone);
  ASSERT_EQ(csv.checked.cards.size(), 2u) << AllProblems(csv.checked);
  EXPECT_EQ(Lines(csv.checked.cards[0])[8], "Birthday 1956-05-12");
  EXPECT_EQ(Lines(csv.checked.cards[0])[9], "");
  EXPECT_EQ(Lines(csv.checked.cards[1])[8], "Anniversary 2001-06-30");
}

}  // namespace
}  // namespace norvella::testing
