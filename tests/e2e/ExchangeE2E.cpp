// export and import through the real binary: a pipe from one folder into another, the
// exit statuses and messages of the command line, and both beside the program running
// in tmux in the same folder (import refused, export reading the saved cards).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "e2e/Cards.h"
#include "e2e/Commands.h"
#include "e2e/Tmux.h"

namespace norvella::e2e {
namespace {

TEST(ExchangeE2E, PipeFromOneFolderIntoAnother) {
  Folder from, to;
  const std::string live1 = Record({"Smith, John", "12 \"Elm\" Road", "", "", "", "", "", "", "back"});
  const std::string deleted = Record({"Deleted", "old"});
  const std::string live2 =
      Record({"Caf\x82 \xAB", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "z"});
  WriteFile(from.File("vant.m"), live1 + deleted + live2);
  WriteFile(from.File("vant.d"), " 2 \r\n");

  const Outcome piped =
      RunIn(from.path(), "\"$NORVELLA\" export | (cd " + Quote(to.path()) + " && \"$NORVELLA\" import -)");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "2 cards imported: 0 into freed records, 2 added at the end\n");
  EXPECT_EQ(ReadFile(to.File("vant.m")), live1 + live2);
  EXPECT_EQ(ReadFile(to.File("vant.d")), "");

  // The export with --all holds the deleted record, which import refuses by its row;
  // nothing is imported then.
  const Outcome csv = RunIn(from.path(), "\"$NORVELLA\" export --all > all.csv");
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(ReadFile(from.File("all.csv")).substr(0, 8), "record,f");
  const Outcome refused = RunIn(from.path(), "\"$NORVELLA\" import all.csv");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.substr(0, 75),
            "norvella: all.csv: row 3, column front1: the line is \"Deleted\" alone, the m");
  EXPECT_EQ(ReadFile(from.File("vant.m")), live1 + deleted + live2);

  // A second import of the live cards fills the freed record first.
  const Outcome live = RunIn(from.path(), "\"$NORVELLA\" export > live.csv");
  EXPECT_EQ(live.status, 0) << live.err;
  const Outcome again = RunIn(from.path(), "\"$NORVELLA\" import live.csv");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "2 cards imported: 1 into a freed record, 1 added at the end\n");
  EXPECT_EQ(ReadFile(from.File("vant.m")), live1 + live1 + live2 + live2);
  EXPECT_EQ(ReadFile(from.File("vant.d")), "");
}

// Sync into a card folder that has no card files yet makes them, as import does, and
// takes the vCard folder's contacts in.
TEST(ExchangeE2E, SyncIntoAFolderWithoutCardFilesMakesThem) {
  Folder folder;
  std::filesystem::create_directory(folder.File("vdir"));
  WriteFile(folder.File("vdir/hans.vcf"),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:hans\r\nFN:Hans Berg\r\nEND:VCARD\r\n");
  const Outcome sync = RunIn(folder.path(), "\"$NORVELLA\" sync vdir");
  EXPECT_EQ(sync.status, 0) << sync.err;
  EXPECT_EQ(sync.out.substr(0, 40), "sync vdir: cards 0 updated, 1 added, 0 d") << sync.out;
  EXPECT_NE(ReadFile(folder.File("vant.m")).find("Hans Berg"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder.File("vant.d")));
}

// The synced folder imported into its own card folder, as a folder and one file of it:
// no card is added, a contact changed there updates its card, and the next sync writes
// nothing, the folder's files byte for byte as they were.
TEST(ExchangeE2E, TheSyncedFolderImportedIntoItsCardFolderAddsNoCopies) {
  Folder folder;
  std::filesystem::create_directory(folder.File("vdir"));
  WriteFile(folder.File("vant.m"), Record({"Ada Lind", "Storgatan 1"}) + Record({"Bo Dahl"}));
  for (const char* name : {"carl", "dan", "eva"}) {
    WriteFile(folder.File("vdir/" + std::string(name) + ".vcf"),
              "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + std::string(name) + "\r\nFN:" + name +
                  " Berg\r\nTEL:123\r\nEND:VCARD\r\n");
  }
  const Outcome synced = RunIn(folder.path(), "\"$NORVELLA\" sync vdir");
  ASSERT_EQ(synced.status, 0) << synced.err;
  ASSERT_EQ(synced.out.substr(0, 69), "sync vdir: cards 0 updated, 3 added, 0 deleted; files 0 written, 2 ad")
      << synced.out;
  auto files = [&] {
    std::map<std::string, std::string> content;
    for (const auto& entry : std::filesystem::directory_iterator(folder.File("vdir")))
      content[entry.path().filename()] = ReadFile(entry.path());
    return content;
  };
  const std::string cards = ReadFile(folder.File("vant.m"));
  const auto filesBefore = files();
  ASSERT_EQ(filesBefore.size(), 5u);

  const char* kNothingNew =
      "5 contacts imported: 0 added (0 into freed records, 0 at the end), 0 updated, 5 already here\n";
  const Outcome folderImport = RunIn(folder.path(), "\"$NORVELLA\" import vdir");
  EXPECT_EQ(folderImport.status, 0) << folderImport.err;
  EXPECT_EQ(folderImport.out, kNothingNew);
  const Outcome fileImport = RunIn(folder.path(), "\"$NORVELLA\" import vdir/dan.vcf");
  EXPECT_EQ(fileImport.status, 0) << fileImport.err;
  EXPECT_EQ(fileImport.out,
            "1 contact imported: 0 added (0 into freed records, 0 at the end), 0 updated, 1 already here\n");
  EXPECT_EQ(ReadFile(folder.File("vant.m")), cards);

  // A contact changed there, as a server's change reaches the folder: the import takes it
  // into its card, and the sync after it finds both sides agree.
  WriteFile(folder.File("vdir/eva.vcf"),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:eva\r\nFN:eva Berg\r\nTEL:456\r\nEND:VCARD\r\n");
  const auto filesChanged = files();
  const Outcome update = RunIn(folder.path(), "\"$NORVELLA\" import vdir");
  EXPECT_EQ(update.status, 0) << update.err;
  EXPECT_EQ(update.out,
            "5 contacts imported: 0 added (0 into freed records, 0 at the end), 1 updated, 4 already here\n");
  const std::string updated = ReadFile(folder.File("vant.m"));
  EXPECT_EQ(updated.size(), cards.size());
  EXPECT_NE(updated.find("456"), std::string::npos);

  const Outcome again = RunIn(folder.path(), "\"$NORVELLA\" sync vdir");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(
      again.out,
      "sync vdir: cards 0 updated, 0 added, 0 deleted; files 0 written, 0 added, 0 removed; 0 conflicts\n");
  EXPECT_EQ(files(), filesChanged);
  EXPECT_EQ(ReadFile(folder.File("vant.m")), updated);
  // And --as-new adds them all again, as copies.
  const Outcome copies = RunIn(folder.path(), "\"$NORVELLA\" import --as-new vdir");
  EXPECT_EQ(copies.status, 0) << copies.err;
  EXPECT_EQ(copies.out, "5 cards imported: 0 into freed records, 5 added at the end\n");
  EXPECT_EQ(ReadFile(folder.File("vant.m")).size(), 2 * cards.size());
}

#define kTryHelp "Try \"norvella --help\" for more information.\n"

TEST(ExchangeE2E, ExitStatusAndMessages) {
  Folder folder;
  WriteFile(folder.File("bad.csv"),
            "front1,back1\r\nok,fine\r\n" + std::string(49, 'x') + ",\r\nx,price 5\xE2\x82\xAC\r\n");
  WriteFile(folder.File("escape.csv"), "front1,\x1b]0;owned\x07\x1b[2J\r\n");
  struct Case {
    const char* command;
    int status;
    const char* err;  // the start of standard error
  };
  const Case cases[] = {
      {"\"$NORVELLA\" export", 1, "norvella: no card file (vant.m) in "},
      {"\"$NORVELLA\" import missing.csv", 1,
       "norvella: missing.csv: No such file or directory\nnorvella: nothing was imported\n"},
      {"\"$NORVELLA\" import bad.csv", 1,
       "norvella: bad.csv: row 3, column front1: the text is 49 characters long, and a card line holds 48\n"
       "norvella: bad.csv: row 4, column back1: character 8, \"\xE2\x82\xAC\" (U+20AC), has no code"},
      // Outside text reaches the terminal with its control characters made visible.
      {"\"$NORVELLA\" import escape.csv", 1,
       "norvella: escape.csv: row 1, column 2: unknown column \"\\x1B]0;owned\\x07\\x1B[2J\" (the columns"},
      {"\"$NORVELLA\" import \"$(printf 'gone\\033[2J.csv')\"", 1,
       "norvella: gone\\x1B[2J.csv: No such file or directory\nnorvella: nothing was imported\n"},
      {"\"$NORVELLA\" export --none", 2, "norvella: unknown argument \"--none\"\n" kTryHelp},
      {"\"$NORVELLA\" export --all more", 2, "norvella: unknown argument \"more\"\n" kTryHelp},
      {"\"$NORVELLA\" import", 2,
       "norvella: import needs an argument: norvella import [--strict[=letters]] [--as-new] "
       "FILE|DIR|-\n" kTryHelp},
      {"\"$NORVELLA\" import --all", 2, "norvella: unknown argument \"--all\"\n" kTryHelp},
      {"\"$NORVELLA\" import a.csv b.csv", 2, "norvella: unknown argument \"b.csv\"\n" kTryHelp},
      {"\"$NORVELLA\" send", 2, "norvella: unknown argument \"send\"\n" kTryHelp},
      {"\"$NORVELLA\" -C missing export", 1, "norvella: card folder missing: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunIn(folder.path(), c.command);
    EXPECT_EQ(outcome.status, c.status) << c.command;
    EXPECT_EQ(outcome.err.substr(0, std::string(c.err).size()), c.err) << c.command;
    // Bad usage is told in exactly the two lines.
    if (c.status == 2) {
      EXPECT_EQ(outcome.err, c.err) << c.command;
    }
  }
  // Nothing of the failed commands reached the folder.
  EXPECT_FALSE(std::filesystem::exists(folder.File("vant.m")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("vant.d")));

  const Outcome help = RunIn(folder.path(), "\"$NORVELLA\" --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("norvella [-C DIR] export [--all | --vcard[=VERSION] | --vdir DIR]"),
            std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("norvella [-C DIR] import [--strict[=letters]] [--as-new] FILE|DIR|-"),
            std::string::npos)
      << help.out;
  EXPECT_EQ(RunIn(folder.path(), "\"$NORVELLA\" -h").out, help.out);
  const Outcome version = RunIn(folder.path(), "\"$NORVELLA\" -V");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.substr(0, 9), "norvella ");
}

// Past the file size limit (ulimit -f) every command that writes says "File too large"
// and fails, rather than being killed by SIGXFSZ in the middle of a write.
TEST(ExchangeE2E, AFileSizeLimitIsToldNotAKill) {
  Folder folder;
  std::string csv = "front1,back1\r\n";
  for (int k = 1; k <= 200; ++k) csv += "card " + std::to_string(k) + ",back " + std::to_string(k) + "\r\n";
  WriteFile(folder.File("cards.csv"), csv);
  ASSERT_EQ(RunIn(folder.path(), "\"$NORVELLA\" import cards.csv").status, 0);
  const std::pair<const char*, const char*> cases[] = {
      {"\"$NORVELLA\" export >out.csv", "norvella: standard output: File too large\n"},
      {"\"$NORVELLA\" export --vcard >out.vcf", "norvella: standard output: File too large\n"},
      // the vdir's files fit; the sync store that records them does not
      {"\"$NORVELLA\" export --vdir vdir", "norvella: norvella-sync.db: disk I/O error\n"},
      {"\"$NORVELLA\" import cards.csv",
       "norvella: vant.m: File too large; the card file and the free-slot file are as they were\n"
       "norvella: nothing was imported\n"},
  };
  for (const auto& [command, err] : cases) {
    // 4 blocks of 512 bytes: less than the export, and less than what vant.m grows to.
    const Outcome outcome = RunIn(folder.path(), std::string("ulimit -f 4; ") + command);
    EXPECT_EQ(outcome.status, 1) << command;
    EXPECT_EQ(outcome.err, err) << command;
  }
}

// The program holds the cards only while it changes them: import beside it adds its card
// at once, export reads the card just saved, and the program's counter follows the file.
TEST(ExchangeE2E, BesideTheRunningProgram) {
  TmuxSession tmux;
  ASSERT_TRUE(StartProgram(tmux)) << tmux.Screen();
  ASSERT_TRUE(EnterCard(tmux, "smith", 1)) << tmux.Screen();
  WriteFile(tmux.File("new.csv"), "front1\r\nJones\r\n");
  const std::string cards = ReadFile(tmux.File("vant.m"));

  const Outcome imported = RunIn(tmux.folder(), "\"$NORVELLA\" import new.csv");
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), cards + Record({"Jones"}));
  EXPECT_TRUE(tmux.WaitFor("***2")) << tmux.Screen();

  const Outcome exported = RunIn(tmux.folder(), "\"$NORVELLA\" export");
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find("\r\n1,Smith,,"), std::string::npos) << exported.out;
  EXPECT_NE(exported.out.find("\r\n2,Jones,,"), std::string::npos) << exported.out;

  // The program's next card goes after the imported one, never over it.
  ASSERT_TRUE(EnterCard(tmux, "brown", 3)) << tmux.Screen();
  tmux.Text("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Screen();
  EXPECT_EQ(ReadFile(tmux.File("vant.m")), cards + Record({"Jones"}) + Record({"Brown"}));
}

}  // namespace
}  // namespace norvella::e2e
