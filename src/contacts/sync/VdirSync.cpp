// A run reads both sides whole, pairs every card with its file, decides each pair, and
// only then writes: new cards (in one adding under the journal), cards updated in their
// own records and deleted cards (each under the journal), the folder's files (one batch),
// and last the store in one transaction. Whatever the store missed is found again by
// content: a card that is exactly what its file lays out to, or a file that is exactly
// what its card writes, is in step whatever the hashes say; a file new there that lays
// out to exactly a card the store does not know is that card's file. Files are opened and
// removed only under plain names, relative to the folder's descriptor; a file that is no
// vdir item (several contacts, or over 64 MB) is left as it is and named at every run.
#include "contacts/sync/VdirSync.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/Cp437.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/TaskThreads.h"
#include "base/Text.h"
#include "base/VisibleText.h"
#include "base/WriteSteps.h"
#include "contacts/CardContact.h"
#include "contacts/ContactLayout.h"
#include "contacts/csv/CardExport.h"
#include "contacts/sync/CardIdentity.h"
#include "contacts/sync/FilesMadeAhead.h"
#include "contacts/sync/FolderWrites.h"
#include "contacts/sync/KeptVCard.h"
#include "contacts/sync/StoredMerge.h"
#include "contacts/sync/SyncDecision.h"
#include "contacts/sync/SyncStore.h"
#include "contacts/vcard/VCardConversion.h"
#include "contacts/vcard/VCardText.h"
#include "storage/CardAdding.h"
#include "storage/CardSaving.h"

namespace norvella {

namespace {

// Far more than one contact's vCard, photo included.
constexpr size_t kLongestFile = size_t{64} << 20;

// Files made and not yet written: enough to keep the writing busy, a few megabytes.
constexpr size_t kFilesWaiting = 2048;
// The threads that write the files. A new file's creation and its bytes go on side by
// side; only the naming takes the folder's lock, one file at a time.
constexpr size_t kWritingThreads = 3;

inline const std::string kConflictMark = "Conflict copy: changed on both sides";

std::string CardBytes(const Card& card) {
  return std::string(card.bytes.data(), card.bytes.size());
}

std::string_view BytesOf(const Card& card) {
  return std::string_view(card.bytes.data(), card.bytes.size());
}

// A vCard always ends with its END line: a file that does not, or that holds a zero byte
// (a power cut leaves a length before its bytes), was cut off while it was written.
bool IsCutOff(std::string_view content) {
  while (!content.empty() && (content.back() == '\n' || content.back() == '\r' || content.back() == ' '))
    content.remove_suffix(1);
  constexpr std::string_view kEnd = "END:VCARD";
  if (content.size() < kEnd.size() || content.find('\0') != std::string_view::npos) return true;
  const std::string_view last = content.substr(content.size() - kEnd.size());
  return !std::equal(last.begin(), last.end(), kEnd.begin(),
                     [](char a, char b) { return (a >= 'a' && a <= 'z' ? a - 32 : a) == b; });
}

Card CardOfBytes(const std::string& bytes) {
  Card card;
  if (bytes.size() == card.bytes.size()) std::copy(bytes.begin(), bytes.end(), card.bytes.begin());
  return card;
}

std::string NameOfCard(const Card& card) {
  const std::string name = Cp437TextToUtf8(std::string(TrimRightSpaces(card.Line(1))));
  return VisibleText(name.empty() ? "a card without a name" : name);
}

// The file's contact laid onto a card, or nothing when the file holds no readable vCard.
// A file of several contacts never gets here (see ReadFolder).
std::optional<LaidOutCard> CardOfFile(const std::string& content) {
  const VCardRead read = ReadVCards(content);
  if (!read.problem.empty() || read.contacts.empty()) return std::nullopt;
  return LayOutContact(read.contacts.front());
}

}  // namespace

// The mark goes on the first blank line after the BACK's text, else on any blank line
// from the bottom up; only a card without a blank line gives up its last line to it.
Card MarkedAsConflictCopy(Card card) {
  auto blank = [&card](int n) { return TrimRightSpaces(card.Line(n)).empty(); };
  int line = kCardLines;
  while (line > 9 && blank(line - 1)) --line;
  if (!blank(line)) {
    line = kCardLines;
    while (line > 1 && !blank(line)) --line;
    if (line == 1) line = kCardLines;
  }
  card.SetLine(line, kConflictMark);
  return card;
}

namespace {

struct FolderFile {
  std::string name;
  std::string content;
  uint64_t hash = 0;
  std::string uid;  // the vCard's own, or the name without ".vcf"
  // Apart from the file, as most files of a run in step are never laid out.
  std::unique_ptr<Card> laidOut;
  bool laidOutDone = false;
  bool leftOut = false;  // its card had no room for all of it
  bool paired = false;

  const std::unique_ptr<Card>& LaidOut() {
    if (!laidOutDone) {
      if (std::optional<LaidOutCard> card = CardOfFile(content)) {
        laidOut = std::make_unique<Card>(card->card);
        leftOut = std::any_of(card->losses.begin(), card->losses.end(),
                              [](const std::string& loss) { return loss.starts_with("left out of the "); });
      }
      laidOutDone = true;
    }
    return laidOut;
  }
};

struct Pair {
  std::string uid;
  std::string name;    // of the file, existing or to be
  int64_t record = 0;  // of the live card, 0 for none
  FolderFile* file = nullptr;
  const StoredFile* link = nullptr;
  SyncSides sides;
  SyncAction action = SyncAction::kNothing;
  bool conflictCopy = false;  // its vCard begins from the folder's version of the other card
  bool copyFound = false;     // a conflict whose copy a cut-off run made already
  // Both changed, the folder's version only in what the card does not show: that version
  // with the card's changes, written as the card's file (see MergedVCard).
  std::optional<std::string> merged;
};

// The folder's entries, read through its own descriptor (a copy of it, which the listing
// closes), so that a folder renamed while the run holds it is still the one listed.
std::vector<std::string> FolderNames(int folderFd, const std::string& folder) {
  const int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  DIR* opened = copy < 0 ? nullptr : ::fdopendir(copy);
  if (opened == nullptr && copy >= 0) ::close(copy);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opened, ::closedir);
  if (!dir) throw Failure(SystemMessage(folder, errno) + "; nothing was synced");
  ::rewinddir(dir.get());
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) names.push_back(entry->d_name);
  if (errno != 0) throw Failure(SystemMessage(folder, errno));
  return names;
}

std::vector<std::string> VcfNames(int folderFd, const std::string& folder) {
  std::vector<std::string> names;
  for (std::string& name : FolderNames(folderFd, folder)) {
    if (IsPlainVcfName(name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string IdentityOf(const struct stat& status) {
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// A UID for a contact of a file of several that cannot keep its own (it has none, or
// vdirsyncer knows that file by it): the same at every run, so that a contact taken in
// once is known again by it.
std::string UidForContactOf(const std::string& fileName, const std::string& uid, size_t index) {
  const std::string seed = fileName + '\n' + uid + '\n' + (uid.empty() ? std::to_string(index) : "");
  const uint64_t high = ContentHash(seed);
  const uint64_t low = ContentHash(seed + '\n');
  char text[40];
  std::snprintf(
      text, sizeof text, "%08llx-%04llx-4%03llx-%04llx-%012llx", static_cast<unsigned long long>(high >> 32),
      static_cast<unsigned long long>((high >> 16) & 0xFFFF), static_cast<unsigned long long>(high & 0xFFF),
      static_cast<unsigned long long>(0x8000 | ((low >> 48) & 0x3FFF)),
      static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

// The card's text with `uid` in its UID line (put after BEGIN when it has none); every
// other line as written.
std::string WithUid(std::string_view card, const std::string& uid) {
  const std::string end = card.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::string out;
  bool put = false;
  for (const VCardContentLine& line : VCardContentLines(card)) {
    if (line.name == "UID") {
      if (!put) out += "UID:" + uid + end;
      put = true;
      continue;
    }
    out += line.raw;
    if (!put && line.name == "BEGIN") {
      if (!out.ends_with('\n')) out += end;
      out += "UID:" + uid + end;
      put = true;
    }
  }
  return out;
}

class SyncRun {
 public:
  SyncRun(const SyncPaths& paths, const std::string& folder, const SyncOptions& options,
          const SyncMessage& say)
      : paths_(paths), folder_(folder), options_(options), say_(say) {}

  // The store is held from its opening to the end of the run: one that another run
  // holds is told and nothing is done, never taken for damage.
  SyncCounts Run() {
    try {
      return RunHoldingTheStore();
    } catch (const StoreInUse& inUse) {
      throw Failure(std::string(inUse.what()) +
                    (options_.exportOnly ? "; nothing was exported" : "; nothing was synced"));
    }
  }

  SyncCounts RunHoldingTheStore() {
    CheckFolder();
    store_ = std::make_unique<SyncStore>(paths_.store);
    if (store_->damaged()) {
      say_(paths_.store + ": damaged; kept aside as " + paths_.store +
           ".damaged and rebuilt from the folder by UID and content; nothing is deleted on either side in "
           "this run");
    }
    known_ = store_->Cards();
    links_ = store_->Files(folderKey_);
    ReadFolder();
    // The rows this run puts are stamped with a time no deletion it saw is after.
    store_->SetExchangeTime(static_cast<int64_t>(::time(nullptr)));
    trashSeen_ = store_->Number(kTrashFirstSeen);
    freed_ = std::make_unique<FreedRecords>(paths_.cards, trashSeen_, options_.exportOnly);
    ReadCards();
    // A merge cut off between its cards and the store is finished before the pairing.
    const auto cardAt = [this](int64_t r) -> std::optional<Card> {
      if (r < 1 || r >= static_cast<int64_t>(cards_.size())) return std::nullopt;
      return cards_[r];
    };
    if (FinishLeftMerge(*store_, cardAt)) known_ = store_->Cards();
    if (store_->created() && !store_->damaged() && !files_.empty() && liveCount_ > 0) {
      say_(paths_.store +
           ": not there yet; the folder's files are paired with the cards by UID and content, " +
           "and nothing is deleted on either side in this run");
    }
    Pairs();
    Decide();
    Apply();
    return counts_;
  }

 private:
  void CheckFolder() {
    struct stat status {};
    if (::stat(folder_.c_str(), &status) != 0) {
      if (errno == ENOENT && options_.exportOnly) {
        if (::mkdir(folder_.c_str(), 0777) != 0) throw Failure(SystemMessage(folder_, errno));
      } else {
        throw Failure(SystemMessage(folder_, errno) + "; nothing was synced");
      }
    } else if (!S_ISDIR(status.st_mode)) {
      throw Failure(folder_ + ": is not a folder; nothing was synced");
    }
    // One run at a time in a folder, sync or export: the folder itself is locked (flock
    // on its descriptor, gone with the process), so that no run takes another's
    // temporary files for left-overs.
    folderLock_.Reset(OpenRetrying(folder_, O_RDONLY | O_DIRECTORY));
    if (!folderLock_) throw Failure(SystemMessage(folder_, errno) + "; nothing was synced");
    if (::flock(folderLock_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) {
        throw Failure(folder_ + ": another norvella is syncing or exporting this folder; nothing was synced");
      }
      throw Failure(SystemMessage(folder_, errno) + "; nothing was synced");
    }
    char* real = ::realpath(folder_.c_str(), nullptr);
    if (real == nullptr) throw Failure(SystemMessage(folder_, errno));
    folderKey_ = real;
    ::free(real);
    if (::fstat(folderLock_.get(), &status) != 0) throw Failure(SystemMessage(folder_, errno));
    identity_ = IdentityOf(status);
  }

  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }
  std::string Named(const std::string& name) const { return folder_ + "/" + VisibleText(name); }
  int FolderFd() const { return folderLock_.get(); }

  // A file directly in the folder, opened without waiting (a pipe under a .vcf name is
  // no file); nothing when it is not there or no regular file.
  FileDescriptor OpenInFolder(const std::string& name, int flags, struct stat& status) const {
    FileDescriptor fd(::openat(FolderFd(), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags));
    if (!fd) {
      if (errno == ENOENT || errno == ELOOP || errno == ENXIO) return fd;
      throw Failure(SystemMessage(PathOf(name), errno));
    }
    if (::fstat(fd.get(), &status) != 0) throw Failure(SystemMessage(PathOf(name), errno));
    if (!S_ISREG(status.st_mode)) fd.Reset();
    return fd;
  }

  // The store knows the folder by its path. A path it knows no files of may be the folder
  // it knew under another path, moved or renamed since: the same identity on the disk,
  // its old path gone or another folder now, and most of its files still there (an
  // identity a removed folder had may come back with another one). Its files follow it.
  void FollowAMove() {
    if (!links_.empty()) return;
    const std::string old = store_->FolderOfIdentity(identity_, folderKey_);
    if (old.empty()) return;
    struct stat status {};
    if (::stat(old.c_str(), &status) == 0 && IdentityOf(status) == identity_) return;
    std::map<std::string, StoredFile> oldLinks = store_->Files(old);
    size_t there = 0;
    for (const auto& [name, link] : oldLinks) {
      there += IsPlainVcfName(name) && ::fstatat(FolderFd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (there == 0 || there * 2 < oldLinks.size()) return;
    store_->Begin();
    store_->MoveFolder(old, folderKey_);
    store_->SetFolderIdentity(folderKey_, identity_);
    store_->Commit();
    say_(folder_ + ": synced before as " + VisibleText(old) + "; its files' links follow it");
    links_ = std::move(oldLinks);
  }

  // Rows of the store that are no link: names that are no plain file of the folder (a
  // damaged or planted row; forgotten, never followed), and the files of several
  // contacts already taken in (a row with no UID, the hash of the file then).
  void SortLinks() {
    for (auto at = links_.begin(); at != links_.end();) {
      if (!IsPlainVcfName(at->first)) {
        strangeLinks_.push_back(at->first);
        at = links_.erase(at);
      } else if (at->second.uid.empty()) {
        severalTaken_[at->first] = at->second.fileHash;
        at = links_.erase(at);
      } else {
        ++at;
      }
    }
  }

  // The store's notes of the folder itself, put in the run's last transaction: its
  // identity, its strange rows forgotten, its files of several contacts as taken in.
  void PutFolderNotes() {
    if (store_->FolderIdentity(folderKey_) != identity_) store_->SetFolderIdentity(folderKey_, identity_);
    for (const std::string& name : strangeLinks_) store_->ForgetFile(folderKey_, name);
    if (options_.exportOnly) return;
    for (const auto& [name, hash] : severalTaken_) {
      if (severalSeen_.count(name) == 0) store_->ForgetFile(folderKey_, name);
    }
    for (const auto& [name, hash] : severalSeen_) store_->PutFile(folderKey_, {name, "", hash, 0});
  }

  // Temporary files of a run that was cut off before it renamed them hold nothing the
  // files themselves lack.
  void RemoveLeftTemporaries() {
    for (const std::string& name : FolderNames(FolderFd(), folder_)) {
      if (name.size() > 5 && name.front() == '.' && name.ends_with(".vcf.norvella-new"))
        ::unlinkat(FolderFd(), name.c_str(), 0);
    }
  }

  // New files are made under their own names, listed in the store first: one that a run
  // cut off left in part is that run's own unfinished writing, nobody's contact, and goes
  // (its card is written again). One it finished is found by content like any other.
  // A name the list holds that is no plain file of the folder is dropped, never followed.
  void RemoveUnfinishedWritings() {
    beingWritten_ = store_->FilesBeingWritten(folderKey_);
    std::erase_if(beingWritten_, [](const std::string& name) { return !IsPlainVcfName(name); });
    for (const std::string& name : beingWritten_) {
      struct stat status {};
      const FileDescriptor fd = OpenInFolder(name, O_NOFOLLOW, status);
      if (!fd || static_cast<uint64_t>(status.st_size) > kLongestFile) continue;
      if (IsCutOff(ReadAllFrom(fd.get(), PathOf(name), kLongestFile)))
        ::unlinkat(FolderFd(), name.c_str(), 0);
    }
  }

  void ReadFolder() {
    FollowAMove();
    SortLinks();
    RemoveLeftTemporaries();
    RemoveUnfinishedWritings();
    std::vector<FolderFile> several;
    for (const std::string& name : VcfNames(FolderFd(), folder_)) {
      struct stat status {};
      const FileDescriptor fd = OpenInFolder(name, 0, status);
      if (!fd) continue;
      // Its card, if it has one, is neither changed nor deleted (see Pairs).
      if (static_cast<uint64_t>(status.st_size) > kLongestFile) {
        say_(Named(name) + ": larger than " + std::to_string(kLongestFile >> 20) + " MB; left as it is");
        held_.insert(name);
        continue;
      }
      FolderFile file;
      file.name = name;
      file.content = ReadAllFrom(fd.get(), PathOf(name), kLongestFile);
      file.hash = ContentHash(file.content);
      const std::vector<std::string_view> cards = VCardTexts(file.content);
      if (cards.size() > 1) {
        say_(Named(name) + ": holds " + std::to_string(cards.size()) + " contacts; left as it is");
        held_.insert(name);
        several.push_back(std::move(file));
        continue;
      }
      file.uid = cards.empty() ? "" : VCardUid(cards.front());
      if (file.uid.empty()) file.uid = name.substr(0, name.size() - 4);
      files_.push_back(std::move(file));
    }
    for (const std::string& name : held_) {
      auto link = links_.find(name);
      if (link != links_.end()) heldLinks_.insert(links_.extract(link));
    }
    if (!options_.exportOnly) TakeInSeveral(several);
    if (files_.empty() && held_.empty() && !links_.empty()) {
      if (options_.exportOnly) {
        // A folder emptied or made anew gets every card again; no card is touched.
        links_.clear();
        return;
      }
      throw Failure(folder_ + ": holds no .vcf file, but the last sync left " +
                    std::to_string(links_.size()) +
                    " there; refused, as it would read as every contact deleted (a drive not mounted, a "
                    "wrong path?); nothing was synced");
    }
  }

  // A file of several contacts is no vdir item, and vdirsyncer knows it by its first UID:
  // it is never rewritten or removed, and each of its contacts gets a file of its own, as
  // if it had come from the server, and so is taken in as a new card (see WriteTakenIn).
  // Once taken in (the store notes the file's hash), its contacts are read again only
  // when the file changes, and then only those whose UID the store and the folder lack:
  // an edited or deleted card is never brought back or doubled. A contact that has no
  // UID, or the file's, or one an earlier contact of it has, gets one made from the
  // file's name and its own, the same at every run.
  void TakeInSeveral(std::vector<FolderFile>& several) {
    std::set<std::string> uids, names;
    for (const FolderFile& file : files_) uids.insert(file.uid), names.insert(file.name);
    for (const auto& [name, link] : links_) uids.insert(link.uid), names.insert(name);
    for (const auto& [name, link] : heldLinks_) uids.insert(link.uid);
    for (const std::string& name : held_) names.insert(name);
    std::vector<FolderFile> made;
    for (FolderFile& file : several) {
      // A file that was one contact's is still its card's: its row stays a link.
      if (heldLinks_.count(file.name) == 0) severalSeen_[file.name] = file.hash;
      auto taken = severalTaken_.find(file.name);
      if (taken != severalTaken_.end() && taken->second == file.hash) continue;
      const std::vector<std::string_view> cards = VCardTexts(file.content);
      std::set<std::string> ownUids;
      std::string known = VCardUid(file.content);  // vdirsyncer's: the first UID line
      for (size_t k = 0; k < cards.size(); ++k) {
        std::string uid = VCardUid(cards[k]);
        if (uid.empty() || uid == known || ownUids.count(uid) != 0) uid = UidForContactOf(file.name, uid, k);
        ownUids.insert(uid);
        if (uids.count(uid) != 0 || known_.count(uid) != 0) continue;
        FolderFile one;
        one.name = NewFileNameFor(uid);
        while (names.count(one.name) != 0) one.name = NewFileNameFor(NewCardUid());
        one.content = uid == VCardUid(cards[k]) ? std::string(cards[k]) : WithUid(cards[k], uid);
        one.hash = ContentHash(one.content);
        one.uid = uid;
        uids.insert(uid);
        names.insert(one.name);
        made.push_back(std::move(one));
      }
    }
    if (made.empty()) return;
    for (FolderFile& file : made) {
      takenIn_.emplace(file.name, file.content);
      files_.push_back(std::move(file));
    }
    std::sort(files_.begin(), files_.end(),
              [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
  }

  // The files TakeInSeveral made, written once the run is not refused and before any card
  // changes: listed as a run's new files are (see RemoveUnfinishedWritings), written whole.
  void WriteTakenIn() {
    if (takenIn_.empty()) return;
    for (const auto& [name, content] : takenIn_) beingWritten_.push_back(name);
    store_->Begin();
    store_->PutFilesBeingWritten(folderKey_, beingWritten_);
    store_->Commit();
    FolderWriter writer(folder_);
    for (const auto& [name, content] : takenIn_) writer.WriteNew(name, content);
    writer.Finish();
  }

  void ReadCards() {
    if (options_.exportOnly) {
      // Export changes no card, so it reads beside a running program without its lock.
      std::string recovery;  // a change cut off in an earlier run, rolled back on opening
      VisitCards(
          paths_.cards, true,
          [&](int64_t record, const Card& card) {
            cards_.resize(static_cast<size_t>(record) + 1);
            live_.resize(static_cast<size_t>(record) + 1, false);
            cards_[record] = card;
            live_[record] = !card.IsDeleted();
            liveCount_ += live_[record] ? 1 : 0;
          },
          &recovery);
      if (!recovery.empty()) say_(recovery);
      if (cards_.empty()) cards_.resize(1), live_.resize(1, false);
      return;
    }
    storage_ = std::make_unique<Storage>();
    storage_->cardFile.Open(paths_.cards);
    if (!storage_->cardFile.recoveryNote().empty()) say_(storage_->cardFile.recoveryNote());
    storage_->freeSlots.Load(paths_.list, storage_->cardFile);
    const int64_t count = storage_->Count();
    cards_.resize(static_cast<size_t>(count) + 1);
    live_.assign(static_cast<size_t>(count) + 1, false);
    for (int64_t r = 1; r <= count; ++r) {
      storage_->cardFile.Read(r, cards_[r]);
      live_[r] = !cards_[r].IsDeleted();
      liveCount_ += live_[r] ? 1 : 0;
    }
  }

  void Pairs() {
    const int64_t count = static_cast<int64_t>(cards_.size()) - 1;
    std::vector<bool> owned(cards_.size(), false);
    for (auto& [uid, stored] : known_) {
      const int64_t r = stored.record;
      if (r < 1 || r > count || !live_[r]) {
        if (r != 0) leftRecords_.push_back(r);
        continue;
      }
      // Only a card changed since can be someone else's: one the trash says went from
      // the record after its last exchange was deleted, whatever card took the record.
      if (ContentHash(BytesOf(cards_[r])) != stored.cardHash && (store_->Load(stored), true) &&
          freed_->HoldsAnotherContact(stored, cards_[r])) {
        leftRecords_.push_back(r);
        continue;
      }
      recordOf_[uid] = r;
      owned[r] = true;
    }
    // Cards the store does not know, by content and by the UID export gave them before
    // the store kept one; only files can be theirs, so a folder without files needs none.
    using ByHash = std::multimap<uint64_t, int64_t>;
    ByHash unknownByHash;
    std::map<int64_t, ByHash::iterator> unknownAt;
    std::map<std::string, int64_t> unknownByOldUid;
    for (int64_t r = 1; r <= count && !files_.empty(); ++r) {
      if (!live_[r] || owned[r]) continue;
      unknownAt[r] = unknownByHash.emplace(ContentHash(BytesOf(cards_[r])), r);
      unknownByOldUid.emplace(CardUid(r, cards_[r]), r);
    }
    auto takeUnknown = [&](int64_t r) {
      owned[r] = true;
      unknownByHash.erase(unknownAt[r]);
    };
    // An unknown card that is exactly `card`, 0 for none.
    auto unknownSameAs = [&](const Card& card) -> int64_t {
      auto [from, to] = unknownByHash.equal_range(ContentHash(BytesOf(card)));
      for (auto at = from; at != to; ++at) {
        if (cards_[at->second] == card) return at->second;
      }
      return 0;
    };

    std::map<std::string, FolderFile*> byName;
    for (FolderFile& file : files_) byName[file.name] = &file;
    std::set<std::string> linkedUids;
    for (const auto& [name, link] : links_) {
      Pair pair;
      pair.uid = link.uid;
      pair.name = name;
      pair.link = &link;
      auto found = recordOf_.find(link.uid);
      if (found != recordOf_.end()) pair.record = found->second;
      auto file = byName.find(name);
      if (file != byName.end()) pair.file = file->second, file->second->paired = true;
      // A card a cut-off run made again from a file changed there after the card was
      // deleted here: the store never learnt its record.
      if (pair.record == 0 && pair.file != nullptr && pair.file->LaidOut()) {
        if (const int64_t same = unknownSameAs(*pair.file->LaidOut())) {
          pair.record = same;
          takeUnknown(pair.record);
        }
      }
      linkedUids.insert(link.uid);
      pairs_.push_back(pair);
    }
    std::set<std::string> uidsTaken = linkedUids;
    for (FolderFile& file : files_) {
      if (file.paired) continue;
      Pair pair;
      pair.file = &file;
      pair.name = file.name;
      pair.uid = file.uid;
      auto known = recordOf_.find(file.uid);
      if (known != recordOf_.end() && linkedUids.count(file.uid) == 0 && uidsTaken.count(file.uid) == 0) {
        pair.record = known->second;
      } else if (auto old = unknownByOldUid.find(file.uid);
                 old != unknownByOldUid.end() && !owned[old->second]) {
        pair.record = old->second;
        takeUnknown(pair.record);
      } else if (file.LaidOut()) {
        if (const int64_t same = unknownSameAs(*file.LaidOut())) {
          pair.record = same;
          takeUnknown(pair.record);
        }
      }
      if (pair.record == 0 && (uidsTaken.count(pair.uid) != 0 || recordOf_.count(pair.uid) != 0))
        pair.uid = NewCardUid();
      uidsTaken.insert(pair.uid);
      file.paired = true;
      pairs_.push_back(pair);
    }
    std::vector<bool> paired(cards_.size(), false);
    for (const Pair& pair : pairs_) paired[pair.record] = true;
    std::map<int64_t, std::string> uidOfRecord;
    for (const auto& [uid, r] : recordOf_) uidOfRecord[r] = uid;
    std::set<std::string> names(held_.begin(), held_.end());
    for (const FolderFile& file : files_) names.insert(file.name);
    // The card of a file left as it is keeps its record and the store its row.
    for (const auto& [name, link] : heldLinks_) {
      auto record = recordOf_.find(link.uid);
      if (record != recordOf_.end()) paired[record->second] = true;
    }
    for (int64_t r = 1; r <= count; ++r) {
      if (!live_[r] || paired[r]) continue;
      Pair pair;
      pair.record = r;
      auto uid = uidOfRecord.find(r);
      pair.uid = uid != uidOfRecord.end() && uidsTaken.count(uid->second) == 0 ? uid->second : NewCardUid();
      pair.name = NewFileNameFor(pair.uid);
      if (names.count(pair.name) != 0 || links_.count(pair.name) != 0) pair.name = NewCardUid() + ".vcf";
      uidsTaken.insert(pair.uid);
      pairs_.push_back(pair);
    }
  }

  // The card the store knows by `uid`, its bytes and vCard loaded; nothing when none.
  const StoredCard* Known(const std::string& uid) const {
    auto found = known_.find(uid);
    if (found == known_.end()) return nullptr;
    store_->Load(found->second);
    return &found->second;
  }

  // A file changed there that still lays out to the card as last exchanged changed only
  // in what the card does not show (a photo, categories, the order of its lines): the
  // card's own changes go into that version, unless they touch a property it changed.
  std::optional<std::string> MergedFile(const Pair& pair, const Card& card) const {
    const StoredCard* known = Known(pair.uid);
    if (known == nullptr || known->record != pair.record || !pair.file->LaidOut()) return std::nullopt;
    const Card lastCard = CardOfBytes(known->card);
    if (*pair.file->LaidOut() != lastCard) return std::nullopt;
    return MergedVCard(known->vcard, pair.file->content, lastCard, card, options_.version, pair.uid);
  }

  // The file the card writes, in the folder's version: a vCard kept in another one (an
  // import's 2.1, a file the folder held in 2.1 or in the other of 3.0 and 4.0) is
  // converted as its file is written, every property kept. What is written is what the
  // store keeps, so the next run's hashes agree and the file is not converted again.
  // A kept line no reader takes (a name with a "/") is left out of the file either way.
  std::string FileFor(const Pair& pair, const Card& card) const {
    std::string vcard = KeptFileFor(pair, card);
    if (VCardSyntaxOf(vcard) == FolderSyntax()) return ValidVCardLinesOnly(vcard);
    return ConvertVCard(vcard, options_.version);
  }

  VCardSyntax FolderSyntax() const {
    return options_.version == VCardVersion::k40 ? VCardSyntax::k40 : VCardSyntax::k30;
  }

  // The card's vCard as last exchanged, rewritten where its lines changed, in that vCard's own version.
  std::string KeptFileFor(const Pair& pair, const Card& card) const {
    if (pair.merged) return *pair.merged;
    if (pair.conflictCopy)
      return KeptVCard(pair.file->content, *pair.file->LaidOut(), card, options_.version, pair.uid);
    const StoredCard* known = Known(pair.uid);
    if (known == nullptr || known->record != pair.record)
      return WriteVCard(ContactFromCard(card), options_.version, pair.uid);
    return KeptVCard(known->vcard, CardOfBytes(known->card), card, options_.version, pair.uid);
  }

  void Decide() {
    for (Pair& pair : pairs_) {
      SyncSides& sides = pair.sides;
      sides.linked = pair.link != nullptr;
      sides.exportOnly = options_.exportOnly;
      if (pair.record != 0) {
        sides.card = sides.linked && ContentHash(BytesOf(cards_[pair.record])) == pair.link->cardHash
                         ? SideState::kSame
                         : SideState::kChanged;
      }
      if (pair.file != nullptr) {
        sides.file =
            sides.linked && pair.file->hash == pair.link->fileHash ? SideState::kSame : SideState::kChanged;
        // Only a changed file can be taken in, so only a changed one is read.
        if (sides.file == SideState::kChanged) sides.readable = pair.file->LaidOut() != nullptr;
      }
      if (sides.card == SideState::kChanged && sides.file == SideState::kChanged) {
        const Card& card = cards_[pair.record];
        sides.agree = (pair.file->LaidOut() && *pair.file->LaidOut() == card) ||
                      pair.file->content == FileFor(pair, card);
        if (!sides.agree && sides.linked) {
          pair.merged = MergedFile(pair, card);
          sides.merges = pair.merged.has_value();
        }
        if (!sides.agree && !sides.linked) sides.ourWriting = IsOurOwnWriting(*pair.file);
      }
      const SyncDecision decision = DecideSync(sides);
      pair.action = decision.action;
      if (decision.left != SyncLeft::kNo) TellLeft(pair, decision.left);
      if (pair.action == SyncAction::kDeleteCard) ++deletions_;
    }
    FindConflictCopies();
    if (!options_.force && deletions_ > 0 && deletions_ * 2 > liveCount_) {
      throw Failure(
          folder_ + ": the run would delete " + std::to_string(deletions_) + " of " +
          std::to_string(liveCount_) +
          " cards, whose files are gone from the folder; refused without --force; nothing was synced");
    }
  }

  // What a pair left as it is says, naming its file.
  void TellLeft(const Pair& pair, SyncLeft left) {
    const std::string file = folder_ + "/" + VisibleText(pair.name);
    switch (left) {
      case SyncLeft::kUnreadable:
        say_(file + ": no vCard read from it; left as it is");
        return;
      case SyncLeft::kChangedThere:
        say_(file + ": differs from what was last written there; left as it is (norvella sync takes it in)");
        break;
      case SyncLeft::kRemovedThere:
        say_(file + ": removed there; not written again (norvella sync deletes its card)");
        break;
      case SyncLeft::kRevivedThere:
        say_(file +
             ": changed there after its card was deleted; left as it is (norvella sync brings it back)");
        break;
      case SyncLeft::kNewThere:
      case SyncLeft::kNo:
        return;
    }
    ++counts_.leftAlone;
  }

  static bool IsOurOwnWriting(FolderFile& file) {
    if (!file.LaidOut()) return false;
    const Contact contact = ContactFromCard(*file.LaidOut());
    return file.content == WriteVCard(contact, VCardVersion::k30, file.uid) ||
           file.content == WriteVCard(contact, VCardVersion::k40, file.uid);
  }

  // A conflict copy that a cut-off run added already is a card the store does not know,
  // holding exactly the copy: it becomes the copy, and no second one is made.
  void FindConflictCopies() {
    const bool anyConflict = std::any_of(
        pairs_.begin(), pairs_.end(), [](const Pair& pair) { return pair.action == SyncAction::kConflict; });
    if (!anyConflict) return;
    std::multimap<std::string, Pair*> unknown;
    for (Pair& pair : pairs_) {
      if (pair.link == nullptr && pair.record != 0) unknown.emplace(CardBytes(cards_[pair.record]), &pair);
    }
    for (Pair& pair : pairs_) {
      if (pair.action != SyncAction::kConflict) continue;
      auto copy = unknown.find(CardBytes(MarkedAsConflictCopy(*pair.file->LaidOut())));
      if (copy == unknown.end()) continue;
      pair.copyFound = true;
      Pair& found = *copy->second;
      if (found.file == nullptr) found.file = pair.file, found.conflictCopy = true;
      unknown.erase(copy);
    }
  }

  void Apply() {
    WriteTakenIn();
    // The store first forgets records whose cards are gone, so that a record a new card
    // takes below is never taken for the old card's.
    if (!leftRecords_.empty() || freed_->firstMark() != trashSeen_) {
      store_->Begin();
      for (int64_t r : leftRecords_) store_->LeaveRecord(r);
      store_->PutNumber(kTrashFirstSeen, freed_->firstMark());
      store_->Commit();
    }
    AddCards();
    TEST_SEAM(BetweenPairingAndWriting());
    ChangeCards();
    WriteFilesAndStore();
  }

  // New cards: from files new there, files changed after their card was deleted here,
  // and the folder's side of a conflict.
  void AddCards() {
    for (Pair& pair : pairs_) {
      if (pair.action == SyncAction::kNewCard) {
        if (IsReported(pair.sides, pair.action)) {
          say_(NameOfCard(*pair.file->LaidOut()) +
               ": changed in the folder after the card was deleted here; " + "the card is back");
        }
        TellKeptOff(pair);
        newCards_.push_back(&pair);
      } else if (pair.action == SyncAction::kConflict) {
        say_(NameOfCard(cards_[pair.record]) +
             ": changed on both sides; the card stays as it is, and the folder's version is kept as a second "
             "card marked \"" +
             kConflictMark + "\"");
        ++counts_.conflicts;
        if (pair.copyFound) continue;
        Pair copyPair;
        copyPair.conflictCopy = true;
        copyPair.action = SyncAction::kNewFile;
        copyPair.uid = NewCardUid();
        copyPair.name = NewFileNameFor(copyPair.uid);
        copyPair.file = pair.file;
        conflictCopies_.push_back(copyPair);
      }
    }
    for (Pair& copy : conflictCopies_) newCards_.push_back(&copy);
    if (newCards_.empty()) return;
    // The conflict copies were pushed in the same order as their cards were.
    std::vector<Card> ordered;
    for (const Pair* pair : newCards_) {
      const Card& card = *pair->file->LaidOut();
      ordered.push_back(pair->conflictCopy ? MarkedAsConflictCopy(card) : card);
    }
    // On the run's own storage: the lock taken for the pairing is held to the end.
    const AddedCards added = norvella::AddCards(ordered, *storage_, paths_.list);
    for (size_t k = 0; k < newCards_.size(); ++k) {
      Pair& pair = *newCards_[k];
      pair.record = added.records[k];
      if (cards_.size() <= static_cast<size_t>(pair.record))
        cards_.resize(static_cast<size_t>(pair.record) + 1);
      cards_[pair.record] = ordered[k];
    }
    counts_.cardsAdded = static_cast<int64_t>(ordered.size());
  }

  // A contact taken in whose card had no room for all of it: what stays in the store and
  // the folder alone, which a later edit of the card leaves as it is.
  void TellKeptOff(const Pair& pair) {
    if (!pair.file->LaidOut() || !pair.file->leftOut) return;
    const VCardRead read = ReadVCards(pair.file->content);
    if (read.contacts.empty()) return;
    const std::vector<std::string> off = KeptOffTheCard(read.contacts.front());
    if (off.empty()) return;
    std::string words;
    for (const std::string& word : off) words += (words.empty() ? "" : ", ") + word;
    say_(NameOfCard(*pair.file->LaidOut()) + ": kept off the card: " + words + "; on the phone as before");
  }

  // The one place a sync deletes a card.
  void RemoveSyncedCard(int64_t record) { DeleteCard(*storage_, record, TrashHow::DeletedBySync); }

  void ChangeCards() {
    for (Pair& pair : pairs_) {
      if (pair.action == SyncAction::kUpdateCard) {
        const Card& card = *pair.file->LaidOut();
        if (card != cards_[pair.record]) {
          SaveCard(*storage_, card, Target::Over(pair.record));
          cards_[pair.record] = card;
          ++counts_.cardsUpdated;
          TellKeptOff(pair);
        }
      } else if (pair.action == SyncAction::kDeleteCard) {
        RemoveSyncedCard(pair.record);
        ++counts_.cardsDeleted;
      }
    }
  }

  // Whether the pair's action writes its file, and so what the store records for it.
  static bool WritesFile(const Pair& pair) {
    return pair.action == SyncAction::kWriteFile || pair.action == SyncAction::kConflict ||
           pair.action == SyncAction::kNewFile;
  }
  // Whether the store records the pair's card and file at the end of the run.
  static bool PutsPair(const Pair& pair) {
    return WritesFile(pair) || pair.action == SyncAction::kUpdateCard ||
           pair.action == SyncAction::kNewCard || pair.action == SyncAction::kRecord;
  }
  static bool IsNewName(const Pair& pair) { return pair.file == nullptr || pair.file->name != pair.name; }

  // Each file is made from its card, written and put into the store's transaction at
  // once, so that no run holds every file at a time. The store commits only after the
  // folder's sync: a store that names a file always finds it whole on the disk. New
  // files are listed in the store (one commit) before the first is made; see
  // RemoveUnfinishedWritings.
  void WriteFilesAndStore() {
    std::vector<std::string> fresh;
    auto listFresh = [&](const Pair& pair) {
      if (WritesFile(pair) && IsNewName(pair)) fresh.push_back(pair.name);
    };
    for (const Pair& pair : pairs_) {
      listFresh(pair);
      if (pair.action == SyncAction::kNewFile && IsReported(pair.sides, pair.action)) {
        say_(NameOfCard(cards_[pair.record]) + ": changed here after its file was removed from the folder; " +
             "the file is back");
      }
    }
    for (const Pair& copy : conflictCopies_) listFresh(copy);
    if (!fresh.empty()) {
      // A file a run cut off left in part may still come back after a power cut.
      fresh.insert(fresh.end(), beingWritten_.begin(), beingWritten_.end());
      store_->Begin();
      store_->PutFilesBeingWritten(folderKey_, fresh);
      store_->Commit();
      fresh = {};
    }

    FolderWriter writer(folder_);
    // The files are written on threads of their own, in no set order, while this one
    // makes the store's rows; only they use the writer until they have finished. Each is
    // gone before the writer (declared after it), so that a batch given up on a failure
    // is never written to after it has removed its files.
    TaskThreads writing(kWritingThreads, kFilesWaiting);
    std::vector<std::string> removals;
    // Into an empty store (a first export or sync) every card is new: its UID index is
    // made once, at the commit.
    store_->BeginAddingMany();
    auto write = [&](Pair& pair, MadeFile& made, int64_t& count) {
      if (made.content.empty()) {
        made.content = FileFor(pair, cards_[pair.record]);
        made.fileHash = ContentHash(made.content);
      }
      PutPair(pair, made.content, made.fileHash, made.cardHash);
      const bool isNew = IsNewName(pair);
      if (isNew || pair.file->content != made.content) {
        writing.Hand([&writer, isNew, name = pair.name, content = std::move(made.content)] {
          isNew ? writer.WriteNew(name, content) : writer.Replace(name, content);
        });
        ++count;
      }
    };
    auto each = [&](Pair& pair, MadeFile made) {
      switch (pair.action) {
        case SyncAction::kWriteFile:
        case SyncAction::kConflict:
          write(pair, made, counts_.filesWritten);
          break;
        case SyncAction::kNewFile:
          write(pair, made, counts_.filesAdded);
          break;
        case SyncAction::kUpdateCard:
        case SyncAction::kNewCard:
        case SyncAction::kRecord:
          PutPair(pair, pair.file->content, pair.file->hash, made.cardHash);
          break;
        case SyncAction::kRemoveFile:
          removals.push_back(pair.name);
          ++counts_.filesRemoved;
          [[fallthrough]];
        case SyncAction::kDeleteCard:
        case SyncAction::kForget:
          store_->ForgetFile(folderKey_, pair.name);
          store_->ForgetCard(pair.uid);
          break;
        case SyncAction::kNothing:
          break;
      }
    };
    // In the order of the names, which are the UIDs the store's rows are found by: its
    // indexes then grow at their ends instead of all over.
    std::vector<Pair*> byName;
    for (Pair& pair : pairs_) byName.push_back(&pair);
    for (Pair& copy : conflictCopies_) byName.push_back(&copy);
    std::sort(byName.begin(), byName.end(), [](const Pair* a, const Pair* b) { return a->name < b->name; });
    // The vCards that need nothing of the store are made on workers ahead of this loop,
    // which alone writes the files and uses the store; the hashes of every card beside them.
    std::vector<FileToMake> jobs;
    jobs.reserve(byName.size());
    for (const Pair* pair : byName) {
      jobs.push_back({.card = PutsPair(*pair) ? &cards_[pair->record] : nullptr,
                      .uid = pair->uid,
                      .vcard = WritesFile(*pair) && IsMadeFromCardAlone(*pair)});
    }
    FilesMadeAhead made(std::move(jobs), options_.version);
    for (Pair* pair : byName) each(*pair, made.Next());
    writing.Finish();
    writer.Finish();
    RemoveFolderFiles(folder_, removals);
    PutFolderNotes();
    store_->ForgetFilesBeingWritten(folderKey_);
    store_->Commit();
    for (const Pair& pair : pairs_) {
      if (pair.record == 0 || pair.action == SyncAction::kDeleteCard) continue;
      const bool hasFile = pair.file != nullptr || pair.action == SyncAction::kNewFile;
      if (hasFile && pair.action != SyncAction::kRemoveFile) ++counts_.contacts;
    }
    counts_.contacts += static_cast<int64_t>(conflictCopies_.size());
  }

  // A card the store did not know at the start is added with one insert; PutCard, which
  // first frees its record of any other UID, only when a row has its UID or record.
  void PutPair(const Pair& pair, const std::string& vcard, uint64_t fileHash, uint64_t cardHash) {
    const StoredCard stored{.uid = pair.uid,
                            .record = pair.record,
                            .cardHash = cardHash,
                            .card = CardBytes(cards_[pair.record]),
                            .vcard = vcard};
    if (known_.count(pair.uid) != 0 || !store_->AddCard(stored)) store_->PutCard(stored);
    store_->PutFile(folderKey_, {pair.name, pair.uid, fileHash, cardHash});
  }

  // Whether the pair's file is its card's vCard written afresh (see FileFor), which asks
  // nothing of the store and so can be made on another thread.
  bool IsMadeFromCardAlone(const Pair& pair) const {
    if (pair.conflictCopy) return false;
    auto found = known_.find(pair.uid);
    return found == known_.end() || found->second.record != pair.record;
  }

  SyncPaths paths_;
  std::string folder_;
  std::string folderKey_;
  std::string identity_;  // of the folder on the disk: "device:inode"
  FileDescriptor folderLock_;
  SyncOptions options_;
  SyncMessage say_;
  std::unique_ptr<SyncStore> store_;
  std::unique_ptr<Storage> storage_;  // the cards' lock, from their reading to the run's end
  std::unique_ptr<FreedRecords> freed_;
  int64_t trashSeen_ = 0;                            // the mark of the trash's first entry at the last run
  mutable std::map<std::string, StoredCard> known_;  // loaded as needed
  std::map<std::string, StoredFile> links_;
  std::vector<FolderFile> files_;
  std::vector<Card> cards_;  // by record; [0] unused
  std::vector<bool> live_;
  int64_t liveCount_ = 0;
  std::map<std::string, int64_t> recordOf_;  // known UIDs of live cards
  std::vector<int64_t> leftRecords_;
  std::vector<Pair> pairs_;
  std::vector<Pair> conflictCopies_;
  std::vector<Pair*> newCards_;                   // in the order they are added
  std::vector<std::string> beingWritten_;         // by a run cut off, as the store listed them
  std::set<std::string> held_;                    // files left as they are: several contacts, too long
  std::map<std::string, StoredFile> heldLinks_;   // their links, out of links_, kept as they are
  std::vector<std::string> strangeLinks_;         // the store's names that are no plain file name
  std::map<std::string, uint64_t> severalTaken_;  // files of several contacts taken in, by hash
  std::map<std::string, uint64_t> severalSeen_;   // such files this run found
  std::map<std::string, std::string> takenIn_;    // the files of their contacts to write, by name
  int64_t deletions_ = 0;
  SyncCounts counts_;
};

}  // namespace

SyncCounts SyncVCardFolder(const SyncPaths& paths, const std::string& folder, const SyncOptions& options,
                           const SyncMessage& say) {
  SyncRun run(paths, folder, options, say);
  return run.Run();
}

}  // namespace norvella
