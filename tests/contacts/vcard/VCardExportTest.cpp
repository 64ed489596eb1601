// The folder that mirrors the cards as one .vcf file per card: what a second export
// writes (only changed files), what it removes (only files it wrote), and that a record
// of names that was tampered with cannot make it remove anything else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/FileDescriptor.h"
#include "contacts/CardContact.h"
#include "contacts/vcard/VCardExport.h"
#include "contacts/vcard/VCardImport.h"
#include "contacts/vcard/VdirLock.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

std::string Cards(std::initializer_list<Card> cards) {
  std::string bytes;
  for (const Card& card : cards) bytes.append(card.bytes.data(), card.bytes.size());
  return bytes;
}

int64_t Inode(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return -1;
  return static_cast<int64_t>(status.st_ino);  // a replaced file is a new inode
}

// A link planted under the name of a temporary file is replaced, never written through.
TEST(VCardFolder, NeverWritesThroughALink) {
  TempFolder folder;
  const Card anna = MakeCard({"Anna Smith"});
  WriteFile(folder.File("vant.m"), Cards({anna}));
  WriteFile(folder.File("victim"), "untouched");
  ASSERT_EQ(::mkdir(folder.File("vdir").c_str(), 0777), 0);
  const std::string file = folder.File("vdir") + "/" + CardUid(1, anna) + ".vcf";
  ASSERT_EQ(::symlink(folder.File("victim").c_str(), (file + ".new").c_str()), 0);
  EXPECT_EQ(ExportVCardFolder(folder.File("vant.m"), folder.File("vdir"), VCardVersion::k40).written, 1);
  EXPECT_EQ(ReadFile(folder.File("victim")), "untouched");
  EXPECT_NE(ReadFile(file).find("FN:Anna Smith"), std::string::npos);
}

TEST(VCardFolder, MirrorsTheLiveCardsAndTouchesNothingElse) {
  TempFolder folder;
  const std::string cards = folder.File("vant.m");
  const std::string dir = folder.File("contacts");
  const Card anna =
      MakeCard({"Anna Smith", "1 Main St", "Springfield, IL 62704", "", "", "", "", "", "Mobile 555 0100"});
  const Card bo = MakeCard({"Bo Berg"});
  const Card deleted = MakeCard({"Deleted"});
  WriteFile(cards, Cards({anna, deleted, bo}));

  FolderMirror first = ExportVCardFolder(cards, dir, VCardVersion::k30);
  EXPECT_EQ(first.cards, 2);
  EXPECT_EQ(first.written, 2);
  const std::string annaFile = dir + "/" + CardUid(1, anna) + ".vcf";
  const std::string boFile = dir + "/" + CardUid(3, bo) + ".vcf";
  ASSERT_TRUE(FileExists(annaFile));
  ASSERT_TRUE(FileExists(boFile));
  EXPECT_NE(ReadFile(annaFile).find("FN:Anna Smith\r\n"), std::string::npos);
  // Files that are not ours: another program's card, and one with our prefix we never wrote.
  WriteFile(dir + "/other.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Other\r\nEND:VCARD\r\n");
  WriteFile(dir + "/norvella-9-0000000000000000.vcf",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kept\r\nEND:VCARD\r\n");

  // Bo edited below line 1 keeps his file name; Anna is deleted.
  const Card boEdited = MakeCard({"Bo Berg", "Storgatan 1", "114 55 Stockholm"});
  const int64_t boBefore = Inode(boFile);
  WriteFile(cards, Cards({deleted, deleted, boEdited}));
  FolderMirror second = ExportVCardFolder(cards, dir, VCardVersion::k30);
  EXPECT_EQ(second.cards, 1);
  EXPECT_EQ(second.written, 1);
  EXPECT_EQ(second.removed, 1);
  EXPECT_FALSE(FileExists(annaFile));
  EXPECT_NE(Inode(boFile), boBefore);
  EXPECT_NE(ReadFile(boFile).find("114 55 Stockholm"), std::string::npos);
  EXPECT_TRUE(FileExists(dir + "/other.vcf"));
  EXPECT_TRUE(FileExists(dir + "/norvella-9-0000000000000000.vcf"));

  // Nothing changed: nothing written.
  const int64_t boNow = Inode(boFile);
  FolderMirror third = ExportVCardFolder(cards, dir, VCardVersion::k30);
  EXPECT_EQ(third.written, 0);
  EXPECT_EQ(third.removed, 0);
  EXPECT_EQ(Inode(boFile), boNow);

  // A record that names other files, or files elsewhere, removes none of them.
  WriteFile(folder.File("outside.vcf"), "x");
  WriteFile(dir + "/" + kMirrorRecord, "other.vcf\n../outside.vcf\nnorvella-1-/../../outside.vcf\n");
  ExportVCardFolder(cards, dir, VCardVersion::k30);
  EXPECT_TRUE(FileExists(dir + "/other.vcf"));
  EXPECT_TRUE(FileExists(folder.File("outside.vcf")));
  EXPECT_TRUE(FileExists(boFile));

  // Importing the folder reads every .vcf in it, ours and the others', in name order.
  const ContactCards read = CardsFromVCardFolder(dir);
  ASSERT_EQ(read.problem, "");
  ASSERT_EQ(read.cards.size(), 3u);
  EXPECT_EQ(read.cards[0], boEdited);
  EXPECT_EQ(read.cards[1].Line(1).substr(0, 4), "Kept");
  EXPECT_EQ(read.cards[2].Line(1).substr(0, 5), "Other");
}

std::vector<Card> ManyCards(int count) {
  std::vector<Card> cards;
  for (int k = 0; k < count; ++k) cards.push_back(MakeCard({"Person " + std::to_string(k), "Main St"}));
  return cards;
}

int64_t VcfFiles(const std::string& dir) {
  int64_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    count += name.size() > 4 && name.compare(name.size() - 4, 4, ".vcf") == 0;
  }
  return count;
}

// Two exports into one folder at once: the second waits for the first, and the folder
// ends with every file the record names.
TEST(VCardFolder, TwoExportsAtOnceTakeTurns) {
  TempFolder folder;
  std::string bytes;
  for (const Card& card : ManyCards(200)) bytes.append(card.bytes.data(), card.bytes.size());
  WriteFile(folder.File("vant.m"), bytes);
  for (int round = 0; round < 5; ++round) {
    const std::string dir = folder.File("vdir" + std::to_string(round));
    std::string failures[2];
    std::thread runs[2];
    for (int k = 0; k < 2; ++k) {
      runs[k] = std::thread([&, k] {
        failures[k] = FailureOf([&] { ExportVCardFolder(folder.File("vant.m"), dir, VCardVersion::k40); });
      });
    }
    for (std::thread& run : runs) run.join();
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");
    EXPECT_EQ(VcfFiles(dir), 200);
    const std::string record = ReadFile(dir + "/" + kMirrorRecord);
    EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 201);  // the comment and every file
  }
}

// A run that holds the folder is waited for a few seconds, then named; the folder is
// left as it was.
TEST(VCardFolder, AFolderHeldByAnotherExportIsRefusedAfterAWait) {
  TempFolder folder;
  WriteFile(folder.File("vant.m"), Cards({MakeCard({"Anna Smith"})}));
  const std::string dir = folder.File("vdir");
  ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
  const FileDescriptor held(::open((dir + "/" + kVdirLockName).c_str(), O_RDWR | O_CREAT, 0666));
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FailureOf([&] { ExportVCardFolder(folder.File("vant.m"), dir, VCardVersion::k40); }),
            "another export is writing " + dir + " (it holds .norvella-vdir.lock); nothing was changed");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kVdirLockWaitMilliseconds));
  EXPECT_EQ(VcfFiles(dir), 0);
  EXPECT_FALSE(FileExists(dir + "/" + kMirrorRecord));
}

}  // namespace
}  // namespace norvella::testing
