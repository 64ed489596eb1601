// Import of vCards whose UIDs the sync store knows: a contact on a card unchanged since
// its last exchange updates that card in its own record, one the card holds already is
// passed over, one changed on both sides keeps both (the import's as a conflict copy),
// a UID given twice keeps the later version on one card, and --as-new adds copies. Each
// import runs as the command does, in a child in a card folder of its own, and the
// cards, the store and the summary are checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "base/WriteSteps.h"
#include "cli/commands/ImportCommand.h"
#include "contacts/sync/CardIdentity.h"
#include "contacts/sync/SyncStore.h"
#include "contacts/sync/VdirSync.h"
#include "contacts/vcard/VCardImport.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

std::string VCard(const std::string& uid, const std::string& name, const std::string& phone = "") {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\n" +
         (phone.empty() ? "" : "TEL:" + phone + "\r\n") + "END:VCARD\r\n";
}

// The card a vCard lays out to, as import lays it out.
Card LaidOut(const std::string& vcard) {
  return CardsFromVCardText(vcard, "test").cards.at(0);
}

std::string Bytes(const Card& card) {
  return std::string(card.bytes.data(), card.bytes.size());
}

struct Imported {
  int status = -1;
  std::string out;
  std::string err;
};

// `norvella import [--as-new] SOURCE` in the card folder, in a child; killed after
// `steps` write steps when that is not negative.
Imported Import(const std::string& folder, const std::string& source, bool asNew = false,
                int64_t steps = -1) {
  TempFolder outputs;
  const std::string out = outputs.File("out"), err = outputs.File("err");
  const ChildOutcome child = RunInChild([&](int report) {
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, STDOUT_FILENO) < 0 || ::dup2(errFd, STDERR_FILENO) < 0 ||
        ::chdir(folder.c_str()) != 0) {
      throw std::runtime_error("cannot set the child up");
    }
    if (steps >= 0) CrashAfterWriteSteps(steps);
    const int status = ImportCommand(source, Strictness::kNone, asNew);
    std::fflush(stdout);
    std::fflush(stderr);
    Report(report, std::to_string(status));
  });
  return {child.exitCode == 0 ? std::stoi(child.report) : -1, ReadFile(out), ReadFile(err)};
}

// The store's rows that hold a record: UID to record, card bytes and vCard.
struct Row {
  int64_t record = 0;
  std::string card, vcard;
  bool operator==(const Row&) const = default;
};
std::map<std::string, Row> StoreRows(const std::string& folder) {
  std::map<std::string, Row> rows;
  if (!FileExists(folder + "/norvella-sync.db")) return rows;
  SyncStore store(folder + "/norvella-sync.db");
  for (auto& [uid, card] : store.Cards()) {
    if (card.record == 0) continue;
    store.Load(card);
    rows[uid] = {card.record, card.card, card.vcard};
  }
  return rows;
}

std::string RecordOf(const std::string& cards, int64_t record) {
  return cards.substr(static_cast<size_t>(record - 1) * kRecordSize, kRecordSize);
}

const std::string kAnna = VCard("u-anna", "Anna Berg", "111");
const std::string kBo = VCard("u-bo", "Bo Dahl", "222");
const std::string kCarl = VCard("u-carl", "Carl Ek", "333");

// The same file twice, and the same contacts as a folder of files twice: the second run
// adds nothing, changes neither the cards nor the store, and says so.
TEST(ImportByUid, TheSameContactsTwiceAddNothingTheSecondTime) {
  for (const bool folderOfFiles : {false, true}) {
    SCOPED_TRACE(folderOfFiles ? "a folder" : "a file");
    TempFolder folder, sources;
    std::string source = sources.File("three.vcf");
    if (folderOfFiles) {
      source = sources.File("book");
      ::mkdir(source.c_str(), 0777);
      WriteFile(source + "/a.vcf", kAnna);
      WriteFile(source + "/b.vcf", kBo);
      WriteFile(source + "/c.vcf", kCarl);
    } else {
      WriteFile(source, kAnna + kBo + kCarl);
    }
    const Imported first = Import(folder.path(), source);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "3 cards imported: 0 into freed records, 3 added at the end\n");
    const DataFiles cards = ReadDataFiles(folder.path());
    const auto rows = StoreRows(folder.path());
    ASSERT_EQ(rows.size(), 3u);

    const Imported second = Import(folder.path(), source);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(
        second.out,
        "3 contacts imported: 0 added (0 into freed records, 0 at the end), 0 updated, 3 already here\n");
    EXPECT_EQ(second.err, "");
    EXPECT_TRUE(ReadDataFiles(folder.path()) == cards);
    EXPECT_EQ(StoreRows(folder.path()), rows);
  }
}

// A changed copy updates the cards in their own records under their UIDs, a contact new
// to the folder goes into the freed record, and the store keeps the new vCards.
TEST(ImportByUid, AChangedCopyUpdatesTheCardsInPlace) {
  TempFolder folder, sources;
  WriteFile(sources.File("first.vcf"), kAnna + kBo + kCarl);
  ASSERT_EQ(Import(folder.path(), sources.File("first.vcf")).status, 0);
  // A card of the folder's own, deleted: its record is freed for the new contact.
  {
    Storage storage;
    OpenStorage(storage, folder.path());
    const int64_t own = SaveNewCard(storage, MakeCard({"Own card"}));
    DeleteCard(storage, own);
  }
  const std::string bo2 = VCard("u-bo", "Bo Dahl", "999");
  const std::string carl2 = VCard("u-carl", "Carl Eklund", "333");
  const std::string dan = VCard("u-dan", "Dan Fors");
  WriteFile(sources.File("second.vcf"), kAnna + bo2 + carl2 + dan);
  const std::string before = ReadFile(folder.File("vant.m"));

  const Imported second = Import(folder.path(), sources.File("second.vcf"));
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(
      second.out,
      "4 contacts imported: 1 added (1 into a freed record, 0 at the end), 2 updated, 1 already here\n");
  const std::string cards = ReadFile(folder.File("vant.m"));
  ASSERT_EQ(cards.size(), 4 * kRecordSize);
  EXPECT_EQ(RecordOf(cards, 1), RecordOf(before, 1));
  EXPECT_EQ(RecordOf(cards, 2), Bytes(LaidOut(bo2)));
  EXPECT_EQ(RecordOf(cards, 3), Bytes(LaidOut(carl2)));
  EXPECT_EQ(RecordOf(cards, 4), Bytes(LaidOut(dan)));
  EXPECT_EQ(ReadFile(folder.File("vant.d")), "");
  const auto rows = StoreRows(folder.path());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows.at("u-anna"), (Row{1, RecordOf(cards, 1), kAnna}));
  EXPECT_EQ(rows.at("u-bo"), (Row{2, RecordOf(cards, 2), bo2}));
  EXPECT_EQ(rows.at("u-carl"), (Row{3, RecordOf(cards, 3), carl2}));
  EXPECT_EQ(rows.at("u-dan"), (Row{4, RecordOf(cards, 4), dan}));
}

// --as-new adds every contact again as a card of its own under a new UID.
TEST(ImportByUid, AsNewAddsCopiesUnderNewUids) {
  TempFolder folder, sources;
  WriteFile(sources.File("three.vcf"), kAnna + kBo + kCarl);
  ASSERT_EQ(Import(folder.path(), sources.File("three.vcf")).status, 0);
  const std::string once = ReadFile(folder.File("vant.m"));
  const Imported again = Import(folder.path(), sources.File("three.vcf"), true);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "3 cards imported: 0 into freed records, 3 added at the end\n");
  EXPECT_EQ(ReadFile(folder.File("vant.m")), once + once);
  const auto rows = StoreRows(folder.path());
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows.at("u-anna").record, 1);
  for (const auto& [uid, row] : rows) {
    if (!uid.starts_with("u-")) {
      EXPECT_GE(row.record, 4) << uid;
    }
  }
}

// A card edited here since it was imported, then imported again: the import of what was
// last exchanged, or of what the card shows now, changes no card; another version keeps
// the card and adds the import's as a conflict copy under a UID of its own.
TEST(ImportByUid, ACardEditedHereAndChangedInTheImportKeepsBoth) {
  const std::string edited = VCard("u-bo", "Bo Dahl", "555");
  struct Case {
    const char* what;
    std::string imported;
    const char* summary;
    bool copy;           // a conflict copy is added
    bool storeLearnsIt;  // the store's row becomes the card now and the import's vCard
  };
  const Case cases[] = {
      {"the version last exchanged", kBo,
       "1 contact imported: 0 added (0 into freed records, 0 at the end), 0 updated, 1 already here\n", false,
       false},
      {"what the card shows now", edited,
       "1 contact imported: 0 added (0 into freed records, 0 at the end), 0 updated, 1 already here\n", false,
       true},
      {"another version", VCard("u-bo", "Bo Dahl", "777"),
       "1 contact imported: 1 added (0 into freed records, 1 at the end), 0 updated, 0 already here; 1 "
       "conflict\n",
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder, sources;
    WriteFile(sources.File("first.vcf"), kAnna + kBo);
    ASSERT_EQ(Import(folder.path(), sources.File("first.vcf")).status, 0);
    const auto rowsBefore = StoreRows(folder.path());
    {
      Storage storage;
      OpenStorage(storage, folder.path());
      SaveCard(storage, LaidOut(edited), Target::Over(2));
    }
    const std::string before = ReadFile(folder.File("vant.m"));
    WriteFile(sources.File("again.vcf"), c.imported);
    const Imported run = Import(folder.path(), sources.File("again.vcf"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.summary);
    const std::string cards = ReadFile(folder.File("vant.m"));
    EXPECT_EQ(cards.substr(0, before.size()), before) << "the card edited here stays as it is";
    const auto rows = StoreRows(folder.path());
    if (c.storeLearnsIt) {
      EXPECT_EQ(rows.at("u-bo"), (Row{2, RecordOf(cards, 2), edited}));
    } else {
      EXPECT_EQ(rows.at("u-bo"), rowsBefore.at("u-bo"));
    }
    if (!c.copy) {
      EXPECT_EQ(cards.size(), before.size());
      EXPECT_EQ(rows.size(), 2u);
      continue;
    }
    ASSERT_EQ(cards.size(), 3 * kRecordSize);
    const Card copy = MarkedAsConflictCopy(LaidOut(c.imported));
    EXPECT_EQ(RecordOf(cards, 3), Bytes(copy));
    EXPECT_NE(
        run.err.find("Bo Dahl: changed on both sides (here since it was last exchanged, and in the import)"),
        std::string::npos)
        << run.err;
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& [uid, row] : rows) {
      if (uid == "u-anna" || uid == "u-bo") continue;
      EXPECT_EQ(row.record, 3);
      EXPECT_EQ(row.card, Bytes(copy));
      EXPECT_NE(row.vcard.find("UID:" + uid), std::string::npos) << row.vcard;
    }
  }
}

// A contact whose card was deleted here comes back as a new card under its own UID, also
// when a card typed here since took its record: the trash tells that card from an edit.
TEST(ImportByUid, AContactWhoseCardWasDeletedComesBackUnderItsUid) {
  for (const bool recordTaken : {false, true}) {
    SCOPED_TRACE(recordTaken ? "its record taken by a new card" : "its record free");
    TempFolder folder, sources;
    WriteFile(sources.File("first.vcf"), kAnna + kBo);
    ASSERT_EQ(Import(folder.path(), sources.File("first.vcf")).status, 0);
    {
      Storage storage;
      OpenStorage(storage, folder.path());
      DeleteCard(storage, 2);
      if (recordTaken) {
        ASSERT_EQ(SaveNewCard(storage, MakeCard({"Own card"})), 2);
      }
    }
    WriteFile(sources.File("bo.vcf"), kBo);
    const Imported run = Import(folder.path(), sources.File("bo.vcf"));
    ASSERT_EQ(run.status, 0) << run.err;
    const int64_t back = recordTaken ? 3 : 2;
    EXPECT_EQ(run.out, recordTaken ? "1 card imported: 0 into freed records, 1 added at the end\n"
                                   : "1 card imported: 1 into a freed record, 0 added at the end\n");
    const std::string cards = ReadFile(folder.File("vant.m"));
    ASSERT_EQ(cards.size(), static_cast<size_t>(back) * kRecordSize);
    EXPECT_EQ(RecordOf(cards, back), Bytes(LaidOut(kBo)));
    if (recordTaken) {
      EXPECT_EQ(RecordOf(cards, 2).substr(0, 8), "Own card");
    }
    const auto rows = StoreRows(folder.path());
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at("u-bo"), (Row{back, RecordOf(cards, back), kBo}));
  }
}

// A UID given twice in one file: the later version is the one card of that contact,
// whatever the earlier one did (added, updated, or found already here).
TEST(ImportByUid, AUidGivenTwiceKeepsTheLaterVersionOnOneCard) {
  const std::string anna2 = VCard("u-anna", "Anna Berg", "444");
  struct Case {
    const char* what;
    bool importedBefore;  // kAnna and kBo were imported into the folder first
    std::string file;
    const char* summary;
  };
  const Case cases[] = {
      {"both new here", false, kAnna + kBo + anna2,
       "3 contacts imported: 2 added (0 into freed records, 2 at the end), 0 updated, 0 already here; 1 "
       "contact given again later in the file (the later version kept)\n"},
      {"three times, new here", false, kAnna + kBo + VCard("u-anna", "Anna Berg", "000") + anna2,
       "4 contacts imported: 2 added (0 into freed records, 2 at the end), 0 updated, 0 already here; 2 "
       "contacts given again later in the file (the later version kept)\n"},
      {"an update, then another", true, VCard("u-anna", "Anna Berg", "000") + kBo + anna2,
       "3 contacts imported: 0 added (0 into freed records, 0 at the end), 1 updated, 1 already here; 1 "
       "contact given again later in the file (the later version kept)\n"},
      {"already here, then an update", true, kAnna + kBo + anna2,
       "3 contacts imported: 0 added (0 into freed records, 0 at the end), 1 updated, 2 already here\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder, sources;
    if (c.importedBefore) {
      WriteFile(sources.File("first.vcf"), kAnna + kBo);
      ASSERT_EQ(Import(folder.path(), sources.File("first.vcf")).status, 0);
    }
    WriteFile(sources.File("twice.vcf"), c.file);
    const Imported run = Import(folder.path(), sources.File("twice.vcf"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.summary);
    const std::string cards = ReadFile(folder.File("vant.m"));
    ASSERT_EQ(cards.size(), 2 * kRecordSize);
    EXPECT_EQ(RecordOf(cards, 1), Bytes(LaidOut(anna2)));
    EXPECT_EQ(RecordOf(cards, 2), Bytes(LaidOut(kBo)));
    const auto rows = StoreRows(folder.path());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at("u-anna"), (Row{1, RecordOf(cards, 1), anna2}));
  }
}

// Into a store that knew no card, a UID met again far into a long file (the store's
// thread well behind the reading) is found in the store: one card, the later version.
TEST(ImportByUid, AUidGivenAgainFarIntoALongFileKeepsOneCard) {
  constexpr int kCards = 20'000;
  std::string text;
  for (int k = 1; k <= kCards; ++k)
    text += VCard("u-" + std::to_string(k == 15'000 ? 3 : k), "Anna Berg " + std::to_string(k));
  TempFolder folder, sources;
  WriteFile(sources.File("long.vcf"), text);
  const Imported run = Import(folder.path(), sources.File("long.vcf"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.out,
      "20000 contacts imported: 19999 added (0 into freed records, 19999 at the end), 0 updated, 0 already "
      "here; 1 contact given again later in the file (the later version kept)\n");
  const std::string cards = ReadFile(folder.File("vant.m"));
  ASSERT_EQ(cards.size(), static_cast<size_t>(kCards - 1) * kRecordSize);
  EXPECT_EQ(RecordOf(cards, 3), Bytes(LaidOut(VCard("u-3", "Anna Berg 15000"))));
  const auto rows = StoreRows(folder.path());
  EXPECT_EQ(rows.size(), static_cast<size_t>(kCards - 1));
  EXPECT_EQ(rows.at("u-3").record, 3);
  EXPECT_EQ(rows.at("u-15001").record, 15'000);
}

// Two UIDs whose hashes share the 32 bits the import's table keeps are two contacts: the
// store, asked at the end, tells them apart, and the second is a card of its own.
TEST(ImportByUid, TwoUidsOfOnePrintAreTwoContacts) {
  std::map<uint32_t, std::string> byPrint;
  std::string first, second;
  for (int k = 0; second.empty(); ++k) {
    const std::string uid = "p-" + std::to_string(k);
    const auto [at, isNew] = byPrint.emplace(static_cast<uint32_t>(ContentHash(uid) >> 32) | 1, uid);
    if (!isNew) first = at->second, second = uid;
  }
  TempFolder folder, sources;
  const std::string one = VCard(first, "Anna Berg"), other = VCard("u-x", "Bo Dahl"),
                    two = VCard(second, "Carl Ek");
  WriteFile(sources.File("prints.vcf"), one + other + two);
  const Imported run = Import(folder.path(), sources.File("prints.vcf"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "3 cards imported: 0 into freed records, 3 added at the end\n");
  const std::string cards = ReadFile(folder.File("vant.m"));
  ASSERT_EQ(cards.size(), 3 * kRecordSize);
  const auto rows = StoreRows(folder.path());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.at(first), (Row{1, Bytes(LaidOut(one)), one}));
  EXPECT_EQ(rows.at(second), (Row{3, Bytes(LaidOut(two)), two}));
  EXPECT_EQ(RecordOf(cards, 3), Bytes(LaidOut(two)));
}

// An import that updates as well as adds, killed after each of its write steps: the
// next start finds the cards as before or as after, and the store as it was or, only
// once the cards are in, with every new vCard.
TEST(ImportByUid, AKilledImportThatUpdatesLeavesTheCardsAndTheStoreInStep) {
  constexpr int kFirst = 2000, kChanged = 700, kNew = 1500;
  auto vcard = [](int k, const std::string& phone) {
    return VCard("u-" + std::to_string(k), "Anna Berg " + std::to_string(k), phone);
  };
  std::string first, second;
  for (int k = 1; k <= kFirst; ++k) first += vcard(k, "1");
  // The changed contacts come in two runs of records, and one alone.
  auto changed = [](int k) { return k <= kChanged / 2 || (k > kFirst - kChanged / 2) || k == 1000; };
  for (int k = 1; k <= kFirst + kNew; ++k) second += vcard(k, changed(k) ? "2" : "1");
  TempFolder sources;
  WriteFile(sources.File("first.vcf"), first);
  WriteFile(sources.File("second.vcf"), second);
  auto prepared = [&](const std::string& folder) {
    ASSERT_EQ(Import(folder, sources.File("first.vcf")).status, 0);
  };

  TempFolder complete;
  prepared(complete.path());
  const std::string cardsBefore = ReadFile(complete.File("vant.m"));
  const auto storeBefore = StoreRows(complete.path());
  const Imported done = Import(complete.path(), sources.File("second.vcf"));
  ASSERT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out,
            "3500 contacts imported: 1500 added (0 into freed records, 1500 at the end), 701 "
            "updated, 1299 already here\n");
  const std::string cardsAfter = ReadFile(complete.File("vant.m"));
  const auto storeAfter = StoreRows(complete.path());
  ASSERT_EQ(storeAfter.size(), static_cast<size_t>(kFirst + kNew));

  int undone = 0, withoutVCards = 0, withVCards = 0;
  for (int64_t n = 0;; ++n) {
    SCOPED_TRACE("killed after " + std::to_string(n) + " write steps");
    TempFolder folder;
    prepared(folder.path());
    const Imported killed = Import(folder.path(), sources.File("second.vcf"), false, n);
    if (killed.status == 0) break;
    {
      Storage state;
      OpenStorage(state, folder.path());  // the next start, rolling a journal back
    }
    const std::string cards = ReadFile(folder.File("vant.m"));
    ASSERT_TRUE(cards == cardsBefore || cards == cardsAfter) << "the import is neither undone nor complete";
    const auto store = StoreRows(folder.path());
    if (cards == cardsBefore) {
      EXPECT_TRUE(store == storeBefore);
      ++undone;
    } else {
      EXPECT_TRUE(store == storeBefore || store == storeAfter);
      ++(store == storeAfter ? withVCards : withoutVCards);
    }
  }
  EXPECT_GT(undone, 0);
  EXPECT_GT(withoutVCards, 0);  // the kill at the store's commit, after the cards' journal
  std::cout << "[ kill test ] an import that updates: " << undone << " undone, " << withoutVCards
            << " with the cards and the store as before, " << withVCards << " with both\n";
}

}  // namespace
}  // namespace norvella::testing
