// Journals the program did not write, each whole (its checksum right) and asking for
// what no change of ours leaves: another file as the free-slot list, a link, a longer
// card file, records outside it. Every one is refused by the start and by the readers
// with a message naming the journal and what is wrong, and no file changes. And the
// readers beside a running copy tell a change in progress from a journal left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "base/FileDescriptor.h"
#include "base/WriteSteps.h"
#include "storage/CardFileReader.h"
#include "storage/Journal.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

// A journal's fields as the program lays them out (see Journal.cpp), any of them wrong.
struct Planted {
  uint64_t cardLength = 5 * kRecordSize;
  std::string listName = "vant.d";
  uint64_t listKept = 0;
  std::string listTail;
  std::vector<uint64_t> records = {2};
  uint64_t recordCount = 1;  // as the journal states it
  // The trash's part, only for a change that writes the trash.
  std::optional<uint64_t> trashLength;
  std::vector<uint64_t> trashEntries;
};

void PutNumber(std::string& out, uint64_t value) {
  for (int k = 0; k < 8; ++k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

std::string JournalBytes(const Planted& p) {
  std::string out = "NORVELLA JOURNAL 1\n";
  PutNumber(out, p.cardLength);
  PutNumber(out, p.listName.size());
  out += p.listName;
  PutNumber(out, p.listKept);
  PutNumber(out, p.listTail.size());
  out += p.listTail;
  PutNumber(out, p.recordCount);
  for (uint64_t record : p.records) {
    PutNumber(out, record);
    out += std::string(kRecordSize, 'X');
  }
  if (p.trashLength) {
    PutNumber(out, *p.trashLength);
    PutNumber(out, p.trashEntries.size());
    for (uint64_t entry : p.trashEntries) {
      PutNumber(out, entry);
      out += std::string(1024, 'T');
    }
  }
  uint64_t hash = 14695981039346656037ull;
  for (char c : out) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  PutNumber(out, hash);
  return out;
}

// The card folder is a subfolder, so that a file beside it stands for one outside.
struct PlantedFolder {
  TempFolder outer;
  std::string cards = outer.File("cards");
  std::string File(const std::string& name) const { return cards + "/" + name; }
  std::map<std::string, std::string> Contents() const {
    return {{"vant.m", ReadFile(File("vant.m"))},          {"vant.d", ReadFile(File("vant.d"))},
            {"notes.txt", ReadFile(File("notes.txt"))},    {"vant.t", ReadFile(File("vant.t"))},
            {"journal", ReadFile(File("vant.m-journal"))}, {"outside", ReadFile(outer.File("outside.txt"))}};
  }
};

TEST(JournalTrust, AJournalAskingForWhatNoChangeLeavesIsRefusedAndNothingChanges) {
  struct Case {
    const char* what;
    std::function<void(Planted&)> plant;
    const char* fault;
    std::function<void(const PlantedFolder&)> arrange = nullptr;
  };
  const Case cases[] = {
      {"another file as the list", [](Planted& p) { p.listName = "notes.txt"; },
       "it names \"notes.txt\" as the free-slot list, not vant.d"},
      {"a list outside the folder", [](Planted& p) { p.listName = "../outside.txt"; },
       "it names \"../outside.txt\" as the free-slot list"},
      {"a card file longer than it is", [](Planted& p) { p.cardLength = 768000000000ull; },
       "it would make vant.m 768000000000 bytes long, more than its 3840"},
      {"a card length of no whole record", [](Planted& p) { p.cardLength = 1000; },
       "its card file length, 1000 bytes, is not a whole number of cards"},
      {"a record number that overflows", [](Planted& p) { p.records = {(uint64_t{1} << 55) + 1}; },
       "it names record 36028797018963969, outside the 5 records it keeps"},
      {"record 0", [](Planted& p) { p.records = {0}; }, "it names record 0, outside the 5 records it keeps"},
      {"a record past the kept length",
       [](Planted& p) {
         p.cardLength = 2 * kRecordSize;
         p.records = {3};
       },
       "it names record 3, outside the 2 records it keeps"},
      {"more of the list kept than there is", [](Planted& p) { p.listKept = 100; },
       "it keeps 100 bytes of vant.d, which holds 5"},
      {"more records stated than held", [](Planted& p) { p.recordCount = 3; }, "its fields run past its end"},
      {"the list a link out of the folder", [](Planted& p) { p.listTail = std::string(1, 'x'); },
       "vant.d beside it is not a regular file",
       [](const PlantedFolder& f) {
         ::unlink(f.File("vant.d").c_str());
         ASSERT_EQ(::symlink("../outside.txt", f.File("vant.d").c_str()), 0);
       }},
      {"a trash longer than it is", [](Planted& p) { p.trashLength = 4096; },
       "it would make vant.t 4096 bytes long, more than its 2048"},
      {"a trash entry past the kept length",
       [](Planted& p) {
         p.trashLength = 1024;
         p.trashEntries = {2};
       },
       "it names trash entry 2, outside the 1 entries it keeps"},
      {"trash entry 0",
       [](Planted& p) {
         p.trashLength = 2048;
         p.trashEntries = {0};
       },
       "it names trash entry 0, outside the 2 entries it keeps"},
      {"the trash a link out of the folder", [](Planted& p) { p.trashLength = 0; },
       "vant.t beside it is not a regular file",
       [](const PlantedFolder& f) {
         ::unlink(f.File("vant.t").c_str());
         ASSERT_EQ(::symlink("../outside.txt", f.File("vant.t").c_str()), 0);
       }},
      {"the journal a link", [](Planted&) {}, "a symbolic link, not a journal",
       [](const PlantedFolder& f) {
         ASSERT_EQ(::rename(f.File("vant.m-journal").c_str(), f.File("elsewhere").c_str()), 0);
         ASSERT_EQ(::symlink("elsewhere", f.File("vant.m-journal").c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlantedFolder f;
    ASSERT_EQ(::mkdir(f.cards.c_str(), 0777), 0);
    WriteFile(f.outer.File("outside.txt"), "outside\n");
    WriteFile(f.File("vant.m"), CardFileBytes({"one", "two", "three", "four", "Deleted"}));
    WriteFile(f.File("vant.d"), " 5 \r\n");
    WriteFile(f.File("notes.txt"), "my notes\n");
    WriteFile(f.File("vant.t"), std::string(2048, 'e'));
    Planted planted;
    c.plant(planted);
    WriteFile(f.File("vant.m-journal"), JournalBytes(planted));
    if (c.arrange) c.arrange(f);
    const auto before = f.Contents();
    const std::string expected = f.File("vant.m-journal") + ": " + c.fault;
    // The start (the program, import) and the readers (find, query, export) alike.
    const std::string atStart = FailureOf([&] {
      Storage storage;
      OpenStorage(storage, f.cards);
    });
    EXPECT_EQ(atStart.find(expected), 0u) << atStart;
    EXPECT_NE(atStart.find("it is not rolled back, and the cards are left as they are"), std::string::npos)
        << atStart;
    EXPECT_EQ(FailureOf([&] { CardFileReader reader(f.File("vant.m")); }), atStart);
    EXPECT_EQ(f.Contents(), before);
  }
}

// Beside a running copy (which holds the card file's lock) a reader waits for a change
// in progress, and names a journal that nothing is changing as left behind, at once.
TEST(JournalTrust, AReaderBesideARunningCopyTellsALeftJournalFromAChangeInProgress) {
  TempFolder folder;
  WriteFile(folder.File("vant.m"), CardFileBytes({"one", "two"}));
  WriteFile(folder.File("vant.d"), "");
  const FileDescriptor running(::open(folder.File("vant.m").c_str(), O_RDWR));
  ASSERT_EQ(::flock(running.get(), LOCK_EX | LOCK_NB), 0);
  Undo undo;
  undo.cardLength = 2 * kRecordSize;
  const auto reading = [&] { return FailureOf([&] { CardFileReader reader(folder.File("vant.m")); }); };
  {
    Journal inProgress(running.get(), folder.File("vant.m"), folder.File("vant.d"));
    inProgress.Begin(undo);
    EXPECT_NE(reading().find("another copy of NORVELLA is in the middle of changing the cards"),
              std::string::npos);
  }
  // The journal's object is gone without a commit, as a failed rollback leaves it.
  ASSERT_TRUE(FileExists(folder.File("vant.m-journal")));
  const auto began = std::chrono::steady_clock::now();
  const std::string left = reading();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(500));
  EXPECT_EQ(left, folder.File("vant.m") + ": " + folder.File("vant.m-journal") +
                      " was left behind by a run that was cut off, and the copy of NORVELLA running in this "
                      "folder holds the cards; quit it and start it again to roll the change back");
}

// A save or a delete whose last step, the folder's sync after the journal's removal,
// fails: the card is saved and no journal is left, so the message must not promise that
// the next start takes the change back.
TEST(JournalTrust, AFailedFolderSyncAfterTheCommitIsToldAsItIs) {
  struct Case {
    const char* what;
    std::function<void(Storage&)> change;
    const char* told;
  };
  const Case cases[] = {
      {"a save", [](Storage& s) { SaveNewCard(s, MakeCard({"new"})); },
       "; the card was saved as record 2, but the folder could not be synced: until it is, a power cut can "
       "take the save back"},
      {"a delete", [](Storage& s) { DeleteCard(s, 1); },
       "; the card was deleted, but the folder could not be synced: until it is, a power cut can take the "
       "deletion back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder counted;
    WriteFile(counted.File("vant.m"), CardFileBytes({"one", "Deleted"}));
    WriteFile(counted.File("vant.d"), " 2 \r\n");
    const int64_t steps = ChangeInChild(counted.path(), c.change, -1);
    ASSERT_GT(steps, 0);
    TempFolder folder;
    WriteFile(folder.File("vant.m"), CardFileBytes({"one", "Deleted"}));
    WriteFile(folder.File("vant.d"), " 2 \r\n");
    Storage storage;
    OpenStorage(storage, folder.path());
    FailWriteStep(steps - 1, EIO);
    const std::string told = FailureOf([&] { c.change(storage); });
    FailWriteStep(-1, 0);
    EXPECT_EQ(told, folder.File("vant.m-journal") + ": Input/output error" + c.told);
    EXPECT_FALSE(FileExists(folder.File("vant.m-journal")));
  }
}

}  // namespace
}  // namespace norvella::testing
