// The database keeps a rollback journal beside it and syncs fully at each commit
// (synchronous FULL), so that a commit that returned is on the disk. Five tables: cards
// by UID (a record at most once; NULL once the card left it), folders by path, each
// folder's files by name, per folder the names a run is writing (one line each), and a
// few numbers by name. A folder's row also keeps its identity on the disk
// ("device:inode", NULL until a run notes it), by which a folder moved since is known
// again. A connection holds the file's lock in exclusive mode from its opening to its
// end, so that a run never meets another half way through.
#include "contacts/sync/SyncStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>

#include "base/Failure.h"
#include "base/WriteSteps.h"
#include "contacts/sync/CardIdentity.h"
#include "contacts/sync/PackedCard.h"

namespace norvella {

namespace {

// The cards' UIDs are unique through an index of their own, which an import into an
// empty store can drop and make again at its commit. Stores made before that hold the
// UID as the table's key instead: the same statements serve both.
constexpr const char* kCardsTable =
    "CREATE TABLE cards(uid TEXT NOT NULL, record INTEGER UNIQUE, card_hash INTEGER NOT NULL, "
    "card BLOB NOT NULL, vcard TEXT NOT NULL);"
    "CREATE UNIQUE INDEX cards_by_uid ON cards(uid);";
constexpr const char* kUidIndex = "CREATE UNIQUE INDEX cards_by_uid ON cards(uid)";
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS folders(id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL);"
    "CREATE TABLE IF NOT EXISTS files(folder INTEGER NOT NULL, name TEXT NOT NULL, uid TEXT NOT NULL, "
    "file_hash INTEGER NOT NULL, card_hash INTEGER NOT NULL, PRIMARY KEY(folder, name));"
    "CREATE TABLE IF NOT EXISTS writing(path TEXT PRIMARY KEY, names TEXT NOT NULL);";

// The schema's steps since stores had no version (user_version 0, in either form of the
// cards table above): step k brings a store of version k - 1 to version k, in the
// opening's transaction. A new store is made in the form of version 0 and then takes
// every step, as an old one does. A new step goes at the end.
constexpr const char* kSchemaSteps[] = {
    // 1: when each card was put at its record, and the numbers the runs keep.
    "ALTER TABLE cards ADD COLUMN exchanged INTEGER NOT NULL DEFAULT 0;"
    "CREATE TABLE numbers(name TEXT PRIMARY KEY, value INTEGER NOT NULL);",
    // 2: each folder's identity on the disk, by which a folder moved since is known again.
    "ALTER TABLE folders ADD COLUMN identity TEXT;",
};
constexpr int kSchemaVersion = static_cast<int>(std::size(kSchemaSteps));

constexpr int kNormalWait = 10000;  // milliseconds
TEST_SEAM(int gWaitForTests = -1;)
TEST_SEAM(int gLongestValueForTests = 0;)

int BusyWait() {
  TEST_SEAM(if (gWaitForTests >= 0) return gWaitForTests;)
  return kNormalWait;
}

// SQLite's word that the file is no store, or a damaged one.
class StoreDamaged : public Failure {
 public:
  using Failure::Failure;
};

// A prepared statement finalized when it goes, or one the store keeps for the run,
// reset and unbound when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql, const std::function<void(const std::string&)>& fail) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
    fail_ = fail;
  }
  Statement(sqlite3* db, sqlite3_stmt* kept, const std::function<void(const std::string&)>& fail)
      : db_(db), statement_(kept), kept_(true), fail_(fail) {}
  ~Statement() {
    if (!kept_) {
      sqlite3_finalize(statement_);
      return;
    }
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // A value that cannot be bound (too large, out of memory) fails as Step does.
  Statement& Bind(int k, const std::string& text) {
    return Bound(sqlite3_bind_text64(statement_, k, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  }
  Statement& BindBlob(int k, const std::string& bytes) {
    return Bound(sqlite3_bind_blob64(statement_, k, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  }
  Statement& Bind(int k, int64_t value) { return Bound(sqlite3_bind_int64(statement_, k, value)); }
  // False, the statement undone, when it would break a table's constraint (a UID or a
  // record another row has); any other failure fails as Step does.
  bool StepUnlessTaken() {
    const int status = sqlite3_step(statement_);
    if (status == SQLITE_CONSTRAINT) return false;
    if (status != SQLITE_DONE && status != SQLITE_ROW) fail_(sqlite3_errmsg(db_));
    return true;
  }
  // True while a row is there.
  bool Step() {
    const int status = sqlite3_step(statement_);
    if (status == SQLITE_ROW) return true;
    if (status != SQLITE_DONE) fail_(sqlite3_errmsg(db_));
    return false;
  }
  std::string Text(int k) {
    const void* data = sqlite3_column_blob(statement_, k);
    const int size = sqlite3_column_bytes(statement_, k);
    return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), size);
  }
  int64_t Integer(int k) { return sqlite3_column_int64(statement_, k); }

 private:
  Statement& Bound(int status) {
    if (status != SQLITE_OK) fail_(sqlite3_errmsg(db_));
    return *this;
  }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  bool kept_ = false;
  std::function<void(const std::string&)> fail_;
};

bool Exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

SyncStore::SyncStore(const std::string& path) : path_(path) {
  created_ = !Exists(path);
  exchangeTime_ = static_cast<int64_t>(std::time(nullptr));
  try {
    Open();
  } catch (const StoreDamaged&) {
    // A constructor that throws runs no destructor: the connection is closed here.
    Close();
    if (created_) throw;
    SetAside();
    damaged_ = true;
    created_ = true;
    try {
      Open();
    } catch (const Failure&) {
      Close();
      throw;
    }
  } catch (const Failure&) {
    Close();
    throw;
  }
}

// The statements kept for the run are members, finalized after this body: closing with
// sqlite3_close_v2 lets the connection go with the last of them instead of staying open.
SyncStore::~SyncStore() {
  if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  for (const auto& [sql, statement] : kept_) sqlite3_finalize(statement);
  kept_.clear();
  // Back in the normal mode, the next reading lets the lock go and takes the journal
  // (kept between the commits of exclusive mode) away.
  if (db_ != nullptr) {
    sqlite3_exec(db_, "PRAGMA locking_mode = NORMAL; SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr,
                 nullptr);
  }
  Close();
}

void SyncStore::Close() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
  inTransaction_ = false;
}

// Whatever the file is, it is kept aside for a look, never removed; a journal beside it
// is its own (no run holds it: SQLite said so, or this run held it when it checked) and
// goes with it, so that SQLite never plays it back into the new store.
void SyncStore::SetAside() {
  const std::string aside = path_ + ".damaged";
  if (::rename(path_.c_str(), aside.c_str()) != 0) throw Failure(SystemMessage(path_, errno));
  const std::string journal = path_ + "-journal";
  if (Exists(journal) && ::rename(journal.c_str(), (aside + "-journal").c_str()) != 0)
    throw Failure(SystemMessage(journal, errno));
}

// A run puts one row per contact: each statement is prepared once, not once a row.
sqlite3_stmt* SyncStore::Kept(const char* sql) {
  auto found = kept_.find(sql);
  if (found != kept_.end()) return found->second;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db_));
  kept_.emplace(sql, statement);
  return statement;
}

// The lock first, then the check: a store checked while another run writes it could look
// damaged without being so. Exclusive mode keeps the lock from the first transaction on.
void SyncStore::Open() {
  opening_ = true;
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    Fail(db_ != nullptr ? sqlite3_errmsg(db_) : "cannot be opened");
  }
  sqlite3_busy_timeout(db_, BusyWait());
  TEST_SEAM(if (gLongestValueForTests > 0) sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, gLongestValueForTests);)
  Exec("PRAGMA locking_mode = EXCLUSIVE");
  Exec("PRAGMA synchronous = FULL");
  // Room for the whole store of a large card index, so that a run reads each page once.
  Exec("PRAGMA cache_size = -65536");
  // A new store's pages are larger than SQLite's default: a card's row and its vCard
  // take some 800 bytes, and an import writes a million of them at the end of the table.
  // Only a file without pages takes it, before its first transaction.
  if (created_) Exec("PRAGMA page_size = 16384");
  Exec("BEGIN EXCLUSIVE");
  inTransaction_ = true;
  auto fail = [this](const std::string& why) { Fail(why); };
  bool hasCards = false;
  int version = 0;
  {
    Statement check(db_, "PRAGMA quick_check", fail);
    if (check.Step() && check.Text(0) != "ok")
      throw StoreDamaged(path_ + ": damaged (" + check.Text(0) + ")");
    Statement table(db_, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'cards'", fail);
    hasCards = table.Step();
    Statement user(db_, "PRAGMA user_version", fail);
    if (user.Step()) version = static_cast<int>(user.Integer(0));
  }
  if (version > kSchemaVersion) {
    throw Failure(path_ + ": made by a newer norvella (its schema is version " + std::to_string(version) +
                  ", this norvella knows up to " + std::to_string(kSchemaVersion) + "); left as it is");
  }
  opening_ = false;
  if (!hasCards || version < kSchemaVersion) {
    if (!hasCards) Exec(kCardsTable), version = 0;
    Exec(kSchema);
    for (int step = version; step < kSchemaVersion; ++step) Exec(kSchemaSteps[step]);
    Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    TEST_SEAM(CountWriteStep());
  }
  Exec("COMMIT");
  inTransaction_ = false;
}

// A store in use is never a failure of the store, nor damage: the run says so and stops.
void SyncStore::Fail(const std::string& what) {
  const int code = db_ != nullptr ? (sqlite3_errcode(db_) & 0xff) : SQLITE_OK;
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) throw StoreInUse(path_);
  if (opening_ && (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)) throw StoreDamaged(path_ + ": " + what);
  // SQLite's words ("disk I/O error") say less than the system's ("File too large").
  const int err = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
  throw Failure(path_ + ": " + what + (err != 0 ? std::string(" (") + std::strerror(err) + ")" : ""));
}

void SyncStore::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error != nullptr ? error : "failed";
    sqlite3_free(error);
    Fail(why);
  }
}

std::map<std::string, StoredCard> SyncStore::Cards() {
  std::map<std::string, StoredCard> cards;
  Statement rows(db_, "SELECT uid, record, card_hash, exchanged FROM cards",
                 [this](const std::string& w) { Fail(w); });
  while (rows.Step()) {
    StoredCard card;
    card.uid = rows.Text(0);
    card.record = rows.Integer(1);
    card.cardHash = static_cast<uint64_t>(rows.Integer(2));
    card.exchanged = rows.Integer(3);
    cards.emplace(card.uid, std::move(card));
  }
  return cards;
}

void SyncStore::Load(StoredCard& card) {
  if (card.loaded) return;
  MakeUidIndexAgain();
  Statement row(db_, Kept("SELECT card, vcard FROM cards WHERE uid = ?1"),
                [this](const std::string& w) { Fail(w); });
  row.Bind(1, card.uid);
  if (row.Step()) card.card = UnpackedCard(row.Text(0)), card.vcard = row.Text(1);
  card.loaded = true;
}

int64_t SyncStore::RecordOf(const std::string& uid) {
  MakeUidIndexAgain();
  Statement row(db_, Kept("SELECT record FROM cards WHERE uid = ?1 AND record IS NOT NULL"),
                [this](const std::string& w) { Fail(w); });
  row.Bind(1, uid);
  return row.Step() ? row.Integer(0) : 0;
}

bool SyncStore::HasCardInRecord(const std::string& uid) {
  MakeUidIndexAgain();
  Statement row(db_, Kept("SELECT 1 FROM cards WHERE uid = ?1 AND record IS NOT NULL"),
                [this](const std::string& w) { Fail(w); });
  row.Bind(1, uid);
  return row.Step();
}

std::map<std::string, StoredFile> SyncStore::Files(const std::string& vdir) {
  std::map<std::string, StoredFile> files;
  Statement rows(
      db_,
      "SELECT name, uid, file_hash, card_hash FROM files JOIN folders ON files.folder = folders.id "
      "WHERE folders.path = ?1",
      [this](const std::string& w) { Fail(w); });
  rows.Bind(1, vdir);
  while (rows.Step()) {
    StoredFile file{rows.Text(0), rows.Text(1), static_cast<uint64_t>(rows.Integer(2)),
                    static_cast<uint64_t>(rows.Integer(3))};
    files.emplace(file.name, std::move(file));
  }
  return files;
}

void SyncStore::Begin() {
  Exec("BEGIN IMMEDIATE");
  inTransaction_ = true;
  // A folder's row may have gone with a transaction rolled back since.
  folderIds_.clear();
}

void SyncStore::BeginAddingMany() {
  Begin();
  {
    auto fail = [this](const std::string& w) { Fail(w); };
    Statement empty(db_,
                    "SELECT NOT EXISTS (SELECT 1 FROM cards) AND EXISTS (SELECT 1 FROM sqlite_schema "
                    "WHERE type = 'index' AND name = 'cards_by_uid')",
                    fail);
    if (!empty.Step() || empty.Integer(0) == 0) return;
  }  // no statement may be running while the index goes
  // The rows then go in at the end of the table, in a small cache; the index is made
  // again by one sort at the commit, instead of taking each random UID in its place.
  Exec("DROP INDEX cards_by_uid");
  Exec("PRAGMA cache_size = -8192");
  uidIndexDropped_ = true;
}

// The first row of a UID keeps it, as it would have with the index in place; a later
// one takes a new UID, as a later card's vCard with a taken UID does.
void SyncStore::MakeUidIndexAgain() {
  if (!uidIndexDropped_) return;
  uidIndexDropped_ = false;
  // The sort takes a few threads of SQLite's own and spills to its temporary files
  // rather than to the memory: a small cache is all it needs.
  Exec("PRAGMA threads = 4");
  Exec("PRAGMA cache_size = -4096");
  char* error = nullptr;
  if (sqlite3_exec(db_, kUidIndex, nullptr, nullptr, &error) != SQLITE_OK) {
    sqlite3_free(error);
    if (sqlite3_errcode(db_) != SQLITE_CONSTRAINT) Fail(sqlite3_errmsg(db_));
    auto fail = [this](const std::string& w) { Fail(w); };
    Exec("CREATE INDEX cards_by_uid_sorting ON cards(uid)");
    std::vector<int64_t> later;
    {
      Statement rows(db_,
                     "SELECT rowid FROM cards AS a WHERE EXISTS (SELECT 1 FROM cards AS b "
                     "WHERE b.uid = a.uid AND b.rowid < a.rowid)",
                     fail);
      while (rows.Step()) later.push_back(rows.Integer(0));
    }
    for (const int64_t row : later) {
      Statement renew(db_, Kept("UPDATE cards SET uid = ?1 WHERE rowid = ?2"), fail);
      renew.Bind(1, NewCardUid()).Bind(2, row).Step();
    }
    Exec("DROP INDEX cards_by_uid_sorting");
    Exec(kUidIndex);
  }
  Exec("PRAGMA threads = 0");
  Exec("PRAGMA cache_size = -65536");
}

void SyncStore::BeginReading() {
  Exec("BEGIN DEFERRED");
  inTransaction_ = true;
  folderIds_.clear();
}

void SyncStore::Commit() {
  MakeUidIndexAgain();
  TEST_SEAM(CountWriteStep());
  Exec("COMMIT");
  inTransaction_ = false;
}

bool SyncStore::AddCard(const StoredCard& card) {
  Statement add(db_,
                Kept("INSERT INTO cards(uid, record, card_hash, card, vcard, exchanged) "
                     "VALUES(?1, NULLIF(?2, 0), ?3, ?4, ?5, ?6)"),
                [this](const std::string& w) { Fail(w); });
  return add.Bind(1, card.uid)
      .Bind(2, card.record)
      .Bind(3, static_cast<int64_t>(card.cardHash != 0 ? card.cardHash : ContentHash(card.card)))
      .BindBlob(4, PackedCard(card.card))
      .Bind(5, card.vcard)
      .Bind(6, exchangeTime_)
      .StepUnlessTaken();
}

void SyncStore::PutCard(const StoredCard& card) {
  MakeUidIndexAgain();
  auto fail = [this](const std::string& w) { Fail(w); };
  if (card.record > 0) {
    Statement leave(db_, Kept("UPDATE cards SET record = NULL WHERE record = ?1 AND uid <> ?2"), fail);
    leave.Bind(1, card.record).Bind(2, card.uid).Step();
  }
  Statement put(db_,
                Kept("INSERT OR REPLACE INTO cards(uid, record, card_hash, card, vcard, exchanged) "
                     "VALUES(?1, NULLIF(?2, 0), ?3, ?4, ?5, ?6)"),
                fail);
  put.Bind(1, card.uid)
      .Bind(2, card.record)
      .Bind(3, static_cast<int64_t>(ContentHash(card.card)))
      .BindBlob(4, PackedCard(card.card))
      .Bind(5, card.vcard)
      .Bind(6, exchangeTime_)
      .Step();
}

void SyncStore::ForgetCard(const std::string& uid) {
  MakeUidIndexAgain();
  Statement forget(db_, Kept("DELETE FROM cards WHERE uid = ?1"), [this](const std::string& w) { Fail(w); });
  forget.Bind(1, uid).Step();
}

void SyncStore::LeaveRecord(int64_t record) {
  Statement leave(db_, Kept("UPDATE cards SET record = NULL WHERE record = ?1"),
                  [this](const std::string& w) { Fail(w); });
  leave.Bind(1, record).Step();
}

int64_t SyncStore::FolderId(const std::string& vdir) {
  auto fail = [this](const std::string& w) { Fail(w); };
  auto known = folderIds_.find(vdir);
  if (known != folderIds_.end()) return known->second;
  Statement folder(db_, Kept("INSERT OR IGNORE INTO folders(path) VALUES(?1)"), fail);
  folder.Bind(1, vdir).Step();
  Statement id(db_, Kept("SELECT id FROM folders WHERE path = ?1"), fail);
  id.Bind(1, vdir);
  if (!id.Step()) Fail("no row for the folder " + vdir);
  return folderIds_[vdir] = id.Integer(0);
}

void SyncStore::PutFile(const std::string& vdir, const StoredFile& file) {
  auto fail = [this](const std::string& w) { Fail(w); };
  const int64_t folder = FolderId(vdir);
  Statement put(db_,
                Kept("INSERT OR REPLACE INTO files(folder, name, uid, file_hash, card_hash) "
                     "VALUES(?1, ?2, ?3, ?4, ?5)"),
                fail);
  put.Bind(1, folder)
      .Bind(2, file.name)
      .Bind(3, file.uid)
      .Bind(4, static_cast<int64_t>(file.fileHash))
      .Bind(5, static_cast<int64_t>(file.cardHash))
      .Step();
}

std::string SyncStore::FolderIdentity(const std::string& vdir) {
  Statement row(db_, Kept("SELECT identity FROM folders WHERE path = ?1"),
                [this](const std::string& w) { Fail(w); });
  row.Bind(1, vdir);
  return row.Step() ? row.Text(0) : std::string();
}

void SyncStore::SetFolderIdentity(const std::string& vdir, const std::string& identity) {
  const int64_t folder = FolderId(vdir);
  Statement set(db_, Kept("UPDATE folders SET identity = ?2 WHERE id = ?1"),
                [this](const std::string& w) { Fail(w); });
  set.Bind(1, folder).Bind(2, identity).Step();
}

std::string SyncStore::FolderOfIdentity(const std::string& identity, const std::string& except) {
  Statement row(db_,
                Kept("SELECT path FROM folders WHERE identity = ?1 AND path <> ?2 AND "
                     "EXISTS (SELECT 1 FROM files WHERE files.folder = folders.id) ORDER BY id LIMIT 1"),
                [this](const std::string& w) { Fail(w); });
  row.Bind(1, identity).Bind(2, except);
  return row.Step() ? row.Text(0) : std::string();
}

void SyncStore::MoveFolder(const std::string& from, const std::string& to) {
  auto fail = [this](const std::string& w) { Fail(w); };
  Statement leave(db_, Kept("DELETE FROM files WHERE folder = (SELECT id FROM folders WHERE path = ?1)"),
                  fail);
  leave.Bind(1, to).Step();
  Statement gone(db_, Kept("DELETE FROM folders WHERE path = ?1"), fail);
  gone.Bind(1, to).Step();
  Statement move(db_, Kept("UPDATE folders SET path = ?2 WHERE path = ?1"), fail);
  move.Bind(1, from).Bind(2, to).Step();
  Statement writingGone(db_, Kept("DELETE FROM writing WHERE path = ?1"), fail);
  writingGone.Bind(1, to).Step();
  Statement writing(db_, Kept("UPDATE writing SET path = ?2 WHERE path = ?1"), fail);
  writing.Bind(1, from).Bind(2, to).Step();
  folderIds_.clear();
}

void SyncStore::ForgetFile(const std::string& vdir, const std::string& name) {
  Statement forget(
      db_, Kept("DELETE FROM files WHERE name = ?2 AND folder = (SELECT id FROM folders WHERE path = ?1)"),
      [this](const std::string& w) { Fail(w); });
  forget.Bind(1, vdir).Bind(2, name).Step();
}

std::vector<std::string> SyncStore::FilesBeingWritten(const std::string& vdir) {
  Statement row(db_, Kept("SELECT names FROM writing WHERE path = ?1"),
                [this](const std::string& w) { Fail(w); });
  row.Bind(1, vdir);
  std::vector<std::string> names;
  if (!row.Step()) return names;
  const std::string text = row.Text(0);
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (end > at) names.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

void SyncStore::PutFilesBeingWritten(const std::string& vdir, const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text.append(name).push_back('\n');
  Statement put(db_, Kept("INSERT OR REPLACE INTO writing(path, names) VALUES(?1, ?2)"),
                [this](const std::string& w) { Fail(w); });
  put.Bind(1, vdir).Bind(2, text).Step();
}

void SyncStore::ForgetFilesBeingWritten(const std::string& vdir) {
  Statement forget(db_, Kept("DELETE FROM writing WHERE path = ?1"),
                   [this](const std::string& w) { Fail(w); });
  forget.Bind(1, vdir).Step();
}

int64_t SyncStore::Number(const std::string& key) {
  Statement row(db_, Kept("SELECT value FROM numbers WHERE name = ?1"),
                [this](const std::string& w) { Fail(w); });
  row.Bind(1, key);
  return row.Step() ? row.Integer(0) : 0;
}

void SyncStore::PutNumber(const std::string& key, int64_t value) {
  Statement put(db_, Kept("INSERT OR REPLACE INTO numbers(name, value) VALUES(?1, ?2)"),
                [this](const std::string& w) { Fail(w); });
  put.Bind(1, key).Bind(2, value).Step();
}

int SyncStoreSchemaVersion() {
  return kSchemaVersion;
}

#ifdef NORVELLA_TEST_SEAM
void WaitForStoreAtMost(int milliseconds) {
  gWaitForTests = milliseconds;
}

void LimitStoreValuesTo(int bytes) {
  gLongestValueForTests = bytes;
}
#endif

}  // namespace norvella
