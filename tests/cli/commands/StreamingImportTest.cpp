// Import as it streams: the cards go to the file block by block while the rows are still
// being read, and a bad row met after the first blocks are written puts both files back
// byte for byte, with the message naming the row and the column; a good file adds every
// card where SaveCard would put it, freed records first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <map>

#include "base/WriteSteps.h"
#include "cli/commands/ImportCommand.h"
#include "contacts/sync/SyncStore.h"
#include "storage/CardAdding.h"
#include "storage/Journal.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

constexpr int kRows = 3000;  // nearly three blocks of cards

// Three cards, record 2 freed.
void MakeFolder(const std::string& folder) {
  WriteFile(folder + "/vant.m", CardFileBytes({"one", kDeletedLine, "three"}));
  WriteFile(folder + "/vant.d", " 2 \r\n");
}

std::string CsvOf(int rows, int badRow) {
  std::string text = "record,front1,back1\r\n";
  for (int row = 2; row <= rows + 1; ++row) {
    const std::string front = row == badRow ? std::string(60, 'x') : "card " + std::to_string(row);
    text += std::to_string(row) + "," + front + ",back of " + std::to_string(row) + "\r\n";
  }
  return text;
}

struct Outcome {
  int status = -1;
  std::string errors;
};

// Runs `norvella import FILE` in the card folder, in a child, its error output kept.
Outcome Import(const std::string& folder, const std::string& csvPath, const std::string& errorsPath) {
  const ChildOutcome child = RunInChild([&](int report) {
    const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errors < 0 || ::dup2(errors, STDERR_FILENO) < 0 || ::chdir(folder.c_str()) != 0) {
      throw std::runtime_error("cannot set the child up");
    }
    const int status = ImportCommand(csvPath);
    std::fflush(stderr);
    Report(report, std::to_string(status));
  });
  return {child.exitCode == 0 ? std::stoi(child.report) : -1, ReadFile(errorsPath)};
}

// Runs `norvella import` of a contact CSV in the card folder, in a child: from the file,
// which is streamed, or from standard input, which is read whole.
Outcome ImportContacts(const std::string& folder, const std::string& csvPath, const std::string& errorsPath,
                       bool fromStandardInput, bool strict, bool asNew = false) {
  const ChildOutcome child = RunInChild([&](int report) {
    const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int input = ::open(csvPath.c_str(), O_RDONLY);
    if (errors < 0 || input < 0 || ::dup2(errors, STDERR_FILENO) < 0 || ::dup2(input, STDIN_FILENO) < 0 ||
        ::chdir(folder.c_str()) != 0) {
      throw std::runtime_error("cannot set the child up");
    }
    const int status = ImportCommand(fromStandardInput ? "-" : csvPath,
                                     strict ? Strictness::kLostText : Strictness::kNone, asNew);
    std::fflush(stderr);
    Report(report, std::to_string(status));
  });
  std::string errors = ReadFile(errorsPath);
  // Both ways name the source alike in the comparison.
  const std::string name = fromStandardInput ? "standard input" : csvPath;
  for (size_t at = errors.find(name); at != std::string::npos; at = errors.find(name, at)) {
    errors.replace(at, name.size(), "SOURCE");
  }
  return {child.exitCode == 0 ? std::stoi(child.report) : -1, errors};
}

// A Google CSV of kRows rows, longer than what import reads before it decides; row
// `oddRow` (counting the header as 1) is `odd`.
std::string GoogleCsvOf(int oddRow, const std::string& odd) {
  std::string text = "First Name,Last Name,E-mail 1 - Value,Notes\r\n";
  for (int row = 2; row <= kRows + 1; ++row) {
    text += row == oddRow
                ? odd
                : "Anna,Berg " + std::to_string(row) + ",anna" + std::to_string(row) + "@example.org,";
    text += "\r\n";
  }
  return text;
}

// Streamed from a file in two passes, a contact CSV gives what the same bytes read whole
// give: the cards, their conversion from Windows-1252 when the whole file says so, and
// the files put back when a late row is wrong or, with --strict, a late card loses text.
TEST(StreamingImport, ContactCsvStreamedAsReadWhole) {
  struct Case {
    const char* what;
    std::string csv;
    bool strict;
    int status;
    const char* found;  // in the card file after a good import, or in the messages
  };
  const Case cases[] = {
      {"UTF-8", GoogleCsvOf(2990, "Hans,M\xC3\xBCller,,"), false, 0, "Hans M\x81ller"},
      {"Windows-1252 after the head", GoogleCsvOf(2990, "Hans,M\xFCller \x96 Sales,,"), false, 0,
       "Hans M\x81ller - Sales"},
      {"a UTF-8 character after a broken byte",
       GoogleCsvOf(5, "Hans,M\xFCller,,") + "Eva,G\xC3\xBCnther,,\r\n", false, 0, "Hans M?ller"},
      {"a late row too long", GoogleCsvOf(2990, "Hans,Berg,,,too far"), false, 1,
       "row 2990, column 5: the row has 5 fields and the header 4"},
      {"a late loss, strict", GoogleCsvOf(2990, "Hans,Berg,,\"1\n2\n3\n4\n5\n6\n7\n8\n9\""), true, 1,
       "row 2990, Hans Berg: left out of the BACK"},
  };
  for (const Case& c : cases) {
    TempFolder sources;
    WriteFile(sources.File("contacts.csv"), c.csv);
    std::string cards[2], list[2], errors[2];
    for (const bool fromStandardInput : {false, true}) {
      TempFolder folder;
      MakeFolder(folder.path());
      const Outcome outcome = ImportContacts(folder.path(), sources.File("contacts.csv"),
                                             sources.File("errors"), fromStandardInput, c.strict);
      EXPECT_EQ(outcome.status, c.status) << c.what << (fromStandardInput ? ", whole" : ", streamed");
      cards[fromStandardInput] = ReadFile(folder.File("vant.m"));
      list[fromStandardInput] = ReadFile(folder.File("vant.d"));
      errors[fromStandardInput] = outcome.errors;
      const std::string& where = c.status == 0 ? cards[fromStandardInput] : outcome.errors;
      EXPECT_NE(where.find(c.found), std::string::npos) << c.what << ": " << outcome.errors;
      EXPECT_FALSE(FileExists(JournalPathFor(folder.File("vant.m")))) << c.what;
    }
    EXPECT_TRUE(cards[0] == cards[1]) << c.what;
    EXPECT_EQ(list[0], list[1]) << c.what;
    EXPECT_EQ(errors[0], errors[1]) << c.what;
    if (c.status != 0) {
      EXPECT_EQ(cards[0].size(), 3 * kRecordSize) << c.what;
      continue;
    }
    // The rows' cards in row order, though a few workers lay them out: row 2 into the
    // freed record 2, the others after the three cards there were.
    for (int row = 2; row <= kRows + 1; ++row) {
      const size_t record = row == 2 ? 1 : static_cast<size_t>(row);
      ASSERT_GE(cards[0].size(), (record + 1) * kRecordSize) << c.what;
      const std::string line = cards[0].substr(record * kRecordSize, kLineLength);
      if (line.starts_with("Anna")) {
        ASSERT_EQ(line, MakeCard({"Anna Berg " + std::to_string(row)}).Line(1)) << c.what << ", row " << row;
      }
    }
  }
}

// A vCard file is read in pieces and its cards written as they come; a card that is
// wrong, or with --strict loses text, long after the first pieces puts the files back.
TEST(StreamingImport, AVCardFileWithALateProblemPutsTheFilesBack) {
  auto vcards = [](const std::string& late) {
    std::string text;
    for (int k = 1; k <= kRows; ++k) {
      text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Berg " + std::to_string(k) + "\r\n" +
              (k == 2990 ? late : "") + "END:VCARD\r\n";
    }
    return text;
  };
  struct Case {
    std::string text;
    bool strict;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {vcards("BEGIN:VCARD\r\n"), false, 1, "card 2990 (line 11957): the text ends before its END:VCARD"},
      {vcards("NOTE:" + std::string(500, 'x') + "\r\n"), true, 1, "card 2990, Anna Berg 2990: left out"},
      {vcards(""), false, 0, ""},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    TempFolder sources;
    MakeFolder(folder.path());
    const std::string before = ReadFile(folder.File("vant.m"));
    WriteFile(sources.File("cards.vcf"), c.text);
    const Outcome outcome =
        ImportContacts(folder.path(), sources.File("cards.vcf"), sources.File("errors"), false, c.strict);
    EXPECT_EQ(outcome.status, c.status) << outcome.errors;
    EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
    EXPECT_FALSE(FileExists(JournalPathFor(folder.File("vant.m"))));
    if (c.status != 0) {
      EXPECT_TRUE(ReadFile(folder.File("vant.m")) == before);
      EXPECT_EQ(ReadFile(folder.File("vant.d")), " 2 \r\n");
      // The store the import began for its vCards is gone with it.
      EXPECT_FALSE(FileExists(folder.File("norvella-sync.db")));
    } else {
      EXPECT_EQ(ReadFile(folder.File("vant.m")).size(), static_cast<size_t>(kRows + 2) * kRecordSize);
    }
  }
}

// A vCard file of many pieces, read by several workers, keeps each card's vCard in the
// sync store under the vCard's own UID, at the record its card went to; with --as-new, a
// UID a card before it already took gets a new one (without it, see ImportByUid).
TEST(StreamingImport, AStreamedVCardFileKeepsEachCardsVCardInTheStore) {
  constexpr int kCards = 40'000;  // some 3 MB: several pieces
  auto vcard = [](int k) {
    const int uid = k == 7 ? 3 : k;
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-" + std::to_string(uid) + "\r\nFN:Anna Berg " +
           std::to_string(k) + "\r\nEND:VCARD\r\n";
  };
  std::string text;
  for (int k = 1; k <= kCards; ++k) text += vcard(k);
  TempFolder folder;
  TempFolder sources;
  MakeFolder(folder.path());
  WriteFile(sources.File("cards.vcf"), text);
  const Outcome outcome =
      ImportContacts(folder.path(), sources.File("cards.vcf"), sources.File("errors"), false, false, true);
  ASSERT_EQ(outcome.status, 0) << outcome.errors;

  SyncStore store(folder.File("norvella-sync.db"));
  std::map<std::string, StoredCard> stored = store.Cards();
  EXPECT_EQ(stored.size(), static_cast<size_t>(kCards));
  EXPECT_EQ(stored.count("u-7"), 0u);
  const std::string cards = ReadFile(folder.File("vant.m"));
  // Card 1 took the freed record 2; the rest went on from record 4.
  for (const int k : {1, 2, 3, 6, 8, 12'345, kCards}) {
    ASSERT_EQ(stored.count("u-" + std::to_string(k)), 1u) << k;
    StoredCard& card = stored["u-" + std::to_string(k)];
    const int64_t record = k == 1 ? 2 : k + 2;
    EXPECT_EQ(card.record, record) << k;
    store.Load(card);
    EXPECT_EQ(card.vcard, vcard(k)) << k;
    EXPECT_EQ(card.card, cards.substr(static_cast<size_t>(record - 1) * kRecordSize, kRecordSize)) << k;
  }
  int64_t seventh = 0;
  for (const auto& [uid, card] : stored) {
    if (!uid.starts_with("u-")) seventh = card.record;
  }
  EXPECT_EQ(seventh, 9);
}

// A streamed vCard import killed after each of its write steps, the store's commit
// among them: the next start finds the cards as before or all of them, and the store
// holds the imported vCards only where the cards are in (a kill between the cards'
// journal and the store's commit may cost the vCards, never leave one without its card).
TEST(StreamingImport, AKilledVCardImportLeavesNoVCardWithoutItsCard) {
  constexpr int kCards = 3000;
  std::string text;
  for (int k = 1; k <= kCards; ++k) {
    text += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-" + std::to_string(k) + "\r\nFN:Anna Berg " +
            std::to_string(k) + "\r\nEND:VCARD\r\n";
  }
  TempFolder sources;
  WriteFile(sources.File("cards.vcf"), text);
  auto importKilledAfter = [&](const std::string& folder, int64_t steps) {
    const ChildOutcome child = RunInChild([&](int report) {
      if (::chdir(folder.c_str()) != 0) throw std::runtime_error("cannot enter the folder");
      const int64_t start = WriteStepsDone();
      if (steps >= 0) CrashAfterWriteSteps(steps);
      const int status = ImportCommand(sources.File("cards.vcf"));
      Report(report, std::to_string(status == 0 ? WriteStepsDone() - start : -1));
    });
    return child.exitCode == 0 ? std::stoll(child.report) : int64_t{-1};
  };
  // The vCards the store holds in records.
  auto storedInRecords = [](const std::string& folder) {
    if (!FileExists(folder + "/norvella-sync.db")) return size_t{0};
    size_t held = 0;
    for (const auto& [uid, card] : SyncStore(folder + "/norvella-sync.db").Cards()) held += card.record > 0;
    return held;
  };

  TempFolder complete;
  MakeFolder(complete.path());
  const std::string before = ReadFile(complete.File("vant.m"));
  const int64_t total = importKilledAfter(complete.path(), -1);
  ASSERT_GT(total, 3);
  const std::string after = ReadFile(complete.File("vant.m"));
  ASSERT_EQ(storedInRecords(complete.path()), static_cast<size_t>(kCards));

  int undone = 0, withVCards = 0, withoutVCards = 0;
  for (int64_t n = 0; n < total; ++n) {
    SCOPED_TRACE("killed after " + std::to_string(n) + " of " + std::to_string(total) + " write steps");
    TempFolder folder;
    MakeFolder(folder.path());
    ASSERT_EQ(importKilledAfter(folder.path(), n), -1);
    {
      Storage state;
      OpenStorage(state, folder.path());  // the next start, rolling a journal back
    }
    const std::string found = ReadFile(folder.File("vant.m"));
    ASSERT_TRUE(found == before || found == after) << "the import is neither undone nor complete";
    const size_t stored = storedInRecords(folder.path());
    if (found == before) {
      EXPECT_EQ(stored, 0u);
      ++undone;
    } else {
      EXPECT_TRUE(stored == 0 || stored == static_cast<size_t>(kCards)) << stored;
      ++(stored == 0 ? withoutVCards : withVCards);
    }
  }
  EXPECT_GT(undone, 0);
  EXPECT_GT(withoutVCards, 0);  // the kill at the store's commit, after the cards' journal
  std::cout << "[ kill test ] " << total << " write steps per vCard import: " << undone << " undone, "
            << withoutVCards << " with the cards and no vCards, " << withVCards << " with both\n";
}

TEST(StreamingImport, ABadRowAfterTheFirstBlocksPutsTheFilesBack) {
  TempFolder folder;
  TempFolder sources;
  MakeFolder(folder.path());
  const std::string before = ReadFile(folder.File("vant.m"));
  WriteFile(sources.File("cards.csv"), CsvOf(kRows, 2990));
  const Outcome outcome = Import(folder.path(), sources.File("cards.csv"), sources.File("errors"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors, "norvella: " + sources.File("cards.csv") +
                                ": row 2990, column front1: the text is 60 characters long, and a card line "
                                "holds 48\nnorvella: nothing was imported\n");
  EXPECT_TRUE(ReadFile(folder.File("vant.m")) == before);
  EXPECT_EQ(ReadFile(folder.File("vant.d")), " 2 \r\n");
  EXPECT_FALSE(FileExists(JournalPathFor(folder.File("vant.m"))));

  // Into a folder that had no card files, a refused import leaves none behind.
  TempFolder empty;
  EXPECT_EQ(Import(empty.path(), sources.File("cards.csv"), sources.File("errors")).status, 1);
  EXPECT_FALSE(FileExists(empty.File("vant.m")));
  EXPECT_FALSE(FileExists(empty.File("vant.d")));
}

TEST(StreamingImport, AGoodFileFillsTheFreedRecordThenAppends) {
  TempFolder folder;
  TempFolder sources;
  MakeFolder(folder.path());
  WriteFile(sources.File("cards.csv"), CsvOf(kRows, -1));
  EXPECT_EQ(Import(folder.path(), sources.File("cards.csv"), sources.File("errors")).status, 0);
  std::vector<std::string> expected = {"one", "card 2", "three"};
  for (int row = 3; row <= kRows + 1; ++row) expected.push_back("card " + std::to_string(row));
  const std::string cards = ReadFile(folder.File("vant.m"));
  ASSERT_EQ(cards.size(), static_cast<size_t>(kRows + 2) * kRecordSize);
  for (size_t k = 0; k < expected.size(); ++k) {
    ASSERT_EQ(cards.substr(k * kRecordSize, kLineLength), MakeCard({expected[k]}).Line(1))
        << "record " << k + 1;
  }
  EXPECT_EQ(ReadFile(folder.File("vant.d")), "");
}

// The adder writes the cards as they come, before it is finished; abandoned, it puts
// the files back as they were.
TEST(StreamingImport, TheAdderWritesAsItGoesAndAbandonedPutsBack) {
  TempFolder folder;
  MakeFolder(folder.path());
  const std::string before = ReadFile(folder.File("vant.m"));
  {
    CardAdder adder(folder.File("vant.m"), folder.File("vant.d"));
    for (int k = 0; k < kRows; ++k) adder.Add(MakeCard({"card " + std::to_string(k)}));
    EXPECT_GE(ReadFile(folder.File("vant.m")).size(), before.size() + 2048 * kRecordSize);
    EXPECT_TRUE(FileExists(JournalPathFor(folder.File("vant.m"))));
    adder.Abandon();
  }
  EXPECT_TRUE(ReadFile(folder.File("vant.m")) == before);
  EXPECT_EQ(ReadFile(folder.File("vant.d")), " 2 \r\n");
  EXPECT_FALSE(FileExists(JournalPathFor(folder.File("vant.m"))));
}

// A vCard import while another program holds the sync store, a file streamed or a
// folder read whole: refused before any card is added, the store and the cards as they
// were, and the next import with the store let go takes everything.
TEST(StreamingImport, AVCardImportWithTheStoreInUseAddsNothing) {
  for (const bool folderOfFiles : {false, true}) {
    SCOPED_TRACE(folderOfFiles ? "a folder" : "a file");
    TempFolder sources;
    const std::string vcard = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:eva\r\nFN:Eva Berg\r\nEND:VCARD\r\n";
    std::string source = sources.File("eva.vcf");
    if (folderOfFiles) {
      ::mkdir(sources.File("book").c_str(), 0777);
      source = sources.File("book");
    }
    WriteFile(source + (folderOfFiles ? "/eva.vcf" : ""), vcard);
    TempFolder folder;
    MakeFolder(folder.path());
    const std::string store = folder.File("norvella-sync.db");
    { SyncStore made(store); }
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM cards", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const DataFiles before = ReadDataFiles(folder.path());
    const std::string storeBefore = ReadFile(store);
    WaitForStoreAtMost(100);
    const Outcome refused = Import(folder.path(), source, sources.File("errors"));
    WaitForStoreAtMost(-1);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors,
              "norvella: norvella-sync.db: in use by another norvella; nothing was imported\n");
    EXPECT_TRUE(ReadDataFiles(folder.path()) == before);
    EXPECT_EQ(ReadFile(store), storeBefore);
    EXPECT_FALSE(FileExists(store + ".damaged"));
    sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_EQ(Import(folder.path(), source, sources.File("errors")).status, 0);
    EXPECT_NE(ReadFile(folder.File("vant.m")).find("Eva Berg"), std::string::npos);
    EXPECT_EQ(SyncStore(store).Cards().count("eva"), 1u);
  }
}

}  // namespace
}  // namespace norvella::testing
