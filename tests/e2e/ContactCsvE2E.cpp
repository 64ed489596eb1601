// Another program's contact CSV imported through the real binary: the summary line, a
// line per card that lost text, the cards where the contact rule puts them, and
// --strict refusing the same file with nothing written.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/Cards.h"
#include "e2e/Commands.h"
#include "e2e/Tmux.h"

namespace norvella::e2e {
namespace {

// Semicolons, as a spreadsheet in many countries saves them, and a byte-order mark.
const std::string kOutlookFile =
    "\xEF\xBB\xBF"
    "First Name;Last Name;Company;Business Street;Business City;Business Postal Code;"
    "Business Country/Region;Business Phone;E-mail Address;Notes\r\n"
    "Anna;M\xC3\xBCller;Beispiel GmbH;Hauptstr. 1;Berlin;10435;Germany;+49 30 1234;anna@beispiel.example;"
    "\"1\n2\n3\n4\n5\n6\n7\"\r\n"
    "Jan;Kowalski;;;;;;;jan@example.pl;\r\n";

TEST(ContactCsvE2E, AnOutlookFileComesInWithItsLosses) {
  Folder folder;
  WriteFile(folder.File("contacts.csv"), kOutlookFile);
  const Outcome strict = RunIn(folder.path(), "\"$NORVELLA\" import --strict contacts.csv");
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err,
            "norvella: contacts.csv: row 2, Anna M\xC3\xBCller: left out of the BACK, which was full: \"7\"\n"
            "norvella: nothing was imported\n");
  EXPECT_FALSE(std::filesystem::exists(folder.File("vant.m")));

  const Outcome imported = RunIn(folder.path(), "\"$NORVELLA\" import contacts.csv");
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(
      imported.out,
      "2 cards imported from an Outlook CSV: 0 into freed records, 2 added at the end; 1 card lost text "
      "(listed above)\n");
  EXPECT_EQ(
      imported.err,
      "norvella: contacts.csv: row 2, Anna M\xC3\xBCller: left out of the BACK, which was full: \"7\"\n");
  EXPECT_EQ(ReadFile(folder.File("vant.m")),
            Record({"Anna M\x81ller", "Beispiel GmbH", "Hauptstr. 1", "10435 Berlin", "Germany", "", "", "",
                    "Tel. work +49 30 1234", "anna@beispiel.example", "1", "2", "3", "4", "5", "6"}) +
                Record({"Jan Kowalski", "", "", "", "", "", "", "", "jan@example.pl"}));

  // The cards answer the address query at once.
  const Outcome query = RunIn(folder.path(), "\"$NORVELLA\" query kowalski");
  EXPECT_EQ(query.out, "NORVELLA: 1 address found\njan@example.pl\tJan Kowalski\t\n");
}

// A row with fewer fields than the header is padded, and named with its row, since a
// lost separator would have shifted every field after it.
TEST(ContactCsvE2E, RowsShorterThanTheHeaderAreNamed) {
  Folder folder;
  WriteFile(folder.File("google.csv"),
            "First Name,Last Name,E-mail 1 - Value,Notes\r\nAnna\r\nCy Dahl,cy@example.com,met at work\r\n"
            "Bo,Lind,bo@example.com,hi\r\n");
  const Outcome imported = RunIn(folder.path(), "\"$NORVELLA\" import google.csv");
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(
      imported.out,
      "3 cards imported from a Google Contacts CSV: 0 into freed records, 3 added at the end; 2 rows shorter "
      "than the header (listed above)\n");
  EXPECT_EQ(
      imported.err,
      "norvella: google.csv: row 2 has 1 field and the header 4; the missing fields are taken as empty\n"
      "norvella: google.csv: row 3 has 3 fields and the header 4; the missing fields are taken as empty\n");
}

}  // namespace
}  // namespace norvella::e2e
