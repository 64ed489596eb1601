// The sync store: one SQLite database in the card folder that remembers, for every card
// that went to or came from a vCard, its UID for life, its bytes and its vCard as last
// exchanged, and for every vCard folder which files are ours, with the hashes of each
// file and of its card at the last exchange. The card file and the free-slot list never
// hold any of it. The store is written after the cards' own changes are durable; what it
// says is only ever compared against both sides' content, so a store a change outran
// makes a card look changed and never loses an edit. A run holds the store alone from its
// opening to its end; another finds it in use and waits a while, then gives up, which is
// never taken for damage. This is the only code that uses SQLite.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Failure.h"

struct sqlite3;
struct sqlite3_stmt;

namespace norvella {

struct StoredCard {
  std::string uid;
  int64_t record = 0;     // 0 once the card left its record
  uint64_t cardHash = 0;  // of `card`
  // Read only when asked for (Load), since most runs need only the hashes.
  bool loaded = false;
  std::string card;   // the 768 bytes as last exchanged (kept packed in the database)
  std::string vcard;  // the vCard as last exchanged, "" when none was
  // Seconds since 1970 when the card was last put at its record (its row written by a run
  // that read the cards then); 0 when a store of before the time was kept wrote it.
  int64_t exchanged = 0;
};

struct StoredFile {
  std::string name;       // a plain name inside the folder ("UID.vcf" or a random one)
  std::string uid;        // "" for a file of several contacts already taken in (no link)
  uint64_t fileHash = 0;  // of the file's content at the last exchange
  uint64_t cardHash = 0;  // of the card's bytes then
};

// The store held by another run (another norvella, or any other program with it open)
// past the wait: "PATH: in use by another norvella". The caller adds what was not done.
class StoreInUse : public Failure {
 public:
  explicit StoreInUse(const std::string& path) : Failure(path + ": in use by another norvella") {}
};

// One thread at a time uses a store (its connection takes no locks of its own).
class SyncStore {
 public:
  // Opens the database at `path`, creating it when absent, and takes it for this run
  // alone until the store goes; a store another holds past the wait throws StoreInUse,
  // nothing touched. A store SQLite finds damaged (no database, a failed check while
  // this run holds it) is moved aside to `path` + ".damaged" (its journal with it, as
  // ".damaged-journal") and a new one begun; `damaged()` then says so. An older store is
  // brought to this program's schema; one a newer program made is refused, untouched.
  // Throws Failure naming the file when it cannot be opened.
  explicit SyncStore(const std::string& path);
  ~SyncStore();
  SyncStore(const SyncStore&) = delete;
  SyncStore& operator=(const SyncStore&) = delete;

  bool created() const { return created_; }
  bool inTransaction() const { return inTransaction_; }
  bool damaged() const { return damaged_; }

  // The time that the rows put from now on are stamped with (see StoredCard::exchanged):
  // the opening's, unless a run that read the cards later sets its own.
  void SetExchangeTime(int64_t seconds) { exchangeTime_ = seconds; }
  // A number the store keeps for the runs (0 when never put), and its change.
  int64_t Number(const std::string& key);
  void PutNumber(const std::string& key, int64_t value);

  // Every card the store knows, by UID, its bytes and vCard not yet loaded.
  std::map<std::string, StoredCard> Cards();
  // Reads the card's bytes and vCard, once.
  void Load(StoredCard& card);
  // Whether a card in a record has this UID (changes of the open transaction counted).
  bool HasCardInRecord(const std::string& uid);
  // The record of the card with this UID (changes of the open transaction counted); 0 for none.
  int64_t RecordOf(const std::string& uid);
  // The files of the folder `vdir` (an absolute path), by name.
  std::map<std::string, StoredFile> Files(const std::string& vdir);

  // Changes go in one transaction: Begin, any number of puts and forgets, Commit. Commit
  // counts as one write step for the crash tests.
  void Begin();
  void Commit();
  // Begin for a run that adds many cards new to the store (an import): when the store
  // holds no card yet, the UID index is left out until Commit, which makes it in one
  // sort. Meanwhile AddCard takes any UID; a UID taken twice stays with its first card
  // and the later one gets a new UID. Any call that looks a UID up makes the index first.
  void BeginAddingMany();
  // A transaction that reads under one lock, becoming a writing one at its first change
  // (which waits for another writer as Begin does); ended by Commit.
  void BeginReading();
  // Its hash is taken from its bytes.
  void PutCard(const StoredCard& card);
  // The same for a card whose UID and record no row has yet, in one statement, its hash
  // given (0: taken from its bytes); false, with nothing changed, when a row has either.
  bool AddCard(const StoredCard& card);
  void ForgetCard(const std::string& uid);
  // The card that held `record` no longer does (it was deleted); its UID stays for its files.
  void LeaveRecord(int64_t record);
  void PutFile(const std::string& vdir, const StoredFile& file);
  void ForgetFile(const std::string& vdir, const std::string& name);

  // A folder's identity on the disk as the last run noted it ("" when none did), and the
  // noting (in a transaction).
  std::string FolderIdentity(const std::string& vdir);
  void SetFolderIdentity(const std::string& vdir, const std::string& identity);
  // Another folder path with files that has this identity: the same folder under its old
  // name, after a move. "" when none.
  std::string FolderOfIdentity(const std::string& identity, const std::string& except);
  // In a transaction: the folder `from`'s files and writing list become `to`'s, whose
  // own (none, as a folder new to the store has) go.
  void MoveFolder(const std::string& from, const std::string& to);

  // The new files a run writes under their own names, listed (and committed) before the
  // first of them is made, so that a run cut off in the middle of one knows it for its
  // own unfinished writing; the run that records the files forgets the list.
  std::vector<std::string> FilesBeingWritten(const std::string& vdir);
  void PutFilesBeingWritten(const std::string& vdir, const std::vector<std::string>& names);
  void ForgetFilesBeingWritten(const std::string& vdir);

 private:
  void Open();
  void Close();
  void SetAside();
  void MakeUidIndexAgain();
  void Exec(const char* sql);
  sqlite3_stmt* Kept(const char* sql);
  int64_t FolderId(const std::string& vdir);
  [[noreturn]] void Fail(const std::string& what);

  std::string path_;
  sqlite3* db_ = nullptr;
  bool created_ = false;
  bool damaged_ = false;
  bool inTransaction_ = false;
  bool opening_ = false;  // SQLite's word that the file is damaged sets it aside only then
  int64_t exchangeTime_ = 0;
  bool uidIndexDropped_ = false;               // by BeginAddingMany, until the transaction's commit
  std::map<const char*, sqlite3_stmt*> kept_;  // by the text's address: each SQL is one literal
  std::map<std::string, int64_t> folderIds_;   // within the current transaction
};

// The schema version this program writes (the store's user_version).
int SyncStoreSchemaVersion();

#ifdef NORVELLA_TEST_SEAM
// For the tests of a store in use: how long an opening waits for another run's hold
// (10 seconds unless set; a negative number puts that back).
void WaitForStoreAtMost(int milliseconds);
// For the tests of values that cannot be bound: the longest text or blob a store opened
// from now on takes (SQLite's own limit unless set; 0 puts that back).
void LimitStoreValuesTo(int bytes);
#endif

}  // namespace norvella
