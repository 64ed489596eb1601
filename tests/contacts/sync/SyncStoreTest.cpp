// The store's UIDs stay unique through a run that adds many cards: into an empty store
// the UID index is left out and made at the commit, a UID taken twice staying with its
// first card; a look-up in the middle, a store that already holds cards, a rollback
// and a store of the older form (the UID as the table's key) all keep the index. A
// folder's files and writing list follow it to a new path, found by its identity.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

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
    SyncStore store(path);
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
