// Sync runs on a card folder and a vCard folder of the test's own: what each side's
// change does to the other, the refusals that change nothing, a store in use told and
// left alone, a damaged store rebuilt, a record freed and taken by another card, the
// cards held from pairing to the end, and a run killed at every write step finished by
// the next; files that are no vdir item, names that are no safe file name, and a folder
// moved.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "base/FileDescriptor.h"
#include "base/Text.h"
#include "base/WriteSteps.h"
#include "contacts/CardContact.h"
#include "contacts/ContactLayout.h"
#include "contacts/sync/CardIdentity.h"
#include "contacts/sync/StoredExchange.h"
#include "contacts/sync/SyncStore.h"
#include "contacts/sync/VdirSync.h"
#include "contacts/vcard/VCard.h"
#include "contacts/vcard/VCardConversion.h"
#include "contacts/vcard/VCardExport.h"
#include "contacts/vcard/VCardText.h"
#include "storage/CardFile.h"
#include "storage/StorageTestSupport.h"
#include "trash/Trash.h"

namespace norvella::testing {
namespace {

std::string VCard(const std::string& uid, const std::string& name, const std::string& more = "") {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\n" + more + "END:VCARD\r\n";
}

class SyncFolders {
 public:
  SyncFolders() { ::mkdir(vdir().c_str(), 0777); }
  std::string cards() const { return folder_.File("vant.m"); }
  std::string vdir() const { return folder_.File(vdirName_); }
  // The vCard folder the next runs work on: renamed to `name`, or a new one by that name.
  void MoveVdir(const std::string& name) {
    ASSERT_EQ(::rename(vdir().c_str(), folder_.File(name).c_str()), 0);
    vdirName_ = name;
  }
  void UseNewVdir(const std::string& name) {
    vdirName_ = name;
    ::mkdir(vdir().c_str(), 0777);
  }
  SyncPaths paths() const { return {cards(), folder_.File("vant.d"), folder_.File("norvella-sync.db")}; }
  std::string store() const { return paths().store; }

  // Runs a sync; the messages it gave, one a line.
  std::string Sync(bool force = false) {
    std::string said;
    SyncVCardFolder(paths(), vdir(), {.force = force, .exportOnly = false, .version = version},
                    [&](const std::string& line) { said += line + "\n"; });
    return said;
  }
  std::string Refusal(bool force = false) {
    return FailureOf([&] { Sync(force); });
  }

  void Put(const std::string& name, const std::string& content) { WriteFile(vdir() + "/" + name, content); }
  void Remove(const std::string& name) { ::unlink((vdir() + "/" + name).c_str()); }

  // The folder's files by name.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    DIR* dir = ::opendir(vdir().c_str());
    if (dir == nullptr) return files;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") files[name] = ReadFile(vdir() + "/" + name);
    }
    ::closedir(dir);
    return files;
  }

  // The live cards' line 1 .. line 16 as one string each, in any order.
  std::multiset<std::string> LiveCards() const {
    std::multiset<std::string> live;
    const std::string bytes = ReadFile(cards());
    for (size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
      if (!IsDeletedRecord(bytes.data() + at)) live.insert(bytes.substr(at, kRecordSize));
    }
    return live;
  }

  // The .vcf files laid onto cards, in any order; files of several contacts, which sync
  // never takes for a contact's own, left out.
  std::multiset<std::string> FileCards() const {
    std::multiset<std::string> laid;
    for (const auto& [name, content] : Files()) {
      if (!name.ends_with(".vcf") || VCardTexts(content).size() > 1) continue;
      const VCardRead read = ReadVCards(content);
      EXPECT_EQ(read.problem, "") << name;
      if (read.contacts.empty()) continue;
      const Card card = LayOutContact(read.contacts[0]).card;
      laid.insert(std::string(card.bytes.data(), card.bytes.size()));
    }
    return laid;
  }

  int64_t Record(int64_t record, std::initializer_list<std::string_view> lines) {
    Storage storage;
    OpenStorage(storage, folder_.path());
    return SaveCard(storage, MakeCard(lines), record == 0 ? Target::NewCard() : Target::Over(record));
  }
  // `later`: the trash's time of it that many seconds from now instead of the tests' fixed one.
  void Delete(int64_t record, int64_t later = -1) {
    Storage storage;
    OpenStorage(storage, folder_.path());
    if (later >= 0) storage.trashClock = [later] { return static_cast<int64_t>(std::time(nullptr)) + later; };
    DeleteCard(storage, record);
  }
  // The live record whose line 1 is `line1`, 0 for none.
  int64_t RecordOf(const std::string& line1) const {
    const int64_t count = static_cast<int64_t>(ReadFile(cards()).size()) / kRecordSize;
    for (int64_t r = 1; r <= count; ++r) {
      if (Line(r, 1) == line1) return r;
    }
    return 0;
  }
  // The folder's file holding `text`, "" for none.
  std::string FileHolding(const std::string& text) const {
    for (const auto& [name, content] : Files())
      if (content.find(text) != std::string::npos) return name;
    return "";
  }
  std::string Line(int64_t record, int line) const {
    const std::string bytes = ReadFile(cards());
    return std::string(
        TrimRightSpaces(std::string_view(bytes).substr((record - 1) * kRecordSize + (line - 1) * 48, 48)));
  }
  const std::string& path() const { return folder_.path(); }
  void Sql(const std::string& sql) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  int64_t SqlCount(const std::string& sql) const {
    sqlite3* db = nullptr;
    int64_t count = -1;
    EXPECT_EQ(sqlite3_open(store().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
  }

  VCardVersion version = VCardVersion::k30;  // the folder's, as vdir-version sets it

 private:
  TempFolder folder_;
  std::string vdirName_ = "vdir";
};

// Two contacts on the phone, one card here, synced once: every later case starts there.
void StartInStep(SyncFolders& f) {
  WriteFile(f.cards(), "");
  f.Record(0, {"Anna Smith", "", "", "", "", "", "", "", "anna@example.com"});
  f.Put("hans.vcf",
        VCard("hans", "Hans Müller", "TEL;TYPE=CELL:+49 170 1234567\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n"));
  f.Put("ivan.vcf", VCard("ivan", "Иван Петров", "EMAIL:ivan@example.ru\r\nCATEGORIES:Friends\r\n"));
  ASSERT_EQ(f.Sync(),
            f.store() +
                ": not there yet; the folder's files are paired with the cards by UID and content, and "
                "nothing is deleted on either side in this run\n");
  ASSERT_EQ(f.LiveCards().size(), 3u);
  ASSERT_EQ(f.LiveCards(), f.FileCards());
}

TEST(VdirSync, EachSidesChangeReachesTheOther) {
  SyncFolders f;
  StartInStep(f);
  // Records: 1 Anna (here), 2 and 3 the phone's, in file name order.
  ASSERT_EQ(f.Line(2, 1), "Hans M\x81ller");
  const std::string annaFile = [&] {
    for (const auto& [name, content] : f.Files())
      if (content.find("FN:Anna Smith") != std::string::npos) return name;
    return std::string();
  }();
  ASSERT_NE(annaFile, "");
  const std::string annaUid = VCardUid(f.Files()[annaFile]);

  // There: Hans's number changed, a new contact; here: Anna renamed, Ivan's card deleted.
  f.Put("hans.vcf",
        VCard("hans", "Hans Müller", "TEL;TYPE=CELL:+49 170 7654321\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n"));
  f.Put("zoe.vcf", VCard("zoe", "Zoë Berg"));
  f.Record(1, {"Anna Smith-Jones", "", "", "", "", "", "", "", "anna@example.com"});
  f.Delete(3);
  EXPECT_EQ(f.Sync(), "");

  EXPECT_EQ(f.Line(2, 9), "Mobile +49 170 7654321");  // updated in its own record
  EXPECT_EQ(f.Files().count("ivan.vcf"), 0u);
  EXPECT_EQ(f.Files().count("zoe.vcf"), 1u);
  const std::string anna = f.Files()[annaFile];  // the same file: the UID stayed
  EXPECT_NE(anna.find("FN:Anna Smith-Jones\r\n"), std::string::npos) << anna;
  EXPECT_EQ(VCardUid(anna), annaUid);
  EXPECT_EQ(f.LiveCards(), f.FileCards());

  // Removed there: the card goes; a run with nothing changed changes nothing.
  f.Remove("zoe.vcf");
  EXPECT_EQ(f.Sync(), "");
  EXPECT_EQ(f.LiveCards().size(), 2u);
  const std::string cardsBefore = ReadFile(f.cards());
  const auto filesBefore = f.Files();
  EXPECT_EQ(f.Sync(), "");
  EXPECT_EQ(ReadFile(f.cards()), cardsBefore);
  EXPECT_EQ(f.Files(), filesBefore);
}

// A record a new card took after its card was deleted here is a new contact, not an
// edit of the old one: the old file goes, the new card gets a file and a UID of its own.
TEST(VdirSync, ARecordTakenByAnotherCardIsANewContact) {
  SyncFolders f;
  StartInStep(f);
  f.Delete(3);
  ASSERT_EQ(f.Record(0, {"Bo Berg", "", "", "", "", "", "", "", "bo@example.se"}), 3);
  EXPECT_EQ(f.Sync(), "");
  EXPECT_EQ(f.Files().count("ivan.vcf"), 0u);
  EXPECT_EQ(f.Files().size(), 3u);
  EXPECT_EQ(f.LiveCards(), f.FileCards());
  // Renamed only, a card stays the same contact.
  f.Record(2, {"Hans Mueller", "", "", "", "", "", "", "", "Mobile +49 170 1234567"});
  EXPECT_EQ(f.Sync(), "");
  EXPECT_NE(f.Files()["hans.vcf"].find("FN:Hans Mueller"), std::string::npos);
  EXPECT_NE(f.Files()["hans.vcf"].find("PHOTO"), std::string::npos);
}

// Deleted on one side and edited on the other, the edit wins, and the run says so.
TEST(VdirSync, AnEditOutlivesADeletion) {
  SyncFolders f;
  StartInStep(f);
  f.Delete(2);
  f.Put("hans.vcf", VCard("hans", "Hans Müller", "TEL;TYPE=CELL:+49 170 7654321\r\n"));
  f.Record(1, {"Anna Smith", "", "", "", "", "", "", "", "anna@example.org"});
  for (const auto& [name, content] : f.Files()) {
    if (content.find("Anna") != std::string::npos) f.Remove(name);
  }
  EXPECT_EQ(f.Sync(),
            "Hans M\xC3\xBCller: changed in the folder after the card was deleted here; the card is back\n"
            "Anna Smith: changed here after its file was removed from the folder; the file is back\n");
  EXPECT_EQ(f.LiveCards().size(), 3u);
  EXPECT_EQ(f.LiveCards(), f.FileCards());
  EXPECT_NE(ReadFile(f.cards()).find("Mobile +49 170 7654321"), std::string::npos);
  EXPECT_EQ(f.Sync(), "");
}

TEST(VdirSync, ChangedOnBothSidesKeepsBoth) {
  SyncFolders f;
  StartInStep(f);
  f.Record(2, {"Hans M\x81ller", "", "", "", "", "", "", "", "Mobile +49 170 1111111"});
  f.Put("hans.vcf",
        VCard("hans", "Hans Müller", "TEL;TYPE=CELL:+49 170 2222222\r\nPHOTO;ENCODING=b:AAAA\r\n"));
  EXPECT_EQ(
      f.Sync(),
      "Hans M\xC3\xBCller: changed on both sides; the card stays as it is, and the folder's version is kept "
      "as a second card marked \"Conflict copy: changed on both sides\"\n");
  EXPECT_EQ(f.Line(2, 9), "Mobile +49 170 1111111");
  EXPECT_EQ(f.Line(4, 9), "Mobile +49 170 2222222");
  EXPECT_EQ(f.Line(4, 10), "Conflict copy: changed on both sides");
  EXPECT_EQ(f.LiveCards(), f.FileCards());
  // The copy's file keeps what the card cannot hold, under a UID of its own.
  int photos = 0;
  for (const auto& [name, content] : f.Files()) photos += content.find("PHOTO") != std::string::npos;
  EXPECT_EQ(photos, 2);

  // Deleting one of them resolves it: nothing more to report, both sides equal.
  f.Delete(4);
  EXPECT_EQ(f.Sync(), "");
  EXPECT_EQ(f.LiveCards().size(), 3u);
  EXPECT_EQ(f.LiveCards(), f.FileCards());
  EXPECT_EQ(f.Sync(), "");
}

// Both sides changed, the folder's version only in what the card does not show (the
// phone added categories and a nickname's spelling in N, put its lines in another order):
// the card's change goes into that version, and neither is a conflict. When the folder's
// change touches what the card changed (N, while the card's name changed), it still is.
TEST(VdirSync, ChangesOfDifferentPropertiesOnBothSidesAreMerged) {
  struct Case {
    const char* what;
    const char* name;   // line 1 of record 2 now
    const char* phone;  // its line 9
    std::string file;   // hans.vcf now
    bool conflict;
  };
  const Case cases[] = {
      {"a new phone here, categories and a reordering there", "Hans M\x81ller", "Mobile +49 170 7654321",
       VCard("hans", "Hans Müller",
             "PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\nTEL;TYPE=CELL:+49 170 1234567\r\nCATEGORIES:Family\r\n"),
       false},
      {"a new name here, the exact N there", "Hans J. M\x81ller", "Mobile +49 170 1234567",
       VCard(
           "hans", "Hans Müller",
           "N:Müller;Hans;Jürgen;;\r\nTEL;TYPE=CELL:+49 170 1234567\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n"),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SyncFolders f;
    StartInStep(f);
    ASSERT_EQ(f.Line(2, 1), "Hans M\x81ller");
    f.Record(2, {c.name, "", "", "", "", "", "", "", c.phone});
    f.Put("hans.vcf", c.file);
    const std::string said = f.Sync();
    EXPECT_EQ(said.find("changed on both sides") != std::string::npos, c.conflict) << said;
    EXPECT_EQ(f.LiveCards().size(), c.conflict ? 4u : 3u);
    EXPECT_EQ(f.LiveCards(), f.FileCards());
    EXPECT_EQ(f.Line(2, 1), c.name);
    EXPECT_EQ(f.Line(2, 9), c.phone);
    if (!c.conflict) {
      // The folder's version is the base: its own change stays, the card's is in it.
      const std::string merged = f.Files().at("hans.vcf");
      EXPECT_NE(merged.find("CATEGORIES:Family\r\n"), std::string::npos) << merged;
      EXPECT_NE(merged.find("PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n"), std::string::npos) << merged;
      EXPECT_NE(merged.find("+49 170 7654321"), std::string::npos) << merged;
      EXPECT_EQ(merged.find("+49 170 1234567"), std::string::npos) << merged;
      EXPECT_LT(merged.find("PHOTO"), merged.find("TEL")) << merged;
    }
    EXPECT_EQ(f.Sync(), "");
    EXPECT_EQ(f.LiveCards(), f.FileCards());
  }
}

// A conflict copy whose BACK is full takes its mark on a blank FRONT line: none of the
// folder's version is lost to it.
TEST(VdirSync, AConflictCopyLosesNoLineToItsMark) {
  SyncFolders f;
  StartInStep(f);
  std::string phones;
  for (int k = 0; k < 8; ++k) phones += "TEL;TYPE=CELL:+49 170 100000" + std::to_string(k) + "\r\n";
  f.Put("hans.vcf", VCard("hans", "Hans Müller", phones));
  f.Record(2, {"Hans M\x81ller", "", "", "", "", "", "", "", "Mobile +49 170 1111111"});
  EXPECT_NE(f.Sync(), "");
  for (int k = 0; k < 8; ++k) EXPECT_EQ(f.Line(4, 9 + k), "Mobile +49 170 100000" + std::to_string(k));
  EXPECT_EQ(f.Line(4, 8), "Conflict copy: changed on both sides");
  EXPECT_EQ(f.LiveCards(), f.FileCards());
}

// The folder an export made before the store kept UIDs: one file per live card, named by
// the UID of its record and line 1, holding the card as vCard 3.0.
void WriteEarlierExport(SyncFolders& f) {
  const std::string cards = ReadFile(f.cards());
  for (size_t at = 0; at + kRecordSize <= cards.size(); at += kRecordSize) {
    Card card;
    std::copy_n(cards.data() + at, kRecordSize, card.bytes.data());
    if (card.IsDeleted()) continue;
    const std::string uid = CardUid(static_cast<int64_t>(at / kRecordSize) + 1, card);
    WriteFile(f.vdir() + "/" + uid + ".vcf", WriteVCard(ContactFromCard(card), VCardVersion::k30, uid));
  }
}

// A folder that export wrote before the store kept UIDs is taken over as it is: each
// card finds its file by the UID of its record and line 1, nothing is doubled, and a
// card edited since rewrites its file, which is still exactly what export wrote.
TEST(VdirSync, AnEarlierExportsFolderIsTakenOver) {
  SyncFolders f;
  WriteFile(f.cards(), "");
  f.Record(0, {"Anna Smith", "", "", "", "", "", "", "", "anna@example.com"});
  f.Record(0, {"Bo Berg", "1 Main Street", "Springfield, IL 62704"});
  WriteEarlierExport(f);
  const auto before = f.Files();
  f.Record(2, {"Bo Berg", "2 Main Street", "Springfield, IL 62704"});
  EXPECT_NE(f.Sync(), "");  // the store is new: it says it pairs by UID and content
  EXPECT_EQ(f.LiveCards().size(), 2u);
  EXPECT_EQ(f.Files().size(), before.size());
  for (const auto& [name, content] : before) EXPECT_EQ(f.Files().count(name), 1u) << name;
  int streets = 0;
  for (const auto& [name, content] : f.Files()) streets += content.find("2 Main Street") != std::string::npos;
  EXPECT_EQ(streets, 1);
  EXPECT_EQ(f.LiveCards(), f.FileCards());
  EXPECT_EQ(f.Sync(), "");
}

// A phone's vCard 2.1: quoted-printable in UTF-8 with soft line breaks (in FN and in the
// LABEL, which servers refuse in 2.1), bare types, and a BASE64 photo ended by a blank line.
const std::string kJuergen21 =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nUID:juergen-1\r\n"
    "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BC=\r\nrgen M=C3=BCller\r\n"
    "TEL;CELL:+49 170 1234567\r\nEMAIL;INTERNET:juergen@example.de\r\n"
    "LABEL;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Hauptstra=C3=9Fe 1=0D=0A=\r\n80331 M=C3=BCnchen\r\n"
    "NOTE;ENCODING=QUOTED-PRINTABLE:Met at the fair,=0D=0Aasked for the catalogue\r\n"
    "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n"
    " /9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8\r\n"
    " ODAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA\r\n"
    "\r\n"
    "END:VCARD\r\n";

// A vCard's logical lines in any order, without the ones named (REV, which a rewrite renews).
std::multiset<std::string> PropertiesBut(std::string_view vcard, std::set<std::string> left) {
  std::multiset<std::string> lines;
  for (const VCardContentLine& line : VCardContentLines(vcard))
    if (left.count(line.name) == 0) lines.insert(UnfoldedVCardLine(line.raw));
  return lines;
}

// Line `n` of record 1 changed from `from` to `to`, the rest of the card as it is.
void ChangeLine(SyncFolders& f, const std::string& from, const std::string& to) {
  for (int n = 1; n <= kCardLines; ++n) {
    if (f.Line(1, n) != from) continue;
    const std::string bytes = ReadFile(f.cards());
    Card card;
    std::copy_n(bytes.data(), kRecordSize, card.bytes.data());
    card.SetLine(n, to);
    Storage storage;
    OpenStorage(storage, f.path());
    SaveCard(storage, card, Target::Over(1));
    return;
  }
  ADD_FAILURE() << "no line \"" << from << "\"";
}

std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

ino_t InodeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The folder holds vCard 3.0 (or 4.0 by vdir-version) whatever the vCard a card keeps: a
// 2.1 card, taken in from the folder or from an import, is converted at its first write
// with every property kept, and the store keeps what was written, so that the next runs
// neither rewrite it nor take the phone's later change for a conflict. A 2.1 file the
// folder holds stays as it is until its card changes: the server has it already.
TEST(VdirSync, AVCard21IsWrittenInTheFoldersVersion) {
  struct Case {
    const char* what;
    bool imported;  // else the folder held it
    VCardVersion version;
  };
  const Case cases[] = {
      {"from the folder, 3.0", false, VCardVersion::k30},
      {"from the folder, 4.0", false, VCardVersion::k40},
      {"from an import, 3.0", true, VCardVersion::k30},
      {"from an import, 4.0", true, VCardVersion::k40},
  };
  const VCardRead original = ReadVCards(kJuergen21);
  ASSERT_EQ(original.problem, "");
  ASSERT_EQ(original.contacts.size(), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VCardSyntax syntax = c.version == VCardVersion::k40 ? VCardSyntax::k40 : VCardSyntax::k30;
    SyncFolders f;
    f.version = c.version;
    WriteFile(f.cards(), "");
    std::string name = "juergen.vcf";
    if (c.imported) {
      const Card card = LayOutContact(original.contacts[0]).card;
      {
        Storage storage;
        OpenStorage(storage, f.path());
        ASSERT_EQ(SaveCard(storage, card, Target::NewCard()), 1);
      }
      {
        ImportedVCards kept(f.store());
        kept.Keep(1, card, kJuergen21);
        kept.Commit();
      }
      EXPECT_EQ(f.Sync(), "");
      ASSERT_EQ(f.Files().size(), 1u);
      name = f.Files().begin()->first;
      // Its first write is in the folder's version already.
      EXPECT_EQ(VCardSyntaxOf(f.Files()[name]), syntax) << f.Files()[name];
    } else {
      f.Put(name, kJuergen21);
      f.Sync();
      ASSERT_EQ(f.LiveCards().size(), 1u);
      // Nothing changed: the 2.1 file is neither converted nor written again.
      const ino_t inode = InodeOf(f.vdir() + "/" + name);
      EXPECT_EQ(f.Sync(), "");
      EXPECT_EQ(f.Files()[name], kJuergen21);
      EXPECT_EQ(InodeOf(f.vdir() + "/" + name), inode);
    }
    ASSERT_EQ(f.Line(1, 1), "J\x81rgen M\x81ller");

    ChangeLine(f, "Mobile +49 170 1234567", "Mobile +49 170 7654321");
    EXPECT_EQ(f.Sync(), "");
    ASSERT_EQ(f.Files().count(name), 1u);
    const std::string file = f.Files()[name];
    EXPECT_EQ(VCardSyntaxOf(file), syntax) << file;
    EXPECT_EQ(file.find("QUOTED-PRINTABLE"), std::string::npos) << file;
    EXPECT_EQ(file.find("=\r\n"), std::string::npos) << file;
    // The converter's own reading of the 2.1 card is the file, but for the changed line.
    std::multiset<std::string> expected = PropertiesBut(ConvertVCard(kJuergen21, c.version), {"REV", "TEL"});
    EXPECT_EQ(PropertiesBut(file, {"REV", "TEL"}), expected) << file;
    EXPECT_NE(AsciiUpper(file).find("\r\nTEL;TYPE=CELL:+49 170 7654321\r\n"), std::string::npos) << file;
    // And ours reads the same contact from it, but for the new number.
    const VCardRead read = ReadVCards(file);
    ASSERT_EQ(read.problem, "");
    ASSERT_EQ(read.contacts.size(), 1u);
    const Contact& now = read.contacts[0];
    const Contact& was = original.contacts[0];
    EXPECT_EQ(now.formattedName, "J\xC3\xBCrgen M\xC3\xBCller");
    EXPECT_EQ(now.family, was.family);
    EXPECT_EQ(now.given, was.given);
    ASSERT_EQ(now.addresses.size(), 1u);
    // 2.1 writes a line break as CR LF, a later version as \n: the same break.
    EXPECT_EQ(now.addresses[0].label, WithoutCr(was.addresses[0].label));
    EXPECT_EQ(now.addresses[0].label,
              "Hauptstra\xC3\x9F"
              "e 1\n80331 M\xC3\xBCnchen");
    EXPECT_EQ(now.note, WithoutCr(was.note));
    EXPECT_EQ(now.emails, was.emails);
    ASSERT_EQ(now.phones.size(), 1u);
    EXPECT_EQ(now.phones[0].number, "+49 170 7654321");
    EXPECT_EQ(f.LiveCards(), f.FileCards());

    // What was written is what the store keeps: the next run writes nothing...
    const ino_t inode = InodeOf(f.vdir() + "/" + name);
    EXPECT_EQ(f.Sync(), "");
    EXPECT_EQ(f.Files()[name], file);
    EXPECT_EQ(InodeOf(f.vdir() + "/" + name), inode);
    // ...and the phone's categories beside a new e-mail here are merged, no conflict.
    f.Put(name, std::string(file).insert(file.find("END:VCARD"), "CATEGORIES:Customers\r\n"));
    ChangeLine(f, "juergen@example.de", "juergen@example.com");
    EXPECT_EQ(f.Sync(), "");
    const std::string merged = f.Files()[name];
    EXPECT_NE(merged.find("CATEGORIES:Customers\r\n"), std::string::npos) << merged;
    EXPECT_NE(merged.find("juergen@example.com"), std::string::npos) << merged;
    EXPECT_EQ(VCardSyntaxOf(merged), syntax);
    EXPECT_EQ(f.LiveCards().size(), 1u);
  }
}

// Changed on both sides, a 2.1 file gives both files of the conflict in the folder's
// version: the card's own and the copy's, which begins from the folder's 2.1 version.
TEST(VdirSync, AConflictOverA21FileWritesBothFilesInTheFoldersVersion) {
  SyncFolders f;
  WriteFile(f.cards(), "");
  f.Put("juergen.vcf", kJuergen21);
  f.Sync();
  ASSERT_EQ(f.LiveCards().size(), 1u);
  std::string there = kJuergen21;
  there.replace(there.find("+49 170 1234567"), 15, "+49 170 2222222");
  f.Put("juergen.vcf", there);
  ChangeLine(f, "Mobile +49 170 1234567", "Mobile +49 170 1111111");
  EXPECT_NE(f.Sync().find("changed on both sides"), std::string::npos);
  ASSERT_EQ(f.Files().size(), 2u);
  for (const auto& [name, content] : f.Files()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(VCardSyntaxOf(content), VCardSyntax::k30) << content;
    EXPECT_EQ(content.find("QUOTED-PRINTABLE"), std::string::npos) << content;
    EXPECT_NE(content.find("PHOTO;ENCODING=b;TYPE=JPEG:"), std::string::npos) << content;
    EXPECT_NE(content.find("LABEL;TYPE=HOME:Hauptstra\xC3\x9F"
                           "e 1\\n80331 M\xC3\xBCnchen"),
              std::string::npos)
        << content;
  }
  EXPECT_NE(f.Files()["juergen.vcf"].find("+49 170 1111111"), std::string::npos);
  EXPECT_EQ(f.LiveCards(), f.FileCards());
  EXPECT_EQ(f.Sync(), "");
}

// A 2.1 file's card edited, the run killed at every write step: the next run finishes
// it with the file converted and the store agreeing, and one more run changes nothing.
TEST(VdirSync, AKillWhileA21FileIsConvertedLosesNothing) {
  int64_t steps = 0;
  for (;; ++steps) {
    SyncFolders f;
    WriteFile(f.cards(), "");
    f.Put("juergen.vcf", kJuergen21);
    f.Sync();
    ASSERT_EQ(f.LiveCards().size(), 1u);
    ChangeLine(f, "Mobile +49 170 1234567", "Mobile +49 170 7654321");
    const ChildOutcome run = RunInChild([&](int) {
      CrashAfterWriteSteps(steps);
      f.Sync();
    });
    if (run.exitCode == 0) break;
    ASSERT_EQ(run.exitCode, -1) << "step " << steps << ": " << run.report;
    EXPECT_EQ(f.Sync(), "") << "step " << steps;
    const std::string file = f.Files()["juergen.vcf"];
    EXPECT_EQ(VCardSyntaxOf(file), VCardSyntax::k30) << "step " << steps;
    EXPECT_NE(file.find("+49 170 7654321"), std::string::npos) << "step " << steps;
    EXPECT_NE(file.find("PHOTO"), std::string::npos) << "step " << steps;
    EXPECT_EQ(f.LiveCards(), f.FileCards()) << "step " << steps;
    const std::string cards = ReadFile(f.cards());
    const auto files = f.Files();
    EXPECT_EQ(f.Sync(), "") << "step " << steps;
    EXPECT_EQ(ReadFile(f.cards()), cards) << "step " << steps;
    EXPECT_EQ(f.Files(), files) << "step " << steps;
    // The phone's change of what the card does not show is merged after it, no conflict.
    f.Put("juergen.vcf", std::string(file).insert(file.find("END:VCARD"), "CATEGORIES:Customers\r\n"));
    ChangeLine(f, "juergen@example.de", "juergen@example.com");
    EXPECT_EQ(f.Sync(), "") << "step " << steps;
    EXPECT_EQ(f.LiveCards().size(), 1u) << "step " << steps;
  }
  EXPECT_GT(steps, 3);
}

TEST(VdirSync, RefusalsChangeNothing) {
  FileDescriptor held;  // the lock of another run
  struct Case {
    const char* what;
    std::function<void(SyncFolders&)> make;
    bool force;
    const char* refusal;  // a part of the message
  };
  const Case cases[] = {
      {"missing", [](SyncFolders& f) { ::rename(f.vdir().c_str(), (f.vdir() + ".away").c_str()); }, false,
       "No such file or directory; nothing was synced"},
      {"a file",
       [](SyncFolders& f) {
         ::rename(f.vdir().c_str(), (f.vdir() + ".away").c_str());
         WriteFile(f.vdir(), "");
       },
       false, "is not a folder; nothing was synced"},
      {"emptied",
       [](SyncFolders& f) {
         for (const auto& [name, content] : f.Files()) f.Remove(name);
       },
       true, "holds no .vcf file, but the last sync left 3 there"},
      {"in use by another run",
       [&held](SyncFolders& f) {
         held.Reset(::open(f.vdir().c_str(), O_RDONLY | O_DIRECTORY));
         ::flock(held.get(), LOCK_EX);
       },
       false, "another norvella is syncing or exporting this folder"},
      {"two of three removed",
       [](SyncFolders& f) {
         f.Remove("hans.vcf");
         f.Remove("ivan.vcf");
       },
       false, "would delete 2 of 3 cards"},
      {"two of three removed, a file of two contacts new",
       [](SyncFolders& f) {
         f.Remove("hans.vcf");
         f.Remove("ivan.vcf");
         f.Put("both.vcf", VCard("pia", "Pia Lind") + VCard("ola", "Ola Lind"));
       },
       false, "would delete 2 of 3 cards"},
  };
  for (const Case& c : cases) {
    SyncFolders f;
    StartInStep(f);
    c.make(f);
    const std::string cards = ReadFile(f.cards());
    const auto files = f.Files();
    const std::string store = ReadFile(f.store());
    EXPECT_NE(f.Refusal(c.force).find(c.refusal), std::string::npos) << c.what << ": " << f.Refusal(c.force);
    EXPECT_EQ(ReadFile(f.cards()), cards) << c.what;
    EXPECT_EQ(f.Files(), files) << c.what;
    EXPECT_EQ(ReadFile(f.store()), store) << c.what;
  }
  // With --force the mass deletion goes ahead.
  SyncFolders f;
  StartInStep(f);
  f.Remove("hans.vcf");
  f.Remove("ivan.vcf");
  EXPECT_EQ(f.Sync(true), "");
  EXPECT_EQ(f.LiveCards().size(), 1u);
}

// A store that is no database, or one with a page overwritten, is kept aside and
// rebuilt: the cards and files are paired again by content, nothing is deleted, nothing
// doubled.
TEST(VdirSync, ADamagedStoreIsRebuilt) {
  for (const bool wholeFile : {true, false}) {
    SCOPED_TRACE(wholeFile ? "no database" : "a page overwritten");
    SyncFolders f;
    StartInStep(f);
    std::string bytes = ReadFile(f.store());
    if (wholeFile) {
      bytes = std::string(4096, 'x');
    } else {
      ASSERT_GE(bytes.size(), 3u * 16384);
      bytes.replace(16384, 16384, std::string(16384, 'x'));
    }
    WriteFile(f.store(), bytes);
    f.Remove("ivan.vcf");  // no deletion during a rebuild: the card comes back as a file
    const std::string said = f.Sync();
    EXPECT_NE(said.find("damaged; kept aside as"), std::string::npos) << said;
    EXPECT_EQ(ReadFile(f.store() + ".damaged"), bytes);
    EXPECT_EQ(f.LiveCards().size(), 3u);
    EXPECT_EQ(f.Files().size(), 3u);
    EXPECT_EQ(f.LiveCards(), f.FileCards());
    EXPECT_EQ(f.Sync(), "");
  }
}

// What a power cut leaves of the folder's files that a run cut off at some step wrote
// and the store does not know yet: their bytes and names are durable only from the
// run's one folder sync on, which the store's commit follows. Every such file is as it
// was before the run (a new one gone), or a new one is there at its length in zeros.
enum class FolderCut { kNone, kUnsynced, kZeros };

// Returns how many files it cut.
int CutTheFolder(SyncFolders& f, const std::map<std::string, std::string>& before, FolderCut cut) {
  if (cut == FolderCut::kNone) return 0;
  int cutFiles = 0;
  std::map<std::string, StoredFile> known;
  {
    SyncStore store(f.store());
    known = store.Files(std::filesystem::canonical(f.vdir()));
  }
  for (const auto& [name, content] : f.Files()) {
    const auto was = before.find(name);
    if (was != before.end() && was->second == content) continue;
    const auto link = known.find(name);
    if (link != known.end() && link->second.fileHash == ContentHash(content)) continue;  // synced, committed
    ++cutFiles;
    if (was != before.end()) {
      f.Put(name, was->second);
    } else if (cut == FolderCut::kZeros) {
      f.Put(name, std::string(content.size(), '\0'));
    } else {
      f.Remove(name);
    }
  }
  return cutFiles;
}

// Killed at every write step of a run with every kind of change, and cut off there by a
// power cut as well, the next run finishes it: both sides hold the same contacts, every
// edit is there, and one more run changes nothing.
TEST(VdirSync, AKillAtEveryWriteStepLosesNothing) {
  for (const FolderCut cut : {FolderCut::kNone, FolderCut::kUnsynced, FolderCut::kZeros}) {
    int cutFiles = 0;
    int64_t steps = 0;
    for (;; ++steps) {
      SyncFolders f;
      StartInStep(f);
      f.Record(0, {"Carl Berg"});
      f.Put("dora.vcf", VCard("dora", "Dora Berg"));
      ASSERT_EQ(f.Sync(), "");
      f.Remove("dora.vcf");                                                                  // removed there
      f.Put("hans.vcf", VCard("hans", "Hans Müller", "TEL;TYPE=CELL:+49 170 7654321\r\n"));  // there
      f.Put("zoe.vcf", VCard("zoe", "Zoë Berg"));                                            // new there
      f.Record(1, {"Anna Smith-Jones", "", "", "", "", "", "", "", "anna@example.com"});     // here
      f.Record(0, {"Bo Berg", "", "", "", "", "", "", "", "bo@example.se"});                 // new here
      f.Delete(4);  // deleted here: Carl's record, which a card new there takes
      f.Record(3, {"Ivan Petrov", "", "", "", "", "", "", "", "ivan@example.net"});  // both
      f.Put("ivan.vcf", VCard("ivan", "Иван Петров", "EMAIL:ivan@example.org\r\n"));
      const std::map<std::string, std::string> before = f.Files();
      const ChildOutcome run = RunInChild([&](int) {
        CrashAfterWriteSteps(steps);
        f.Sync();
      });
      if (run.exitCode == 0) break;
      ASSERT_EQ(run.exitCode, -1) << "step " << steps << ": " << run.report;
      cutFiles += CutTheFolder(f, before, cut);
      SCOPED_TRACE("cut " + std::to_string(static_cast<int>(cut)) + ", step " + std::to_string(steps));
      const std::string said = f.Sync();
      EXPECT_EQ(f.LiveCards(), f.FileCards()) << "step " << steps << said;
      std::string all;
      for (const std::string& card : f.LiveCards()) all += card;
      for (const char* edit : {"+49 170 7654321", "Zo\x89 Berg", "Anna Smith-Jones", "bo@example.se",
                               "Ivan Petrov", "ivan@example.net", "ivan@example.org"}) {
        EXPECT_NE(all.find(edit), std::string::npos) << "step " << steps << ": " << edit;
      }
      EXPECT_EQ(f.LiveCards().size(), 6u) << "step " << steps;  // Ivan twice: the conflict copy
      EXPECT_EQ(all.find("Carl Berg"), std::string::npos) << "step " << steps;
      EXPECT_EQ(all.find("Dora Berg"), std::string::npos) << "step " << steps;
      const std::string cards = ReadFile(f.cards());
      const auto files = f.Files();
      EXPECT_EQ(f.Sync(), "") << "step " << steps;
      EXPECT_EQ(ReadFile(f.cards()), cards) << "step " << steps;
      EXPECT_EQ(f.Files(), files) << "step " << steps;
    }
    EXPECT_GT(steps, 10);
    if (cut != FolderCut::kNone) {
      EXPECT_GT(cutFiles, 0);
    }
  }
}

// The new files of a run are written on a few threads at once. A naming or a sync that
// fails at any step, on whichever thread, ends the run before the store commits and
// leaves no file of it in the folder; the next run writes every card, and a store that
// had committed rows for the files given up would have it delete their cards instead.
TEST(VdirSync, AFailingWriteOnAnyThreadEndsTheRunBeforeTheStoreCommits) {
  std::vector<std::string> names;
  for (int k = 1; k <= 40; ++k) names.push_back("Card " + std::to_string(k));
  int64_t stepsOfARun = 0;
  {
    SyncFolders f;
    WriteFile(f.cards(), CardFileBytes(names));
    const int64_t start = WriteStepsDone();
    ASSERT_EQ(f.Sync(), "");
    stepsOfARun = WriteStepsDone() - start;
  }
  int failedOnAFile = 0;
  int failedOnTheFolder = 0;
  for (int64_t steps = 0; steps < stepsOfARun; ++steps) {
    SyncFolders f;
    WriteFile(f.cards(), CardFileBytes(names));
    FailWriteStep(steps, EIO);
    const std::string failure = f.Refusal();
    FailWriteStep(-1, 0);
    if (!failure.empty()) {
      EXPECT_NE(failure.find(": Input/output error"), std::string::npos)
          << "step " << steps << ": " << failure;
      failedOnAFile += failure.find(".vcf: ") != std::string::npos ? 1 : 0;
      failedOnTheFolder += failure.find(f.vdir() + ": ") != std::string::npos ? 1 : 0;
      EXPECT_EQ(f.Files().size(), 0u) << "step " << steps << ": " << failure;
      EXPECT_EQ(f.Sync(), "") << "step " << steps;
    }
    EXPECT_EQ(f.LiveCards().size(), names.size()) << "step " << steps;
    EXPECT_EQ(f.LiveCards(), f.FileCards()) << "step " << steps;
  }
  EXPECT_GT(failedOnAFile, 0);
  EXPECT_GT(failedOnTheFolder, 0);
}

// What a run that finds the store in use must leave as it was, byte for byte.
struct Untouched {
  std::string store, journal, cards;
  std::map<std::string, std::string> files;
  bool operator==(const Untouched&) const = default;
};

std::string ReadIfThere(const std::string& path) {
  return FileExists(path) ? ReadFile(path) : "(none)";
}

Untouched Snapshot(const SyncFolders& f) {
  return {ReadIfThere(f.store()), ReadIfThere(f.store() + "-journal"), ReadFile(f.cards()), f.Files()};
}

// A connection of another program, holding the store as `sql` leaves it.
class OtherConnection {
 public:
  OtherConnection(const std::string& path, const char* sql) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
  }
  ~OtherConnection() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }

 private:
  sqlite3* db_ = nullptr;
};

// A store another holds is in use, never damaged: the run says so and touches nothing,
// and once it is let go the next run does everything.
TEST(VdirSync, AStoreInUseIsToldAndNothingIsTouched) {
  WaitForStoreAtMost(100);
  struct Case {
    const char* what;
    std::function<std::shared_ptr<void>(SyncFolders&)> hold;
    bool exportOnly;
  };
  const Case cases[] = {
      {"an import keeping its vCards",
       [](SyncFolders& f) { return std::make_shared<ImportedVCards>(f.store()); }, false},
      {"a reader's transaction",
       [](SyncFolders& f) {
         return std::make_shared<OtherConnection>(f.store(), "BEGIN; SELECT count(*) FROM cards");
       },
       false},
      {"a writer's transaction",
       [](SyncFolders& f) { return std::make_shared<OtherConnection>(f.store(), "BEGIN IMMEDIATE"); }, false},
      {"a reader's transaction, export --vdir",
       [](SyncFolders& f) {
         return std::make_shared<OtherConnection>(f.store(), "BEGIN; SELECT count(*) FROM cards");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SyncFolders f;
    StartInStep(f);
    f.Put("zoe.vcf", VCard("zoe", "Zoë Berg"));
    f.Record(1, {"Anna Smith-Jones", "", "", "", "", "", "", "", "anna@example.com"});
    {
      const std::shared_ptr<void> held = c.hold(f);
      const Untouched before = Snapshot(f);
      const std::string refusal = FailureOf([&] {
        SyncVCardFolder(f.paths(), f.vdir(), {.exportOnly = c.exportOnly}, [](const std::string&) {});
      });
      EXPECT_EQ(refusal, f.store() + ": in use by another norvella; nothing was " +
                             (c.exportOnly ? "exported" : "synced"));
      EXPECT_TRUE(Snapshot(f) == before);
      EXPECT_FALSE(FileExists(f.store() + ".damaged"));
    }
    EXPECT_EQ(f.Sync(), "");
    EXPECT_EQ(f.LiveCards().size(), 4u);
    EXPECT_EQ(f.LiveCards(), f.FileCards());
    EXPECT_NE(f.FileHolding("FN:Anna Smith-Jones"), "");
  }
  WaitForStoreAtMost(-1);
}

// A sync of another vCard folder, or an export, while a sync runs finds the store in use
// and leaves everything as it was; the running sync finishes as if alone.
TEST(VdirSync, ARunBesideARunningSyncTouchesNothing) {
  WaitForStoreAtMost(100);
  SyncFolders f;
  StartInStep(f);
  const std::string other = f.path() + "/other";
  ::mkdir(other.c_str(), 0777);
  WriteFile(other + "/dora.vcf", VCard("dora", "Dora Berg"));
  f.Put("zoe.vcf", VCard("zoe", "Zoë Berg"));
  f.Put("hans.vcf", VCard("hans", "Hans Müller", "TEL;TYPE=CELL:+49 170 7654321\r\n"));
  std::string secondSync, vcardExport;
  bool untouched = false;
  RunBetweenPairingAndWriting([&] {
    const Untouched before = Snapshot(f);
    const std::string dora = ReadFile(other + "/dora.vcf");
    secondSync = FailureOf([&] { SyncVCardFolder(f.paths(), other, {}, [](const std::string&) {}); });
    vcardExport = FailureOf([&] {
      std::string note;
      ExportKeptVCards(
          f.cards(), f.store(), VCardVersion::k30, [](std::string_view) {}, note);
    });
    untouched = Snapshot(f) == before && ReadFile(other + "/dora.vcf") == dora;
  });
  EXPECT_EQ(f.Sync(), "");
  EXPECT_EQ(secondSync, f.store() + ": in use by another norvella; nothing was synced");
  EXPECT_EQ(vcardExport, f.store() + ": in use by another norvella; nothing was exported");
  EXPECT_TRUE(untouched);
  EXPECT_EQ(f.LiveCards().size(), 4u);
  EXPECT_EQ(f.LiveCards(), f.FileCards());
  // Let go, the store serves the other folder, the first one's UIDs and files all kept.
  auto files = f.Files();
  EXPECT_EQ(SyncVCardFolder(f.paths(), other, {}, [](const std::string&) {}).cardsAdded, 1);
  EXPECT_EQ(f.Sync(), "");
  files["dora.vcf"] = ReadFile(other + "/dora.vcf");  // the other folder's new card, here too
  EXPECT_EQ(f.Files(), files);
  WaitForStoreAtMost(-1);
}

// The run holds the cards from its pairing to its end: an edit saved meanwhile is refused
// (the form keeps it and saves it again) instead of being written over by the folder's
// version; saved afterwards, the next run takes it to the folder.
TEST(VdirSync, TheCardsStayHeldFromPairingToTheEnd) {
  SyncFolders f;
  StartInStep(f);
  ASSERT_EQ(f.Line(2, 1), "Hans M\x81ller");
  f.Put("hans.vcf", VCard("hans", "Hans Müller", "TEL;TYPE=CELL:+49 170 7654321\r\n"));  // updates record 2
  f.Put("zoe.vcf", VCard("zoe", "Zoë Berg"));  // a new card is added first
  std::string refusal;
  RunBetweenPairingAndWriting([&] {
    refusal = FailureOf([&] {
      f.Record(2, {"Hans M\x81ller", "", "", "", "", "", "", "", "Mobile 0800 111"});
    });
  });
  EXPECT_EQ(f.Sync(), "");
  EXPECT_NE(refusal.find("in use by another copy"), std::string::npos) << "saved during the run: " << refusal;
  EXPECT_EQ(f.Line(2, 9), "Mobile +49 170 7654321");
  EXPECT_EQ(f.LiveCards(), f.FileCards());
  f.Record(2, {"Hans M\x81ller", "", "", "", "", "", "", "", "Mobile 0800 111"});
  EXPECT_EQ(f.Sync(), "");
  EXPECT_NE(f.Files().at("hans.vcf").find("TEL;TYPE=CELL:0800 111\r\n"), std::string::npos)
      << f.Files().at("hans.vcf");
  EXPECT_EQ(f.LiveCards(), f.FileCards());
}

// The cards as the program beside a sync holds them: open, the lock let go until a change.
void OpenAsTheProgram(Storage& storage, const std::string& folder) {
  OpenStorage(storage, folder);
  storage.cardFile.Unlock();
}

// What the two writers may leave: Anna as she was or as the program typed her, once, and
// Hans as the phone changed him; the free-slot list naming deleted records only; the
// cards and the folder in step after one more sync.
void ExpectBothWritersKept(SyncFolders& f, const Card& annaBefore, const Card& annaTyped, bool saved) {
  int annas = 0;
  for (const std::string& card : f.LiveCards()) {
    if (!card.starts_with("Anna Smith")) continue;
    ++annas;
    const bool asTyped = card == std::string(annaTyped.bytes.data(), kRecordSize);
    const bool asBefore = card == std::string(annaBefore.bytes.data(), kRecordSize);
    EXPECT_TRUE(asTyped || (asBefore && !saved)) << card;
  }
  EXPECT_EQ(annas, 1);
  EXPECT_EQ(f.LiveCards().size(), 3u);
  EXPECT_EQ(f.Line(2, 9), "Mobile +49 170 7654321");
  Storage after;
  OpenStorage(after, f.path());
  for (int64_t record : after.freeSlots.entries()) {
    Card card;
    after.cardFile.Read(record, card);
    EXPECT_TRUE(card.IsDeleted()) << "record " << record << " is listed free and live";
  }
  after.cardFile.Close();
  f.Sync();
  EXPECT_EQ(f.LiveCards(), f.FileCards());
}

// The program's save killed at every write step while a sync runs beside it: the sync
// takes the lock, rolls back what the save left half done (or finds it whole), takes the
// phone's change in, and every card is as one of the two writers left it.
TEST(VdirSync, AProgramKilledMidSaveBesideASyncLosesNothing) {
  for (int64_t steps = 0;; ++steps) {
    SCOPED_TRACE("step " + std::to_string(steps));
    SyncFolders f;
    StartInStep(f);
    ASSERT_EQ(f.Line(1, 1), "Anna Smith");
    f.Put("hans.vcf", VCard("hans", "Hans Müller", "TEL;TYPE=CELL:+49 170 7654321\r\n"));
    Card annaBefore;
    std::copy_n(ReadFile(f.cards()).data(), kRecordSize, annaBefore.bytes.data());
    Card annaTyped = annaBefore;
    annaTyped.SetLine(2, "Room 12");
    // The program in a process of its own: a lock taken on a descriptor the test shares
    // with it would outlive the kill.
    const ChildOutcome run = RunInChild([&](int) {
      Storage program;
      OpenAsTheProgram(program, f.path());
      CrashAfterWriteSteps(steps);
      SaveEditedCard(program, annaTyped, 1, annaBefore);
    });
    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == -1) << run.report;
    const std::string said = f.Sync();
    EXPECT_TRUE(said.empty() || said.find("rolled back") != std::string::npos ||
                said.find("was removed") != std::string::npos)
        << said;
    ExpectBothWritersKept(f, annaBefore, annaTyped, run.exitCode == 0);
    if (run.exitCode == 0) {
      EXPECT_GT(steps, 3);
      break;
    }
  }
}

// A sync killed at every write step, and the program's save after it: the save takes the
// lock, rolls back what the sync left half done, checks the record and saves; the next
// sync finishes the rest.
TEST(VdirSync, ASaveAfterASyncKilledMidRunLosesNothing) {
  for (int64_t steps = 0;; ++steps) {
    SCOPED_TRACE("step " + std::to_string(steps));
    SyncFolders f;
    StartInStep(f);
    f.Put("hans.vcf", VCard("hans", "Hans Müller", "TEL;TYPE=CELL:+49 170 7654321\r\n"));
    Storage program;
    OpenAsTheProgram(program, f.path());
    Card annaBefore;
    program.cardFile.Read(1, annaBefore);
    Card annaTyped = annaBefore;
    annaTyped.SetLine(2, "Room 12");
    const ChildOutcome run = RunInChild([&](int) {
      CrashAfterWriteSteps(steps);
      f.Sync();
    });
    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == -1) << run.report;
    const EditSaved saved = SaveEditedCard(program, annaTyped, 1, annaBefore);
    EXPECT_EQ(saved.record, 1);
    EXPECT_EQ(saved.meanwhile, Meanwhile::Nothing);
    const std::string& note = program.cardFile.recoveryNote();
    EXPECT_TRUE(note.empty() || note.find("rolled back") != std::string::npos ||
                note.find("was removed") != std::string::npos)
        << note;
    program.cardFile.Close();
    f.Sync();
    ExpectBothWritersKept(f, annaBefore, annaTyped, true);
    if (run.exitCode == 0) {
      EXPECT_GT(steps, 3);
      break;
    }
  }
}

// A card deleted since the last sync is its contact's deletion, whatever card took its
// record since: the trash says so, by the card's bytes or by the time it went. A card
// whose record was never freed is the same contact however much it changed. Only a
// trash emptied since leaves it to the guess (every line different).
TEST(VdirSync, ACardDeletedSinceTheLastSyncStaysDeletedWhateverTakesItsRecord) {
  const std::string john =
      VCard("john", "John Smith",
            "N:Smith;John;;;\r\nADR;TYPE=HOME:;;1 Main Street;Springfield;IL;62704;\r\n"
            "PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\nCATEGORIES:Golf\r\nX-SPOUSE:Jane Smith\r\n");
  struct Case {
    const char* what;
    bool editFirst;   // John's card edited here before it went
    bool deleted;     // deleted, then Mary entered; else Mary written over John's record
    bool emptyTrash;  // the trash emptied before the sync
    bool sameTown;    // Mary's town line is John's
    bool newContact;  // Mary is a contact of her own, John's file gone
  };
  const Case cases[] = {
      {"deleted as last synced", false, true, false, true, true},
      {"edited, then deleted after the sync", true, true, false, true, true},
      {"written over whole, never deleted", false, false, false, false, false},
      {"deleted, the trash emptied since", false, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SyncFolders f;
    StartInStep(f);
    f.Put("john.vcf", john);
    ASSERT_EQ(f.Sync(), "");
    const int64_t record = f.RecordOf("John Smith");
    ASSERT_NE(record, 0);
    ASSERT_EQ(f.Line(record, 2), "1 Main Street");
    const std::string town = f.Line(record, 3);
    ASSERT_EQ(town, "Springfield, IL 62704");
    const std::string maryTown = c.sameTown ? town : "Shelbyville, IL 62565";
    if (c.editFirst) f.Record(record, {"John Smith", "2 Main Street", town});
    if (c.deleted) {
      f.Delete(record, c.editFirst ? 5 : -1);
      if (c.emptyTrash) {
        Storage storage;
        OpenStorage(storage, f.path());
        ASSERT_EQ(EmptyTrash(storage, std::nullopt, kTrashTime), 1);
      }
      ASSERT_EQ(f.Record(0, {"Mary Jones", "9 Elm Street", maryTown}), record);
    } else {
      f.Record(record, {"Mary Jones", "9 Elm Street", maryTown});
    }
    EXPECT_EQ(f.Sync(), "");
    const std::string maryFile = f.FileHolding("FN:Mary Jones");
    ASSERT_NE(maryFile, "");
    const std::string mary = f.Files().at(maryFile);
    EXPECT_EQ(f.Files().count("john.vcf") == 0, c.newContact) << mary;
    EXPECT_EQ(maryFile == "john.vcf", !c.newContact);
    EXPECT_EQ(VCardUid(mary) == "john", !c.newContact) << mary;
    // Written over, the card is still John's contact: what no line of it showed stays
    // (the photo, the categories), what its lines showed is Mary's now.
    for (const char* his : {"PHOTO", "CATEGORIES"})
      EXPECT_EQ(mary.find(his) == std::string::npos, c.newContact) << his << "\n" << mary;
    for (const char* his : {"X-SPOUSE", "Smith"})
      EXPECT_EQ(mary.find(his), std::string::npos) << his << "\n" << mary;
    EXPECT_EQ(f.LiveCards().size(), 4u);
    EXPECT_EQ(f.LiveCards(), f.FileCards());
    EXPECT_EQ(f.Sync(), "");
  }
}

// export --vcard between the deletion and the sync tells the new card in the freed
// record from the old one as the sync does: it goes out under a UID of its own, without
// the old vCard's properties, and the sync after it still removes the old contact's file.
TEST(VdirSync, AVCardExportBeforeTheSyncTellsTheNewCardFromTheDeletedOne) {
  SyncFolders f;
  StartInStep(f);
  f.Put("john.vcf",
        VCard("john", "John Smith",
              "ADR;TYPE=HOME:;;1 Main Street;Springfield;IL;62704;\r\nPHOTO;ENCODING=b:AAAA\r\n"));
  ASSERT_EQ(f.Sync(), "");
  const int64_t record = f.RecordOf("John Smith");
  const std::string town = f.Line(record, 3);
  f.Delete(record);
  ASSERT_EQ(f.Record(0, {"Mary Jones", "9 Elm Street", town}), record);
  std::string exported, note;
  ExportKeptVCards(
      f.cards(), f.store(), VCardVersion::k30, [&](std::string_view text) { exported += text; }, note);
  EXPECT_EQ(note, "");
  const size_t mary = exported.find("FN:Mary Jones");
  ASSERT_NE(mary, std::string::npos) << exported;
  const std::string maryCard =
      exported.substr(exported.rfind("BEGIN:VCARD", mary),
                      exported.find("END:VCARD", mary) - exported.rfind("BEGIN:VCARD", mary));
  EXPECT_EQ(maryCard.find("UID:john"), std::string::npos) << maryCard;
  EXPECT_EQ(maryCard.find("PHOTO"), std::string::npos) << maryCard;
  EXPECT_EQ(f.Sync(), "");
  EXPECT_EQ(f.Files().count("john.vcf"), 0u);
  EXPECT_EQ(VCardUid(f.Files().at(f.FileHolding("FN:Mary Jones"))), VCardUid(maryCard));
  EXPECT_EQ(f.LiveCards(), f.FileCards());
}

}  // namespace
}  // namespace norvella::testing

namespace norvella::testing {
namespace {

// A contact with more than its card holds: the run names what stays in the store and the
// folder alone, and an edit of the card later leaves all of it in the file.
TEST(VdirSync, WhatFindsNoRoomOnTheCardIsNamedAndKept) {
  SyncFolders f;
  WriteFile(f.cards(), "");
  std::string phones;
  for (int k = 0; k < 9; ++k) phones += "TEL;TYPE=CELL:+49 170 100000" + std::to_string(k) + "\r\n";
  f.Put("hans.vcf", VCard("hans", "Hans Müller",
                          phones + "ADR;TYPE=HOME,PREF:;;Lindenstr. 12;Darmstadt;;64283;Deutschland\r\n"
                                   "ADR;TYPE=WORK:;;Am Hafen 3;Magdeburg;;39104;Deutschland\r\n"
                                   "NOTE:Kennt Anna\r\n"));
  EXPECT_EQ(
      f.Sync(),
      "Hans M\xC3\xBCller: kept off the card: a phone number, a second address, the note; on the phone as "
      "before\n");
  ASSERT_EQ(f.Line(1, 16), "Mobile +49 170 1000007");
  ChangeLine(f, "Mobile +49 170 1000003", "Mobile +49 170 2000003");
  EXPECT_EQ(f.Sync(), "");
  const std::string file = f.Files().at("hans.vcf");
  for (const char* kept :
       {"TEL;TYPE=CELL:+49 170 1000008\r\n", "ADR;TYPE=WORK:;;Am Hafen 3;Magdeburg;;39104;",
        "NOTE:Kennt Anna\r\n", "TEL;TYPE=CELL:+49 170 2000003\r\n"})
    EXPECT_NE(file.find(kept), std::string::npos) << kept << "\n" << file;
  EXPECT_EQ(file.find("1000003"), std::string::npos) << file;
}

// The first UID of every file: vdirsyncer knows a file by it, and stops on two alike.
std::multiset<std::string> FirstUids(const std::map<std::string, std::string>& files) {
  std::multiset<std::string> uids;
  for (const auto& [name, content] : files) uids.insert(VCardUid(content));
  return uids;
}

bool HasTwoAlike(const std::multiset<std::string>& values) {
  return std::adjacent_find(values.begin(), values.end()) != values.end();
}

// A file of two contacts is no vdir item: both become cards with files of their own, the
// file itself is never rewritten or removed and is named at every run; an edit of one of
// its cards goes to that card's own file, a card deleted here does not come back, and no
// UID is in two files.
TEST(VdirSync, AFileOfTwoContactsIsLeftAsItIsAndEachGetsAFileOfItsOwn) {
  SyncFolders f;
  StartInStep(f);
  const std::string both = VCard("pia", "Pia Lind") + VCard("ola", "Ola Lind", "EMAIL:ola@example.se\r\n");
  f.Put("both.vcf", both);
  const std::string named = f.vdir() + "/both.vcf: holds 2 contacts; left as it is\n";
  EXPECT_EQ(f.Sync(), named);
  EXPECT_EQ(f.LiveCards().size(), 5u);
  EXPECT_EQ(f.LiveCards(), f.FileCards());
  EXPECT_EQ(f.Files().size(), 6u);            // three as before, both.vcf, and one for each of its contacts
  EXPECT_EQ(f.Files().count("ola.vcf"), 1u);  // ola keeps its UID and is named by it
  EXPECT_FALSE(HasTwoAlike(FirstUids(f.Files())));

  ASSERT_NE(f.RecordOf("Pia Lind"), 0);
  f.Record(f.RecordOf("Pia Lind"), {"Pia Lind", "", "", "", "", "", "", "", "pia@example.se"});
  EXPECT_EQ(f.Sync(), named);
  EXPECT_EQ(f.LiveCards().size(), 5u);
  EXPECT_EQ(f.LiveCards(), f.FileCards());
  int edited = 0;
  for (const auto& [name, content] : f.Files()) edited += content.find("pia@example.se") != std::string::npos;
  EXPECT_EQ(edited, 1);

  f.Delete(f.RecordOf("Ola Lind"));
  EXPECT_EQ(f.Sync(), named);
  EXPECT_EQ(f.Files().count("ola.vcf"), 0u);
  const std::string cards = ReadFile(f.cards());
  const auto files = f.Files();
  EXPECT_EQ(f.Sync(), named);
  EXPECT_EQ(ReadFile(f.cards()), cards);
  EXPECT_EQ(f.Files(), files);
  EXPECT_EQ(f.Files().at("both.vcf"), both);
  EXPECT_EQ(f.LiveCards().size(), 4u);

  // Changed there, the file is read again: a contact new in it comes in, Pia (under the
  // UID made for her) is not doubled.
  f.Put("both.vcf", both + VCard("max", "Max Lind"));
  EXPECT_EQ(f.Sync(), f.vdir() + "/both.vcf: holds 3 contacts; left as it is\n");
  EXPECT_NE(f.RecordOf("Max Lind"), 0);
  const Card pia = MakeCard({"Pia Lind", "", "", "", "", "", "", "", "pia@example.se"});
  EXPECT_EQ(f.LiveCards().count(std::string(pia.bytes.data(), pia.bytes.size())), 1u);
  EXPECT_EQ(f.LiveCards(), f.FileCards());
}

// A UID is a file's name only when it is safe as one; any other card gets a random name,
// inside the folder, its UID kept in the file. Each case is a card whose UID came with a
// file of another folder, then synced into a new folder, where it needs a new file.
TEST(VdirSync, ANewFileIsNamedByItsUidOnlyWhenThatIsSafe) {
  const std::string nul("with\0nul", 8);
  const std::string uids[] = {"../x", "/abs/x", ".h",          "a/b", std::string(300, 'u'),
                              nul,    "a@b",    "safe-1_2.3+4"};
  SyncFolders f;
  WriteFile(f.cards(), "");
  for (size_t k = 0; k < std::size(uids); ++k) {
    const std::string number = std::to_string(k);
    f.Put(std::string("c").append(number).append(".vcf"),
          VCard(uids[k], std::string("Card ").append(number)));
  }
  ASSERT_EQ(f.Sync(), "");
  ASSERT_EQ(f.LiveCards().size(), std::size(uids));
  std::set<std::string> outside;
  for (const auto& entry : std::filesystem::directory_iterator(f.path()))
    outside.insert(entry.path().filename());

  f.UseNewVdir("fresh");
  EXPECT_EQ(f.Sync(), "");
  const auto files = f.Files();
  EXPECT_EQ(files.size(), std::size(uids));
  std::multiset<std::string> inside;
  for (const auto& [name, content] : files) {
    const bool safe =
        name.size() > 4 && name.front() != '.' && name.size() <= 204 &&
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-+") ==
            std::string::npos;
    EXPECT_TRUE(safe) << name;
    inside.insert(VCardUid(content));
  }
  EXPECT_EQ(files.count("safe-1_2.3+4.vcf"), 1u);
  for (const std::string& uid : uids) {
    if (uid != nul) {
      EXPECT_EQ(inside.count(uid), 1u) << uid;
    }
  }
  outside.insert("fresh");
  std::set<std::string> now;
  for (const auto& entry : std::filesystem::directory_iterator(f.path())) now.insert(entry.path().filename());
  EXPECT_EQ(now, outside);
  EXPECT_EQ(f.LiveCards(), f.FileCards());
  for (int run = 0; run < 2; ++run) {
    const std::string cards = ReadFile(f.cards());
    EXPECT_EQ(f.Sync(), "") << run;
    EXPECT_EQ(ReadFile(f.cards()), cards) << run;
    EXPECT_EQ(f.Files(), files) << run;
  }
}

// A row of the store that names a file outside the folder, among its links or its files
// being written, is forgotten and never followed: nothing outside is written or removed.
TEST(VdirSync, AStoreRowNamingAFileOutsideTheFolderIsNeverFollowed) {
  SyncFolders f;
  StartInStep(f);
  const std::string victim = f.path() + "/victim.vcf";
  WriteFile(victim, "BEGIN:VCARD\r\n");  // cut off, as a file being written left in part is
  f.Sql(
      "INSERT INTO files(folder, name, uid, file_hash, card_hash) SELECT id, '../victim.vcf', 'hans', 0, 0 "
      "FROM folders; INSERT OR REPLACE INTO writing(path, names) SELECT path, '../victim.vcf' || char(10) "
      "FROM folders;");
  f.Record(2, {"Hans M\x81ller", "", "", "", "", "", "", "", "Mobile +49 170 7654321"});
  EXPECT_EQ(f.Sync(), "");
  EXPECT_EQ(ReadFile(victim), "BEGIN:VCARD\r\n");
  EXPECT_NE(f.Files()["hans.vcf"].find("+49 170 7654321"), std::string::npos);
  EXPECT_EQ(f.LiveCards().size(), 3u);
  EXPECT_EQ(f.LiveCards(), f.FileCards());
  EXPECT_EQ(f.SqlCount("SELECT count(*) FROM files WHERE name LIKE '%/%'"), 0);
  const auto files = f.Files();
  EXPECT_EQ(f.Sync(), "");
  EXPECT_EQ(f.Files(), files);
  EXPECT_EQ(ReadFile(victim), "BEGIN:VCARD\r\n");
}

// A file over 64 MB (sparse here) is left as it is and named, and its card is neither
// changed nor deleted, while the rest of the run goes on.
TEST(VdirSync, AFileOverTheSizeLimitIsLeftAsItIs) {
  SyncFolders f;
  StartInStep(f);
  const off_t over = (off_t{64} << 20) + 1;
  for (const char* name : {"hans.vcf", "huge.vcf"}) {
    const FileDescriptor fd(::open((f.vdir() + "/" + name).c_str(), O_WRONLY | O_CREAT, 0666));
    ASSERT_EQ(::ftruncate(fd.get(), over), 0);
  }
  const std::string hansCard = f.Line(2, 1) + f.Line(2, 9);
  f.Record(1, {"Anna Smith-Jones", "", "", "", "", "", "", "", "anna@example.com"});
  const std::string named = f.vdir() + "/hans.vcf: larger than 64 MB; left as it is\n" + f.vdir() +
                            "/huge.vcf: larger than 64 MB; left as it is\n";
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(f.Sync(), named) << run;
    EXPECT_EQ(f.LiveCards().size(), 3u) << run;
    EXPECT_EQ(f.Line(2, 1) + f.Line(2, 9), hansCard) << run;
    struct stat status {};
    ASSERT_EQ(::stat((f.vdir() + "/hans.vcf").c_str(), &status), 0);
    EXPECT_EQ(status.st_size, over);
    int annas = 0;
    for (const auto& [name, content] : f.Files())
      annas += content.find("FN:Anna Smith-Jones") != std::string::npos;
    EXPECT_EQ(annas, 1) << run;
    EXPECT_EQ(f.Files().size(), 4u) << run;  // no second file for Hans
  }
}

// A card folder without card files gets them, and the folder's contacts come in.
TEST(VdirSync, ASyncIntoACardFolderWithoutCardFilesMakesThem) {
  SyncFolders f;
  f.Put("hans.vcf", VCard("hans", "Hans Müller"));
  f.Put("ivan.vcf", VCard("ivan", "Иван Петров"));
  EXPECT_EQ(f.Sync(), "");
  EXPECT_TRUE(FileExists(f.cards()));
  EXPECT_TRUE(FileExists(f.paths().list));
  EXPECT_EQ(f.LiveCards().size(), 2u);
  EXPECT_EQ(f.LiveCards(), f.FileCards());
}

// A folder renamed since the last run is known again by its identity on the disk: its
// links follow it (said once), so a change on each side goes across as it would have.
TEST(VdirSync, AMovedFolderKeepsItsLinks) {
  SyncFolders f;
  StartInStep(f);
  const std::string before = f.vdir();
  f.MoveVdir("moved");
  f.Record(1, {"Anna Smith-Jones", "", "", "", "", "", "", "", "anna@example.com"});
  f.Put("hans.vcf", VCard("hans", "Hans Müller", "TEL;TYPE=CELL:+49 170 7654321\r\n"));
  char* real = ::realpath(before.substr(0, before.rfind('/')).c_str(), nullptr);
  const std::string old = std::string(real) + "/vdir";
  ::free(real);
  EXPECT_EQ(f.Sync(), f.vdir() + ": synced before as " + old + "; its files' links follow it\n");
  EXPECT_EQ(f.LiveCards().size(), 3u);
  EXPECT_EQ(f.LiveCards(), f.FileCards());
  EXPECT_EQ(f.Line(2, 9), "Mobile +49 170 7654321");
  int annas = 0;
  for (const auto& [name, content] : f.Files())
    annas += content.find("FN:Anna Smith-Jones") != std::string::npos;
  EXPECT_EQ(annas, 1);
  EXPECT_EQ(f.Sync(), "");

  // The same identity with none of the files it had is another folder (a removed folder's
  // inode taken again): its cards are not taken for deleted there, nothing is refused.
  SyncFolders g;
  StartInStep(g);
  g.MoveVdir("other");
  for (const auto& [name, content] : g.Files()) g.Remove(name);
  g.Put("zoe.vcf", VCard("zoe", "Zoë Berg"));
  EXPECT_EQ(g.Sync(), "");
  EXPECT_EQ(g.LiveCards().size(), 4u);
  EXPECT_EQ(g.LiveCards(), g.FileCards());
}

// Killed at every write step of the run that takes in a file of several contacts, the
// next run finishes it: each contact once, the file as it was, and then nothing to do.
TEST(VdirSync, AKillWhileTakingInAFileOfSeveralContactsLosesNothing) {
  const std::string both = VCard("pia", "Pia Lind") + VCard("ola", "Ola Lind");
  int64_t steps = 0;
  for (;; ++steps) {
    SyncFolders f;
    StartInStep(f);
    f.Put("both.vcf", both);
    const ChildOutcome run = RunInChild([&](int) {
      CrashAfterWriteSteps(steps);
      f.Sync();
    });
    if (run.exitCode == 0) break;
    ASSERT_EQ(run.exitCode, -1) << "step " << steps << ": " << run.report;
    f.Sync();
    EXPECT_EQ(f.LiveCards().size(), 5u) << "step " << steps;
    EXPECT_EQ(f.LiveCards(), f.FileCards()) << "step " << steps;
    EXPECT_EQ(f.Files().size(), 6u) << "step " << steps;
    EXPECT_EQ(f.Files().at("both.vcf"), both) << "step " << steps;
    const std::string cards = ReadFile(f.cards());
    const auto files = f.Files();
    f.Sync();
    EXPECT_EQ(ReadFile(f.cards()), cards) << "step " << steps;
    EXPECT_EQ(f.Files(), files) << "step " << steps;
  }
  EXPECT_GT(steps, 3);
}

}  // namespace
}  // namespace norvella::testing
