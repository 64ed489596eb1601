// Contact files of the kinds other programs write that import once refused or cut short
// (tests/contacts/files): each imported whole through the real binary, with the summary
// line and messages it should have, the cards' text where the contact rule puts it, and
// --strict and --strict=letters refusing exactly the files whose cards lost text, or
// lost text or had letters replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "e2e/Commands.h"

namespace norvella::e2e {
namespace {

struct FileCase {
  const char* file;
  const char* out;                // the summary line
  const char* err;                // the messages before it
  int strict;                     // the exit status of --strict
  int letters;                    // of --strict=letters
  std::vector<const char*> rows;  // in export's CSV, in record order
};

const FileCase kFiles[] = {
    // An "ANSI" vCard 3.0 of a Windows program: Latin-1, no CHARSET.
    {"latin1.vcf",
     "3 cards imported: 0 into freed records, 3 added at the end; text that is not UTF-8 read as "
     "Windows-1252\n",
     "norvella: latin1.vcf: text that is not UTF-8 and names no charset was read as Windows-1252\n",
     0,
     0,
     {"1,Jürgen Müller,,,,,,,,Tel. work +49 30 1234,Grüße aus Köln,,,,,,",
      "2,Anaïs Lefèvre,,,,,,,,Tel. work +33 1 2345 6789,café à 8 h,,,,,,",
      "3,Sven Ågren,,,,,,,,Tel. work +46 8 123 456,,,,,,,"}},
    // Thunderbird on a German Windows: its German column names, in Windows-1252.
    {"thunderbird-de.csv",
     "2 cards imported from a Thunderbird CSV (read as Windows-1252, as it is not UTF-8): 0 into freed "
     "records, "
     "2 added at the end\n",
     "",
     0,
     0,
     {"1,Jürgen Weiß,Sonnenstraße 3,80331 München,Deutschland,,,,,Tel. work +49 89 1234,"
      "juergen@beispiel.example,Birthday 1970-03-09,Kunde seit 2001,,,,",
      "2,Anke Berg,Berg & Söhne,,,,,,,Mobile +49 171 555,,,,,,,"}},
    // Thunderbird in French names the home and the work town both "Ville": the second is the work address.
    {"thunderbird-fr.csv",
     "1 card imported from a Thunderbird CSV: 0 into freed records, 1 added at the end\n",
     "",
     0,
     0,
     {"1,Élodie Marchand,Soieries Lyonnaises,12 rue des Lilas,75011 Paris,France,,,,elodie@exemple.example,"
      "\"Work: 3 quai Perrache, 69002 Lyon, France\",,,,,,"}},
    // Google's "Outlook CSV" has a column Outlook's own does not: its values go on the BACK under its name.
    {"google-outlook.csv",
     "2 cards imported from an Outlook CSV: 0 into freed records, 2 added at the end\n",
     "norvella: google-outlook.csv: a column the Outlook layout does not have, put on the BACK under its "
     "name: "
     "\"Home Address\"\n",
     0,
     0,
     {"1,Maria Lopez,,,,,,,,Mobile +1 555 0100,maria@example.com,\"Home Address: 400 Elm St, Springfield IL "
      "62701\",,,,,",
      "2,Tom Baker,Baker Tools,,,,,,,Tel. home +1 555 0199,,,,,,,"}},
    // A 2.1 photo in unindented base64 lines runs to its blank line: no line of it is
    // passed over, and what follows it is read. A picture has no place on a card.
    {"photo21.vcf",
     "1 card imported: 0 into freed records, 1 added at the end; 1 card lost text (listed above)\n",
     "norvella: photo21.vcf: card 1, Chidi Okafor: not on the card: PHOTO\n",
     1,
     1,
     {"1,Chidi Okafor,,,,,,,,Mobile +234 803 555 0101,chidi@example.ng,,,,,,"}},
    // A vCard inside a vCard is a contact of its own, after the one it stands in; letters
    // replaced by their nearest are no lost text, and only --strict=letters refuses them.
    {"nested.vcf",
     "2 cards imported: 0 into freed records, 2 added at the end; 1 card had letters replaced by their "
     "nearest "
     "(Ł → L, ś → s)\n",
     "norvella: nested.vcf: card 1, Łucja Wiśniewska: replaced \"Ł\" by \"L\", \"ś\" by \"s\"\n",
     0,
     1,
     {"1,Lucja Wisniewska,,,,,,,,Tel. +48 22 555 0101,,,,,,,",
      "2,Piotr Nowak,,,,,,,,Tel. +48 22 555 0102,,,,,,,"}},
};

std::string Fixture(const char* file) {
  return std::string(NORVELLA_CONTACT_FILES) + "/" + file;
}

TEST(ContactFilesE2E, TheTableNamesEveryFixture) {
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(NORVELLA_CONTACT_FILES))
    ++files;
  EXPECT_EQ(files, std::size(kFiles));
}

TEST(ContactFilesE2E, EveryFileComesInWhole) {
  for (const FileCase& c : kFiles) {
    SCOPED_TRACE(c.file);
    Folder folder;
    std::filesystem::copy_file(Fixture(c.file), folder.File(c.file));
    const Outcome imported = RunIn(folder.path(), std::string("\"$NORVELLA\" import ") + c.file);
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, c.out);
    EXPECT_EQ(imported.err, c.err);
    const Outcome exported = RunIn(folder.path(), "\"$NORVELLA\" export");
    std::string rows =
        "record,front1,front2,front3,front4,front5,front6,front7,front8,back1,back2,back3,back4,"
        "back5,back6,back7,back8\r\n";
    for (const char* row : c.rows) rows += std::string(row) + "\r\n";
    EXPECT_EQ(exported.out, rows);

    struct Strict {
      const char* option;
      int status;
    };
    for (const Strict& strict : {Strict{"--strict", c.strict}, Strict{"--strict=letters", c.letters}}) {
      Folder refused;
      std::filesystem::copy_file(Fixture(c.file), refused.File(c.file));
      const Outcome outcome =
          RunIn(refused.path(), std::string("\"$NORVELLA\" import ") + strict.option + " " + c.file);
      EXPECT_EQ(outcome.status, strict.status) << strict.option << ": " << outcome.err;
      // A refused import leaves no card file; one let through has the same cards.
      EXPECT_EQ(std::filesystem::exists(refused.File("vant.m")), strict.status == 0) << strict.option;
      if (strict.status == 0) {
        EXPECT_EQ(RunIn(refused.path(), "\"$NORVELLA\" export").out, rows) << strict.option;
      } else {
        EXPECT_NE(outcome.err.find("nothing was imported"), std::string::npos) << strict.option;
      }
    }
  }
}

// The photo's kept vCard holds every base64 line of it, as export --vcard writes it.
TEST(ContactFilesE2E, AnUnindentedPhotoIsKeptWhole) {
  Folder folder;
  ASSERT_EQ(RunIn(folder.path(), "\"$NORVELLA\" import " + Quote(Fixture("photo21.vcf"))).status, 0);
  const Outcome exported = RunIn(folder.path(), "\"$NORVELLA\" export --vcard");
  std::string unfolded;
  for (size_t at = 0; at < exported.out.size(); ++at) {
    if (exported.out.compare(at, 3, "\r\n ") == 0) {
      at += 2;
    } else {
      unfolded += exported.out[at];
    }
  }
  std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAgGBgcGBQgH";
  for (int k = 0; k < 6; ++k) photo += "BwgJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIs";
  EXPECT_NE(unfolded.find(photo + "\r\n"), std::string::npos) << exported.out;
}

// In a folder, a file of nested cards keeps no vCards (its texts do not pair with its
// cards); the file after it still keeps its own, with its UID.
TEST(ContactFilesE2E, AFileOfNestedCardsLeavesTheNextFilesVCardsKept) {
  Folder folder;
  std::filesystem::create_directory(folder.File("book"));
  std::filesystem::copy_file(Fixture("nested.vcf"), folder.File("book/1.vcf"));
  WriteFile(folder.File("book/2.vcf"),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:kept-uid-2\r\nFN:Ola Berg\r\nEND:VCARD\r\n");
  const Outcome imported = RunIn(folder.path(), "\"$NORVELLA\" import book");
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out.substr(0, 17), "3 cards imported:");
  const Outcome exported = RunIn(folder.path(), "\"$NORVELLA\" export --vcard");
  EXPECT_NE(exported.out.find("UID:kept-uid-2\r\n"), std::string::npos) << exported.out;
}

// The import-strict setting does what the option does, and the option wins over it.
TEST(ContactFilesE2E, TheStrictSettingAndTheOption) {
  struct Case {
    const char* command;
    int status;
  };
  const Case cases[] = {
      {"--set import-strict=letters import nested.vcf", 1},
      {"--set import-strict=text import nested.vcf", 0},
      {"--set import-strict=letters import --strict nested.vcf", 0},
      {"--set import-strict=text import photo21.vcf", 1},
      {"--set import-strict=off import photo21.vcf", 0},
      {"import --strict=all nested.vcf", 2},
  };
  for (const Case& c : cases) {
    Folder folder;
    for (const char* file : {"nested.vcf", "photo21.vcf"})
      std::filesystem::copy_file(Fixture(file), folder.File(file));
    const Outcome outcome = RunIn(folder.path(), std::string("\"$NORVELLA\" ") + c.command);
    EXPECT_EQ(outcome.status, c.status) << c.command << ": " << outcome.err;
    EXPECT_EQ(std::filesystem::exists(folder.File("vant.m")), c.status == 0) << c.command;
  }
}

}  // namespace
}  // namespace norvella::e2e
