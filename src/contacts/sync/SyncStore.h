// The sync store: one SQLite database in the card folder that remembers, for every card
// that went to or came from a vCard, its UID for life, its bytes and its vCard as last
// exchanged, and for every vCard folder which files are ours, with the hashes of each
// file and of its card at the last exchange. The card file and the free-slot list never
// hold any of it. The store is written after the cards' own changes are durable; what it
// says is only ever compared against both sides' content, so a store a change outran
// makes a card look changed and never loses an edit. This is the only code that uses SQLite.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
};

struct StoredFile {
  std::string name;       // a plain name inside the folder ("UID.vcf" or a random one)
  std::string uid;        // "" for a file of several contacts already taken in (no link)
  uint64_t fileHash = 0;  // of the file's content at the last exchange
  uint64_t cardHash = 0;  // of the card's bytes then
};

// One thread at a time uses a store (its connection takes no locks of its own).
class SyncStore {
 public:
  // Opens the database at `path`, creating it when absent. A file that is no database or
  // fails SQLite's check is moved aside to `path` + ".damaged" and a new one begun;
  // `damaged()` then says so. Throws Failure naming the file when it cannot be opened.
  explicit SyncStore(const std::string& path);
  ~SyncStore();
  SyncStore(const SyncStore&) = delete;
  SyncStore& operator=(const SyncStore&) = delete;

  bool created() const { return created_; }
  bool inTransaction() const { return inTransaction_; }
  bool damaged() const { return damaged_; }

  // Every card the store knows, by UID, its bytes and vCard not yet loaded.
  std::map<std::string, StoredCard> Cards();
  // Reads the card's bytes and vCard, once.
  void Load(StoredCard& card);
  // Whether a card in a record has this UID (changes of the open transaction counted).
  bool HasCardInRecord(const std::string& uid);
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

  // The database's size in bytes, for the figures.
  int64_t SizeInBytes();

 private:
  void OpenFresh();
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
  bool hasIdentity_ = false;                   // the folders table has its identity column (see OpenFresh)
  bool uidIndexDropped_ = false;               // by BeginAddingMany, until the transaction's commit
  std::map<const char*, sqlite3_stmt*> kept_;  // by the text's address: each SQL is one literal
  std::map<std::string, int64_t> folderIds_;   // within the current transaction
};

}  // namespace norvella
