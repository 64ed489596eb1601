// Other programs' vCards (tests/contacts/vcard/public: phones', Outlook's, Gmail's...)
// through the real binary, judged by readers we did not write: PublicVCards.py splits
// each fixture with python3-vobject, reads the cards from vant.m as code page 437, and
// reads the exported vCards with vobject. It prints a line for each property that went
// astray and a last line "checked: ..."; so the output is that one line when all is well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "e2e/Commands.h"

namespace norvella::e2e {
namespace {

// Every export of every fixture is read whole: Lotus Notes's PROFILE:VCard, which vobject
// takes for a second BEGIN, and Android's picture cut short (1169 base64 characters, one
// more than a multiple of four, which vobject fails to decode) are left out of exports.
struct Fixture {
  const char* file;
  int cards;
};

// Every file of the folder, with the number of vCards in it.
constexpr Fixture kFixtures[] = {
    {"John_Doe_ANDROID.vcf", 6},
    {"John_Doe_BLACK_BERRY.vcf", 1},
    {"John_Doe_EVOLUTION.vcf", 1},
    {"John_Doe_GMAIL.vcf", 1},
    {"John_Doe_IPHONE.vcf", 1},
    {"John_Doe_LOTUS_NOTES.vcf", 1},
    {"John_Doe_MAC_ADDRESS_BOOK.vcf", 1},
    {"John_Doe_MS_OUTLOOK.vcf", 1},
    {"gmail-list.vcf", 3},
    {"gmail-single.vcf", 1},
    {"gmail-single2.vcf", 1},
    {"outlook-2003.vcf", 1},
    {"outlook-2007.vcf", 1},
    {"thunderbird-MoreFunctionsForAddressBook-extension.vcf", 1},
};

std::string FixturePath(const Fixture& fixture) {
  return std::string(NORVELLA_PUBLIC_VCARDS) + "/" + fixture.file;
}

// The checking script run with the system's Python, the one vobject is installed for.
std::string Check(const std::string& mode, const std::string& fixture, const std::string& second,
                  const std::string& third) {
  return "/usr/bin/python3 " + Quote(NORVELLA_PUBLIC_VCARDS_CHECK) + " " + mode + " " + Quote(fixture) + " " +
         Quote(second) + " " + Quote(third);
}

TEST(PublicVCardsE2E, TheTableNamesEveryFixture) {
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(NORVELLA_PUBLIC_VCARDS))
    files += entry.path().extension() == ".vcf";
  EXPECT_EQ(files, std::size(kFixtures));
}

// Every property of every vCard is on its card (its text there) or named in a loss line
// (by name, or its text quoted as left out), and --strict refuses exactly the files
// with a loss line, leaving no card file behind.
TEST(PublicVCardsE2E, EveryPropertyPlacedOrReportedAndStrictRefusesTheLosses) {
  int strictRefused = 0;
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.file);
    Folder folder;
    const Outcome imported = RunIn(folder.path(), "\"$NORVELLA\" import " + Quote(FixturePath(fixture)));
    ASSERT_EQ(imported.status, 0) << imported.err;
    WriteFile(folder.File("losses"), imported.err);
    const Outcome placed = RunIn(
        folder.path(), Check("placed", FixturePath(fixture), folder.File("vant.m"), folder.File("losses")));
    EXPECT_EQ(placed.err, "");
    int cards = -1, placedCount = -1, reported = -1, structural = -1, read = -1;
    if (std::sscanf(placed.out.c_str(), "checked: %d cards, %d placed, %d reported, %d structural\n%n",
                    &cards, &placedCount, &reported, &structural, &read) != 4 ||
        read != static_cast<int>(placed.out.size())) {
      ADD_FAILURE() << placed.out << imported.err;
      continue;
    }
    EXPECT_EQ(cards, fixture.cards);
    EXPECT_GT(placedCount, 0);
    const bool listed = imported.err.find(": card ") != std::string::npos;
    // What the script found reported must have been told; --strict must refuse the cards
    // the summary says lost text, and --strict=letters every card listed.
    EXPECT_TRUE(reported == 0 || listed);
    const bool lost = imported.out.find(" lost text (listed above)") != std::string::npos;
    EXPECT_TRUE(listed || !lost);

    Folder strict;
    const Outcome refused =
        RunIn(strict.path(), "\"$NORVELLA\" import --strict " + Quote(FixturePath(fixture)));
    EXPECT_EQ(refused.status, lost ? 1 : 0) << refused.err;
    EXPECT_EQ(std::filesystem::exists(strict.File("vant.m")), !lost);
    if (lost) {
      ++strictRefused;
      EXPECT_NE(refused.err.find("nothing was imported: with --strict"), std::string::npos) << refused.err;
    } else {
      EXPECT_EQ(ReadFile(strict.File("vant.m")), ReadFile(folder.File("vant.m")));
    }
    Folder letters;
    const Outcome lettersRefused =
        RunIn(letters.path(), "\"$NORVELLA\" import --strict=letters " + Quote(FixturePath(fixture)));
    EXPECT_EQ(lettersRefused.status, listed ? 1 : 0) << lettersRefused.err;
    EXPECT_EQ(std::filesystem::exists(letters.File("vant.m")), !listed);
  }
  // Gmail's list of three plain contacts loses nothing; every other file loses something.
  EXPECT_EQ(strictRefused, static_cast<int>(std::size(kFixtures)) - 1);
}

// The imported cards exported as vCard: every phone (with a digit), e-mail address, web
// address and organisation that is on a card comes out as TEL, EMAIL, URL and ORG as
// vobject reads them, and no town, region or postcode of the fixture's addresses stands
// in an ADR street. The cards are exported alone, as the program writes a card it has
// no vCard of.
TEST(PublicVCardsE2E, ExportPutsFieldsWhereReadersLook) {
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.file);
    Folder folder;
    ASSERT_EQ(RunIn(folder.path(), "\"$NORVELLA\" import " + Quote(FixturePath(fixture))).status, 0);
    std::filesystem::create_directory(folder.File("alone"));
    std::filesystem::copy_file(folder.File("vant.m"), folder.File("alone/vant.m"));
    const std::string expected = "checked: " + std::to_string(fixture.cards) + " cards, ";
    for (const char* option : {"--vcard", "--vcard=4.0"}) {
      const Outcome exported = RunIn(folder.File("alone"), std::string("\"$NORVELLA\" export ") + option);
      ASSERT_EQ(exported.status, 0) << exported.err;
      WriteFile(folder.File("alone.vcf"), exported.out);
      const Outcome fields = RunIn(folder.path(), Check("fields", FixturePath(fixture), folder.File("vant.m"),
                                                        folder.File("alone.vcf")));
      EXPECT_EQ(fields.out.substr(0, expected.size()), expected)
          << option << ": " << fields.out << fields.err;
      EXPECT_EQ(std::count(fields.out.begin(), fields.out.end(), '\n'), 1) << option << ": " << fields.out;
    }
  }
}

// With the vCard kept from the import, export writes that vCard in the version asked
// for, whatever version the phone or program wrote (2.1 with quoted-printable, bare
// types and CR CR LF line ends among them): vobject reads it, finds in it every property
// of the fixture with its value, types and other parameters, and finds TEL, EMAIL, URL
// and ORG as on the card.
TEST(PublicVCardsE2E, KeptVCardsInTheVersionAskedFor) {
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.file);
    Folder folder;
    ASSERT_EQ(RunIn(folder.path(), "\"$NORVELLA\" import " + Quote(FixturePath(fixture))).status, 0);
    struct Export {
      const char* option;
      const char* version;
    };
    for (const Export& asked : {Export{"--vcard", "3.0"}, Export{"--vcard=4.0", "4.0"}}) {
      SCOPED_TRACE(asked.option);
      const Outcome exported = RunIn(folder.path(), std::string("\"$NORVELLA\" export ") + asked.option);
      ASSERT_EQ(exported.status, 0) << exported.err;
      WriteFile(folder.File("kept.vcf"), exported.out);
      const Outcome kept =
          RunIn(folder.path(), Check("kept", FixturePath(fixture), asked.version, folder.File("kept.vcf")));
      EXPECT_EQ(kept.status, 0) << kept.err;
      // Only the last line when nothing went astray.
      int keptCards = -1, properties = -1, keptRead = -1;
      EXPECT_TRUE(std::sscanf(kept.out.c_str(), "kept: %d cards, %d properties\n%n", &keptCards, &properties,
                              &keptRead) == 2 &&
                  keptRead == static_cast<int>(kept.out.size()) && keptCards == fixture.cards &&
                  properties > 0)
          << kept.out << kept.err;
      const Outcome fields = RunIn(folder.path(), Check("fields", FixturePath(fixture), folder.File("vant.m"),
                                                        folder.File("kept.vcf")));
      const std::string expected =
          std::string("checked: ").append(std::to_string(fixture.cards)).append(" cards, ");
      EXPECT_EQ(fields.out.substr(0, expected.size()), expected) << fields.out << fields.err;
      EXPECT_EQ(std::count(fields.out.begin(), fields.out.end(), '\n'), 1) << fields.out;
    }
  }
}

// Import, then export from the cards alone (no store, as a card typed here is exported):
// every TEL, EMAIL, URL, BDAY, ORG, ADR (street, town, postcode) and NOTE whose value is on
// a card comes back in the same property, in 3.0 and in 4.0. The figures over all the
// fixtures are printed: of the values on the cards, how many came back, and how many the
// fixtures held. N is counted and not required: where a fixture's N and FN disagree
// (Lotus Notes's "Mr. Doe John I Johny") the card holds FN alone.
TEST(PublicVCardsE2E, ImportThenExportAloneGivesEveryValueBackInItsProperty) {
  constexpr const char* kKinds[] = {"TEL", "EMAIL", "URL", "BDAY", "ORG", "ADR", "NOTE", "N"};
  constexpr size_t kRequired = std::size(kKinds) - 1;
  for (const char* option : {"--vcard", "--vcard=4.0"}) {
    SCOPED_TRACE(option);
    int back[std::size(kKinds)] = {}, onCards[std::size(kKinds)] = {}, held[std::size(kKinds)] = {};
    for (const Fixture& fixture : kFixtures) {
      SCOPED_TRACE(fixture.file);
      Folder folder;
      ASSERT_EQ(RunIn(folder.path(), "\"$NORVELLA\" import " + Quote(FixturePath(fixture))).status, 0);
      std::filesystem::create_directory(folder.File("alone"));
      std::filesystem::copy_file(folder.File("vant.m"), folder.File("alone/vant.m"));
      const Outcome exported = RunIn(folder.File("alone"), std::string("\"$NORVELLA\" export ") + option);
      ASSERT_EQ(exported.status, 0) << exported.err;
      WriteFile(folder.File("alone.vcf"), exported.out);
      const Outcome checked = RunIn(folder.path(), Check("back", FixturePath(fixture), folder.File("vant.m"),
                                                         folder.File("alone.vcf")));
      EXPECT_EQ(checked.err, "");
      // Only the last line when every value came back, but for N's.
      int lines = 0;
      for (size_t at = 0; (at = checked.out.find('\n', at)) != std::string::npos; ++at)
        lines += checked.out.substr(0, at).ends_with(" not back in N") ? 0 : 1;
      ASSERT_EQ(lines, 1) << checked.out;
      const size_t figuresAt = checked.out.rfind("\nback: ") + 1;  // 0 when it is the only line
      ASSERT_TRUE(checked.out.compare(figuresAt, 6, "back: ") == 0) << checked.out;
      const std::string figuresLine = checked.out.substr(figuresAt);
      for (size_t k = 0; k < std::size(kKinds); ++k) {
        const std::string name = std::string(" ") + kKinds[k] + " ";
        const size_t at = figuresLine.find(name);
        int b = -1, o = -1, h = -1;
        ASSERT_TRUE(at != std::string::npos &&
                    std::sscanf(figuresLine.c_str() + at + name.size(), "%d/%d of %d", &b, &o, &h) == 3)
            << checked.out;
        if (k < kRequired) {
          EXPECT_EQ(b, o) << kKinds[k] << ": " << checked.out;
        }
        back[k] += b, onCards[k] += o, held[k] += h;
      }
    }
    std::string figures;
    for (size_t k = 0; k < std::size(kKinds); ++k) {
      figures += std::string(k == 0 ? "" : ", ") + kKinds[k] + " " + std::to_string(back[k]) + "/" +
                 std::to_string(onCards[k]) + " of " + std::to_string(held[k]);
    }
    std::printf("back from the cards alone (%s): %s\n", option, figures.c_str());
    // Something of every kind is on a card, so that no figure holds for want of values.
    for (size_t k = 0; k < kRequired; ++k) EXPECT_GT(onCards[k], 0) << kKinds[k];
  }
}

// Every export of every fixture, kept vCards and cards alone, 3.0 and 4.0, as a vCard
// folder: khard, given a private configuration, reads each whole and lists every contact.
TEST(PublicVCardsE2E, KhardReadsEveryExportedFolder) {
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.file);
    Folder folder;
    ASSERT_EQ(RunIn(folder.path(), "\"$NORVELLA\" import " + Quote(FixturePath(fixture))).status, 0);
    std::filesystem::create_directory(folder.File("alone"));
    std::filesystem::copy_file(folder.File("vant.m"), folder.File("alone/vant.m"));
    struct Export {
      const char* from;
      const char* option;
    };
    const Export exports[] = {{"", ""}, {"", " --vcard=4.0"}, {"alone", ""}, {"alone", " --vcard=4.0"}};
    int book = 0;
    for (const Export& e : exports) {
      SCOPED_TRACE(std::string(e.from) + e.option);
      const std::string from = folder.File(e.from);
      const std::string vdir = folder.File("book" + std::to_string(++book));
      const Outcome exported = RunIn(from, "\"$NORVELLA\" export --vdir " + Quote(vdir) + e.option);
      ASSERT_EQ(exported.status, 0) << exported.err;
      WriteFile(folder.File("khard.conf"), "[addressbooks]\n[[book]]\npath = " + vdir +
                                               "\n[general]\ndefault_action = list\neditor = /bin/false\n"
                                               "merge_editor = /bin/false\n");
      const Outcome listed = RunIn(folder.path(), "khard -c khard.conf list --parsable");
      EXPECT_EQ(listed.status, 0) << listed.err;
      EXPECT_EQ(listed.err, "");
      EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), fixture.cards) << listed.out;
    }
  }
}

// Hand-made contacts, one per country the layout writes an address for, through the real
// program: imported, exported from the cards alone, read by vobject; every value is on
// its card and comes back in its property, the address's street, town and postcode in
// their fields.
TEST(PublicVCardsE2E, HandMadeContactsOfEveryCountryComeBack) {
  struct Country {
    const char* name;
    const char* family;
    const char* given;
    const char* town;
    const char* region;
    const char* postcode;
    const char* country;
  };
  constexpr Country kCountries[] = {
      {"Anna Smith", "Smith", "Anna", "Springfield", "IL", "62704", "USA"},
      {"Luc Tremblay", "Tremblay", "Luc", "Ottawa", "ON", "K1A 0B1", "Canada"},
      {"Kim Lee", "Lee", "Kim", "Sydney", "NSW", "2000", "Australia"},
      {"Peter Jones", "Jones", "Peter", "Cambridge", "Cambridgeshire", "CB2 1TN", "United Kingdom"},
      {"Siobhan Murphy", "Murphy", "Siobhan", "Dublin 2", "", "D02 X285", "Ireland"},
      {"Eva Huber", "Huber", "Eva", "Wien", "", "1010", "Austria"},
      {"Marco Rossi", "Rossi", "Marco", "Roma", "RM", "00184", "Italy"},
      {"Sanne de Vries", "de Vries", "Sanne", "Amsterdam", "", "1015 CJ", "Netherlands"},
      {"Jana Novakova", "Novakova", "Jana", "Praha 1", "", "110 00", "Czech Republic"},
      {"José García López", "García López", "José", "Madrid", "", "28013", "Spain"},
      {"Juan Pérez Hernández", "Pérez Hernández", "Juan", "Ciudad de México", "CDMX", "06600", "Mexico"},
      {"Bo Berg", "Berg", "Bo", "Stockholm", "", "114 55", "Sweden"},
  };
  std::string text;
  int k = 0;
  for (const Country& c : kCountries) {
    ++k;
    text += std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:") + c.name + "\r\nN:" + c.family + ";" + c.given +
            ";;;\r\nORG:Acme Tools\r\nADR;TYPE=WORK:;;Main Street " + std::to_string(k) + ";" + c.town + ";" +
            c.region + ";" + c.postcode + ";" + c.country + "\r\nTEL;TYPE=CELL:+1 312 555 01" +
            std::to_string(10 + k) + "\r\nEMAIL;TYPE=WORK:p" + std::to_string(k) +
            "@example.com\r\nURL:https://example.com/" + std::to_string(k) +
            "\r\nBDAY:1980-05-17\r\nNOTE:Likes tea\\nCall after 6\r\nEND:VCARD\r\n";
  }
  Folder folder;
  WriteFile(folder.File("countries.vcf"), text);
  const Outcome imported = RunIn(folder.path(), "\"$NORVELLA\" import countries.vcf");
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err, "");  // everything found room on its card
  std::filesystem::create_directory(folder.File("alone"));
  std::filesystem::copy_file(folder.File("vant.m"), folder.File("alone/vant.m"));
  const std::string all = std::to_string(std::size(kCountries));
  for (const char* option : {"--vcard", "--vcard=4.0"}) {
    SCOPED_TRACE(option);
    const Outcome exported = RunIn(folder.File("alone"), std::string("\"$NORVELLA\" export ") + option);
    ASSERT_EQ(exported.status, 0) << exported.err;
    WriteFile(folder.File("alone.vcf"), exported.out);
    const Outcome checked = RunIn(folder.path(), Check("back", folder.File("countries.vcf"),
                                                       folder.File("vant.m"), folder.File("alone.vcf")));
    std::string expected = "back:";
    for (const char* kind : {"TEL", "EMAIL", "URL", "BDAY", "ORG", "ADR", "NOTE", "N"})
      expected += std::string(*kind == 'T' ? " " : ", ") + kind + " " + all + "/" + all + " of " + all;
    EXPECT_EQ(checked.out, expected + "\n") << checked.err;
  }
}

}  // namespace
}  // namespace norvella::e2e
