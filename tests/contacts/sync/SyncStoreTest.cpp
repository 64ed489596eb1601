// The store's UIDs stay unique through a run that adds many cards: into an empty store
// the UID index is left out and made at the commit, a UID taken twice staying with its
// first card; a look-up in the middle, a store that already holds cards, a rollback
// and a store of the older form (the UID as the table's key) all keep the index. The
// schema's versions: stores of both forms before versions brought up to date, a newer
// one refused untouched; a value that cannot be bound fails. A folder's files and
// writing list follow it to a new path, found by its identity.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

#include "base/WriteSteps.h"
#include "contacts/sync/SyncStore.h"
#include "storage/StorageTestSupport.h"
#include "support/TestProgram.h"

namespace norvella::testing {
namespace {

StoredCard CardOf(const std::string& uid, int64_t record) {
  const Card card = MakeCard({"Anna Berg " + std::to_string(record)});
  return StoredCard{.uid = uid,
                    .record = record,
                    .card = std::string(card.bytes.data(), card.bytes.size()),
                    .vcard = "BEGIN:VCARD\r\nUID:" + uid + "\r\nEND:VCARD\r\n"};
}

// The UIDs by record.
std::map<int64_t, std::string> UidsOf(const std::string& path) {
  std::map<int64_t, std::string> uids;
  for (const auto& [uid, card] : SyncStore(path).Cards()) uids[card.record] = uid;
  return uids;
}

TEST(SyncStore, ManyAddsIntoAnEmptyStoreKeepEachUidOnce) {
  TempFolder folder;
  const std::string path = folder.File("norvella-sync.db");
  {
    SyncStore store(path);
    store.BeginAddingMany();
    // Without the index every add goes in; the commit sorts the taken UID out.
    for (const auto& [uid, record] : std::vector<std::pair<std::string, int64_t>>{
             {"a", 1}, {"b", 2}, {"a", 3}, {"c", 4}, {"a", 5}, {"b", 6}}) {
      EXPECT_TRUE(store.AddCard(CardOf(uid, record))) << record;
    }
    store.Commit();
  }
  const std::map<int64_t, std::string> uids = UidsOf(path);
  ASSERT_EQ(uids.size(), 6u);
  EXPECT_EQ(uids.at(1), "a");
  EXPECT_EQ(uids.at(2), "b");
  EXPECT_EQ(uids.at(4), "c");
  std::set<std::string> distinct;
  for (const auto& [record, uid] : uids) distinct.insert(uid);
  EXPECT_EQ(distinct.size(), 6u) << "a later card kept a UID an earlier one has";
  for (const int64_t later : {3, 5, 6}) EXPECT_EQ(uids.at(later).size(), 36u) << later;

  // The index is in place for the next run: a taken UID is refused.
  SyncStore store(path);
  store.Begin();
  EXPECT_FALSE(store.AddCard(CardOf("b", 7)));
  EXPECT_TRUE(store.AddCard(CardOf("d", 7)));
  store.Commit();
}

TEST(SyncStore, EveryOtherWayOfManyAddsKeepsTheIndex) {
  struct Case {
    const char* what;
    bool cardBefore;   // the store holds "a" at record 1 before the run
    bool lookUpFirst;  // the run looks "a" up before adding it again
  };
  for (const Case& c : {Case{"a store that holds cards", true, false},
                        Case{"a look-up in the middle of the run", false, true}}) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string path = folder.File("norvella-sync.db");
    {
      SyncStore store(path);  // held until it goes: the reading below opens it again
      if (c.cardBefore) {
        store.Begin();
        ASSERT_TRUE(store.AddCard(CardOf("a", 1)));
        store.Commit();
      }
      store.BeginAddingMany();
      if (!c.cardBefore) {
        ASSERT_TRUE(store.AddCard(CardOf("a", 1)));
      }
      if (c.lookUpFirst) {
        EXPECT_TRUE(store.HasCardInRecord("a"));
      }
      EXPECT_FALSE(store.AddCard(CardOf("a", 2)));
      EXPECT_TRUE(store.AddCard(CardOf("b", 2)));
      store.Commit();
    }
    EXPECT_EQ(UidsOf(path), (std::map<int64_t, std::string>{{1, "a"}, {2, "b"}}));
  }
}

TEST(SyncStore, ManyAddsRolledBackLeaveTheIndex) {
  TempFolder folder;
  const std::string path = folder.File("norvella-sync.db");
  {
    SyncStore store(path);
    store.BeginAddingMany();
    ASSERT_TRUE(store.AddCard(CardOf("a", 1)));
  }  // never committed
  SyncStore store(path);
  EXPECT_TRUE(store.Cards().empty());
  store.Begin();
  EXPECT_TRUE(store.AddCard(CardOf("a", 1)));
  EXPECT_FALSE(store.AddCard(CardOf("a", 2)));
  store.Commit();
}

// A store made before the UID had an index of its own holds it as the table's key: it is
// read and written as it is, its UIDs as unique as ever.
TEST(SyncStore, AStoreOfTheOlderFormServesAsItIs) {
  TempFolder folder;
  const std::string path = folder.File("norvella-sync.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE cards(uid TEXT PRIMARY KEY, record INTEGER UNIQUE, card_hash "
                         "INTEGER NOT NULL, card BLOB NOT NULL, vcard TEXT NOT NULL);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  {
    SyncStore store(path);
    store.BeginAddingMany();
    EXPECT_TRUE(store.AddCard(CardOf("a", 1)));
    EXPECT_FALSE(store.AddCard(CardOf("a", 2)));
    store.PutCard(CardOf("a", 2));  // the card moved to record 2
    store.Commit();
  }
  EXPECT_EQ(UidsOf(path), (std::map<int64_t, std::string>{{2, "a"}}));
}

void Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << sql;
  sqlite3_close(db);
}

int64_t Pragma(const std::string& path, const std::string& name) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  int64_t value = -1;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
      sqlite3_prepare_v2(db, ("PRAGMA " + name).c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    value = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

// The stores made before the schema had a version, in both their forms, each with a card
// and a file: brought to this version (a kill in the middle of that leaves the old one,
// which the next opening brings up), everything in them read back, the UID as unique as
// ever, and a time kept for the cards put from then on.
TEST(SyncStore, StoresFromBeforeVersionsAreBroughtUpToDate) {
  const std::string files =
      "CREATE TABLE folders(id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL);"
      "CREATE TABLE files(folder INTEGER NOT NULL, name TEXT NOT NULL, uid TEXT NOT NULL, file_hash INTEGER "
      "NOT "
      "NULL, card_hash INTEGER NOT NULL, PRIMARY KEY(folder, name));"
      "CREATE TABLE writing(path TEXT PRIMARY KEY, names TEXT NOT NULL);"
      "INSERT INTO folders VALUES(1, '/book');"
      "INSERT INTO files VALUES(1, 'a.vcf', 'a', 11, 22);"
      "INSERT INTO cards VALUES('a', 1, 22, x'41', 'BEGIN:VCARD');";
  struct Case {
    const char* what;
    const char* cards;
  };
  for (const Case& c :
       {Case{"the UID as the table's key",
             "CREATE TABLE cards(uid TEXT PRIMARY KEY, record INTEGER UNIQUE, card_hash INTEGER NOT NULL, "
             "card "
             "BLOB NOT NULL, vcard TEXT NOT NULL);"},
        Case{"the UID in an index of its own",
             "CREATE TABLE cards(uid TEXT NOT NULL, record INTEGER UNIQUE, card_hash INTEGER NOT NULL, card "
             "BLOB "
             "NOT NULL, vcard TEXT NOT NULL); CREATE UNIQUE INDEX cards_by_uid ON cards(uid);"}}) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string path = folder.File("norvella-sync.db");
    Exec(path, std::string(c.cards) + files);
    ASSERT_EQ(Pragma(path, "user_version"), 0);
    const std::string before = ReadFile(path);
    const ChildOutcome killed = RunInChild([&](int) {
      CrashAfterWriteSteps(0);
      SyncStore store(path);
    });
    EXPECT_EQ(killed.exitCode, -1) << "the bringing up took no write step";
    // The killed run's journal is hot: SQLite rolls it back at the next opening.
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_TRUE(FileExists(path + "-journal"));
    {
      SyncStore store(path);
      EXPECT_FALSE(store.damaged());
      const auto cards = store.Cards();
      ASSERT_EQ(cards.count("a"), 1u);
      EXPECT_EQ(cards.at("a").record, 1);
      EXPECT_EQ(cards.at("a").cardHash, 22u);
      EXPECT_EQ(cards.at("a").exchanged, 0);
      const auto known = store.Files("/book");
      ASSERT_EQ(known.count("a.vcf"), 1u);
      EXPECT_EQ(known.at("a.vcf").fileHash, 11u);
      store.SetExchangeTime(1'800'000'000);
      store.Begin();
      EXPECT_FALSE(store.AddCard(CardOf("a", 2)));
      store.PutCard(CardOf("b", 2));
      store.PutNumber("n", 7);
      store.Commit();
    }
    EXPECT_EQ(Pragma(path, "user_version"), SyncStoreSchemaVersion());
    SyncStore store(path);
    EXPECT_EQ(store.Cards().at("b").exchanged, 1'800'000'000);
    EXPECT_EQ(store.Number("n"), 7);
  }
}

// A new store is made at this version, with the large pages; a store a newer norvella
// made is refused and left byte for byte as it was, nothing set aside.
TEST(SyncStore, ANewStoreHasThisVersionAndANewerOneIsLeftAlone) {
  TempFolder folder;
  const std::string path = folder.File("norvella-sync.db");
  { SyncStore store(path); }
  EXPECT_EQ(Pragma(path, "user_version"), SyncStoreSchemaVersion());
  EXPECT_EQ(Pragma(path, "page_size"), 16384);
  EXPECT_FALSE(FileExists(path + "-journal")) << "the journal of exclusive mode stayed behind";
  Exec(path, "PRAGMA user_version = " + std::to_string(SyncStoreSchemaVersion() + 1));
  const std::string before = ReadFile(path);
  EXPECT_EQ(FailureOf([&] { SyncStore store(path); }),
            path + ": made by a newer norvella (its schema is version " +
                std::to_string(SyncStoreSchemaVersion() + 1) + ", this norvella knows up to " +
                std::to_string(SyncStoreSchemaVersion()) + "); left as it is");
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_FALSE(FileExists(path + "-journal"));
  EXPECT_FALSE(FileExists(path + ".damaged"));
}

// A value SQLite will not take (longer than its limit) fails as a step does, instead of
// going in as NULL and reading as a UID taken by another card.
TEST(SyncStore, AValueThatCannotBeBoundFails) {
  TempFolder folder;
  const std::string path = folder.File("norvella-sync.db");
  LimitStoreValuesTo(2000);
  SyncStore store(path);
  LimitStoreValuesTo(0);
  store.Begin();
  StoredCard card = CardOf("a", 1);
  card.vcard = std::string(4000, 'x');
  EXPECT_NE(FailureOf([&] { store.AddCard(card); }).find("too big"), std::string::npos);
  EXPECT_NE(FailureOf([&] { store.PutCard(card); }).find("too big"), std::string::npos);
  EXPECT_TRUE(store.AddCard(CardOf("a", 1)));
  store.Commit();
}

// A store from before folders kept an identity gets the column and keeps its rows; a
// folder found by its identity under another path takes its files and writing list along.
TEST(SyncStore, AFolderMovedTakesItsFilesToItsNewPath) {
  TempFolder folder;
  const std::string path = folder.File("norvella-sync.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE folders(id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL);"
                         "CREATE TABLE files(folder INTEGER NOT NULL, name TEXT NOT NULL, uid TEXT NOT NULL, "
                         "file_hash INTEGER NOT NULL, card_hash INTEGER NOT NULL, PRIMARY KEY(folder, name));"
                         "INSERT INTO folders(path) VALUES('/old');"
                         "INSERT INTO files VALUES(1, 'a.vcf', 'a', 1, 2);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  SyncStore store(path);
  EXPECT_EQ(store.Files("/old").size(), 1u);
  EXPECT_EQ(store.FolderIdentity("/old"), "");
  store.Begin();
  store.SetFolderIdentity("/old", "8:42");
  store.SetFolderIdentity("/empty", "8:42");  // no files: never taken for the folder
  store.Commit();
  EXPECT_EQ(store.FolderOfIdentity("8:42", "/new"), "/old");
  EXPECT_EQ(store.FolderOfIdentity("8:42", "/old"), "");
  EXPECT_EQ(store.FolderOfIdentity("8:43", "/new"), "");

  store.Begin();
  store.PutFilesBeingWritten("/old", {"b.vcf"});
  store.PutFile("/new", {"stale.vcf", "s", 0, 0});  // a folder row of the new path goes
  store.MoveFolder("/old", "/new");
  store.Commit();
  EXPECT_TRUE(store.Files("/old").empty());
  const auto files = store.Files("/new");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.at("a.vcf").uid, "a");
  EXPECT_EQ(store.FilesBeingWritten("/new"), std::vector<std::string>{"b.vcf"});
  EXPECT_TRUE(store.FilesBeingWritten("/old").empty());
  EXPECT_EQ(store.FolderIdentity("/new"), "8:42");
}

}  // namespace
}  // namespace norvella::testing
