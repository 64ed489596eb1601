// A merge of two cards and the sync after it, on a card folder and a vCard folder of the
// test's own: the next sync keeps the first card's UID and file, which gains every
// property of the other's vCard (a photo, categories the card never shows), and removes
// the other's file; killed at every write step of the merge, the sync after it finds
// the cards as they were or the merge whole, never half of it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "base/Text.h"
#include "base/WriteSteps.h"
#include "cli/commands/MergeCommand.h"
#include "contacts/sync/SyncStore.h"
#include "contacts/sync/VdirSync.h"
#include "contacts/vcard/VCardText.h"
#include "storage/StorageTestSupport.h"
#include "storage/TrashFile.h"

namespace norvella::testing {
namespace {

class MergeFolders {
 public:
  MergeFolders() { ::mkdir(vdir().c_str(), 0777); }
  std::string vdir() const { return folder_.File("vdir"); }
  std::string Sync() {
    std::string said;
    SyncVCardFolder({folder_.File("vant.m"), folder_.File("vant.d"), folder_.File("norvella-sync.db")},
                    vdir(), {}, [&](const std::string& line) { said += line + "\n"; });
    return said;
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    DIR* dir = ::opendir(vdir().c_str());
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") files[name] = ReadFile(vdir() + "/" + name);
    }
    ::closedir(dir);
    return files;
  }
  // The merge command run in the card folder, in a child that dies after `steps` write
  // steps (none when negative); its exit status, -1 when it died.
  int Merge(int64_t into, int64_t from, int64_t steps = -1) {
    const ChildOutcome outcome = RunInChild([&](int reportFd) {
      if (::chdir(folder_.path().c_str()) != 0) throw Failure("chdir");
      if (steps >= 0) CrashAfterWriteSteps(steps);
      const int status = MergeCommand(into, from, false);
      Report(reportFd, std::to_string(status));
    });
    if (outcome.exitCode != 0) return -1;
    return std::stoi(outcome.report);
  }
  std::string Line(int64_t record, int line) const {
    const std::string bytes = ReadFile(folder_.File("vant.m"));
    return std::string(
        TrimRightSpaces(std::string_view(bytes).substr((record - 1) * kRecordSize + (line - 1) * 48, 48)));
  }
  const TempFolder& folder() const { return folder_; }

 private:
  TempFolder folder_;
};

const char* const kPhoneVCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:from-the-phone\r\nFN:Anna M\xc3\xbcller\r\nN:M\xc3\xbcller;Anna;;;\r\n"
    "TEL;TYPE=CELL:+49 170 1234567\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\nCATEGORIES:Friends\r\nEND:VCARD\r\n";

// Anna typed here as record 1 and Anna from the phone, taken in as record 2, in step.
void StartInStep(MergeFolders& f, std::string& uidA, std::string& fileA) {
  WriteFile(f.folder().File("vant.m"), "");
  {
    Storage storage;
    OpenStorage(storage, f.folder().path());
    SaveNewCard(storage, MakeCard({"M\x81ller, Anna", "", "", "", "", "", "", "", "anna@example.org"}));
  }
  WriteFile(f.vdir() + "/phone.vcf", kPhoneVCard);
  f.Sync();
  ASSERT_EQ(f.Line(2, 1), "Anna M\x81ller");
  for (const auto& [name, content] : f.Files()) {
    if (content.find("anna@example.org") != std::string::npos) uidA = VCardUid(content), fileA = name;
  }
  ASSERT_FALSE(uidA.empty());
  ASSERT_EQ(f.Files().size(), 2u);
}

// Whether a merge left its note in the store.
bool NoteLeft(const MergeFolders& f) {
  SyncStore store(f.folder().File("norvella-sync.db"));
  return store.Number("merge_into") != 0;
}

void ExpectMerged(MergeFolders& f, const std::string& uidA, const std::string& fileA) {
  const std::map<std::string, std::string> files = f.Files();
  ASSERT_EQ(files.size(), 1u) << "the other card's file is not removed";
  ASSERT_EQ(files.begin()->first, fileA);
  const std::string& content = files.begin()->second;
  EXPECT_EQ(VCardUid(content), uidA);
  for (const char* kept :
       {"anna@example.org", "+49 170 1234567", "PHOTO;ENCODING=b;TYPE=JPEG:AAAA", "CATEGORIES:Friends"}) {
    EXPECT_NE(content.find(kept), std::string::npos) << kept << " is not in\n" << content;
  }
  EXPECT_EQ(content.find("from-the-phone"), std::string::npos);
  EXPECT_EQ(f.Line(1, 9), "anna@example.org");
  EXPECT_EQ(f.Line(1, 10), "Mobile +49 170 1234567");
  EXPECT_TRUE(IsDeletedRecord(ReadFile(f.folder().File("vant.m")).data() + kRecordSize));
}

TEST(MergeSync, TheNextSyncKeepsTheFirstUidWithEveryPropertyAndRemovesTheOtherFile) {
  MergeFolders f;
  std::string uidA, fileA;
  StartInStep(f, uidA, fileA);
  ASSERT_EQ(f.Merge(1, 2), 0);
  // Restore finds the whole card merged away.
  const std::vector<NumberedTrashEntry> trash = ReadTrash(f.folder().File("vant.t"));
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(TrimRightSpaces(trash[0].entry.card.Line(1)), "Anna M\x81ller");
  EXPECT_EQ(f.Sync(), "");
  ExpectMerged(f, uidA, fileA);
  const std::map<std::string, std::string> files = f.Files();
  const std::string cards = ReadFile(f.folder().File("vant.m"));
  EXPECT_EQ(f.Sync(), "");
  EXPECT_EQ(f.Files(), files);
  EXPECT_EQ(ReadFile(f.folder().File("vant.m")), cards);
}

// The store's part comes after the cards' journal: a merge killed between the two leaves
// the note, and the sync finishes the store's part before it pairs anything.
TEST(MergeSync, AMergeKilledAtEveryWriteStepIsUndoneOrWholeAtTheNextSync) {
  int64_t steps = 0;
  int undone = 0, whole = 0, finishedByMerge = 0;
  for (;; ++steps) {
    SCOPED_TRACE("killed after " + std::to_string(steps) + " write steps");
    MergeFolders f;
    std::string uidA, fileA;
    StartInStep(f, uidA, fileA);
    const int status = f.Merge(1, 2, steps);
    if (status == 0) break;
    ASSERT_EQ(status, -1);
    // Only the cards' change done (no journal left to roll it back) leaves a note to finish.
    if (NoteLeft(f) && !FileExists(f.folder().File("vant.m-journal")) &&
        IsDeletedRecord(ReadFile(f.folder().File("vant.m")).data() + kRecordSize)) {
      // The next merge finishes the store's part first, even one it refuses.
      ++finishedByMerge;
      EXPECT_EQ(f.Merge(1, 2), 1);
      EXPECT_FALSE(NoteLeft(f));
      SyncStore store(f.folder().File("norvella-sync.db"));
      StoredCard a = store.Cards().at(uidA);
      store.Load(a);
      EXPECT_NE(a.vcard.find("CATEGORIES:Friends"), std::string::npos) << a.vcard;
    }
    f.Sync();
    if (f.Files().size() == 2) {
      ++undone;
      EXPECT_EQ(f.Line(2, 1), "Anna M\x81ller");
      EXPECT_EQ(f.Line(1, 10), "");
      EXPECT_EQ(f.Merge(1, 2), 0) << "the merge cannot be made again";
      f.Sync();
    } else {
      ++whole;
    }
    ExpectMerged(f, uidA, fileA);
  }
  EXPECT_GT(undone, 0);
  EXPECT_GT(whole, 0);
  EXPECT_GT(finishedByMerge, 0);
  std::cout << "[ kill test ] " << steps << " merges cut off, " << undone << " undone, " << whole
            << " whole\n";
}

}  // namespace
}  // namespace norvella::testing
