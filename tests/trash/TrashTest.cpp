// The trash through the program and the commands' operations: which ways of leaving a
// card put it in the trash, each entry's check, the listing's order and lines, restoring
// and emptying.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "base/Ending.h"
#include "contacts/CardPlainText.h"
#include "storage/StorageTestSupport.h"
#include "storage/TrashFile.h"
#include "support/TestProgram.h"
#include "trash/Trash.h"

namespace norvella::testing {
namespace {

// The card file the program runs on: "one", "two" (with a second line), "three".
std::string Cards() {
  // Three records of 768 bytes, so record 2 starts at byte 768.
  return Record({"One"}) + Record({"Two", "Second Line"}) + Record({"Three"});
}

// The record must not be longer than the card's byte array, as std::copy does not check the room.
Card CardOf(const std::string& record) {
  Card card;
  std::copy(record.begin(), record.end(), card.bytes.begin());
  return card;
}

TEST(Trash, TheWaysACardGoesIntoTheTrash) {
  struct Case {
    const char* what;
    const char* keys;
    bool hangUp;
    const char* cardsAfter;  // "same" or "two deleted"
    std::optional<TrashHow> how;
    int64_t record;
    std::string card;  // the entry's 768 bytes
  };
  const Case cases[] = {
      {"D on a found card", "sTwo<Enter>kd<tick><tick><tick>", false, "two deleted", TrashHow::Deleted, 2,
       Record({"Two", "Second Line"})},
      {"ESC on a new card typed", "eada<Down>x<Down><Esc>", false, "same", TrashHow::Abandoned, 0,
       Record({"Ada", "X"})},
      {"ESC on a found card changed", "sTwo<Enter>ke<Down><C-Y>z<Down><Esc>", false, "same",
       TrashHow::Abandoned, 2, Record({"Two", "Z"})},
      {"a hang-up while a new card is typed", "ebe", true, "same", TrashHow::CutOff, 0, Record({"Be"})},
      {"ESC on a new card left blank", "e<Esc>", false, "same", std::nullopt, 0, ""},
      {"ESC on a card typed and rubbed out", "eab<BS><BS><Esc>", false, "same", std::nullopt, 0, ""},
      {"ESC on a found card unchanged", "sTwo<Enter>ke<Esc>", false, "same", std::nullopt, 0, ""},
      {"a hang-up on a card untouched", "e", true, "same", std::nullopt, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram p;
    WriteFile(p.File("vant.m"), Cards());
    p.face.Type(c.keys);
    if (c.hangUp) {
      p.face.EndBySignal(SIGHUP);
      try {
        p.Run();
        ADD_FAILURE() << "the run did not end";
      } catch (const Terminated& ending) {
        if (c.how) {
          EXPECT_NE(ending.kept.find("it is in the trash too: \"norvella restore 1\""), std::string::npos)
              << ending.kept;
        }
      }
    } else {
      EXPECT_TRUE(p.Run()) << p.Dump();
      EXPECT_EQ(p.Row(25).substr(0, 6), "E)nter") << p.Dump();
    }
    const std::string cards = ReadFile(p.File("vant.m"));
    if (std::string(c.cardsAfter) == "same") {
      EXPECT_EQ(cards, Cards());
    } else {
      EXPECT_EQ(cards, Record({"One"}) + Record({"Deleted", "Second Line"}) + Record({"Three"}));
    }
    const std::vector<NumberedTrashEntry> trash = ReadTrash(p.File("vant.t"));
    if (!c.how) {
      EXPECT_TRUE(trash.empty());
      continue;
    }
    ASSERT_EQ(trash.size(), 1u);
    EXPECT_EQ(trash[0].number, 1);
    EXPECT_EQ(trash[0].entry.how, *c.how);
    EXPECT_EQ(trash[0].entry.record, c.record);
    EXPECT_FALSE(trash[0].entry.restored);
    EXPECT_EQ(trash[0].entry.card, CardOf(c.card));
    EXPECT_LE(std::abs(trash[0].entry.time - static_cast<int64_t>(std::time(nullptr))), 5);
  }
}

// A trash that cannot be written keeps the form open with the message; ESC again
// abandons the card without it.
TEST(Trash, ESCWhereTheTrashCannotBeWrittenTellsAndThenAbandons) {
  TestProgram p;
  WriteFile(p.File("vant.m"), Cards());
  // A folder under the trash's name makes writing the trash fail.
  std::filesystem::create_directory(p.File("vant.t"));
  p.face.Type("eab<Down><Esc>");
  std::string bar;
  int tones = 0;
  // Takes the message row and the tone count between the two ESC keys; after the run, row 25 shows
  // the menu again.
  p.face.Do([&] {
    bar = p.Row(25);
    tones = p.face.tones();
  });
  p.face.Type("<Esc>");
  EXPECT_TRUE(p.Run());
  EXPECT_EQ(bar.substr(0, 21), "F1-Retry  ESC-Abort  ");
  EXPECT_NE(bar.find("vant.t"), std::string::npos) << bar;
  EXPECT_EQ(tones, 1);
  EXPECT_EQ(p.Row(25).substr(0, 6), "E)nter") << p.Dump();
  EXPECT_EQ(ReadFile(p.File("vant.m")), Cards());
}

// Every byte of an entry counts: one changed anywhere is found, and named.
TEST(Trash, AnEntryChangedInAnyByteIsFound) {
  TrashEntry entry;
  entry.card = MakeCard({"Zo\x84", "line 2"});
  entry.time = 1'750'000'000;
  entry.record = 42;
  entry.how = TrashHow::DeletedBySync;
  const std::string bytes = EncodeTrashEntry(entry);
  ASSERT_EQ(bytes.size(), 1024u);
  TrashEntry back;
  ASSERT_EQ(DecodeTrashEntry(bytes, back), "");
  EXPECT_EQ(back.card, entry.card);
  EXPECT_EQ(back.time, entry.time);
  EXPECT_EQ(back.record, 42);
  EXPECT_EQ(back.how, TrashHow::DeletedBySync);
  // Flips the lowest bit of one byte at a time, starting from the sound bytes each time, so each
  // of the 1024 positions is tested alone.
  for (size_t k = 0; k < bytes.size(); ++k) {
    std::string damaged = bytes;
    damaged[k] = static_cast<char>(damaged[k] ^ 0x01);
    EXPECT_NE(DecodeTrashEntry(damaged, back), "") << "byte " << k;
  }
  EXPECT_EQ(DecodeTrashEntry(bytes.substr(0, 1000), back), "it is cut off after 1000 bytes");
}

// A folder with three cards and the trash given, opened as a command opens it.
struct TrashFolder {
  // Entries are numbered by their place in the file, from 1, so the order of the list gives the
  // numbers used in the tests. Both files are written before the storage is opened on the folder.
  explicit TrashFolder(const std::vector<TrashEntry>& entries) {
    WriteFile(folder.File("vant.m"), Cards());
    std::string trash;
    for (const TrashEntry& entry : entries) trash += EncodeTrashEntry(entry);
    WriteFile(folder.File("vant.t"), trash);
    OpenStorage(storage, folder.path());
  }
  // Declared before the storage so that it is destroyed after it: the folder is removed once the
  // storage is gone.
  TempFolder folder;
  Storage storage;
};

TrashEntry Entry(const char* line1, int64_t time, TrashHow how, bool restored = false) {
  TrashEntry entry;
  entry.card = MakeCard({line1, "more"});
  entry.time = time;
  entry.how = how;
  entry.restored = restored;
  return entry;
}

TEST(Trash, TheListingIsNewestFirstWithoutRestoredCards) {
  const char* zone = std::getenv("TZ");
  // Copied because setenv may invalidate the string getenv returned; the pointer itself is later
  // tested for null only.
  const std::string wasZone = zone ? zone : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // 1'750'000'000 is 15:06:40 UTC on 2025-06-15, and 60 seconds more gives 15:07:40. Two pairs
  // share a time, which tests the order among equals.
  const TrashFolder f({Entry("Older", 1'750'000'000, TrashHow::Deleted),
                       Entry("M\x81ller", 1'750'000'060, TrashHow::Abandoned),
                       Entry("Restored", 1'750'000'120, TrashHow::Deleted, true),
                       Entry("Same second", 1'750'000'060, TrashHow::CutOff),
                       Entry("By sync", 1'750'000'000, TrashHow::DeletedBySync)});
  // For equal times the higher number comes first: 4 before 2, then 5 before 1. Entry 3 is missing
  // because it was restored, and the others keep their numbers.
  const std::vector<std::string> expected = {
      "4  2025-06-15 15:07  cut off          Same second",
      "2  2025-06-15 15:07  abandoned        M\xC3\xBCller",
      "5  2025-06-15 15:06  deleted by sync  By sync",
      "1  2025-06-15 15:06  deleted          Older",
  };
  EXPECT_EQ(TrashListing(ReadTrash(f.folder.File("vant.t"))), expected);
  // A variable that was unset is removed again, not set to an empty string. The expectation above
  // does not leave the test when it fails, so the zone is put back then too.
  if (zone) {
    ::setenv("TZ", wasZone.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(Trash, RestoreTakesTheCardsRecordAsANewCardAndOnlyOnce) {
  TrashFolder f({Entry("First", 1'750'000'000, TrashHow::Deleted),
                 Entry("Second", 1'750'000'000, TrashHow::Abandoned)});
  // The order matters: this deletion frees record 2, which the first restore fills, so the second
  // finds no free record and appends record 4.
  DeleteCard(f.storage, 2);                      // entry 3; record 2 freed
  EXPECT_EQ(RestoreFromTrash(f.storage, 1), 2);  // into the freed record
  EXPECT_EQ(RestoreFromTrash(f.storage, 3), 4);  // at the end
  EXPECT_EQ(ReadFile(f.folder.File("vant.m")),
            Record({"One"}) + Record({"First", "more"}) + Record({"Three"}) + Record({"Two", "Second Line"}));
  // The list of free records is empty again once record 2 has been reused.
  EXPECT_EQ(ReadFile(f.folder.File("vant.d")), "");
  const std::vector<NumberedTrashEntry> trash = ReadTrash(f.folder.File("vant.t"));
  ASSERT_EQ(trash.size(), 3u);
  EXPECT_TRUE(trash[0].entry.restored);
  EXPECT_FALSE(trash[1].entry.restored);
  EXPECT_TRUE(trash[2].entry.restored);
  const std::string trashPath = f.folder.File("vant.t");
  // A restored entry stays in the file with its mark, which is how a second restore is recognised
  // and why the count below is still 3.
  EXPECT_EQ(FailureOf([&] { RestoreFromTrash(f.storage, 1); }),
            trashPath + ": entry 1 was restored already; nothing was restored");
  EXPECT_EQ(FailureOf([&] { RestoreFromTrash(f.storage, 4); }),
            trashPath + ": no entry 4; the trash holds 3 entries; nothing was restored");
}

// A damaged entry in the middle is named and passed over: the entries around it list,
// restore and empty as ever, and it stays where it is (a whole emptying moves its bytes
// to vant.t.damaged).
TEST(Trash, ADamagedMiddleEntryIsPassedOverByEverything) {
  struct Case {
    const char* what;
    size_t at;  // the byte of entry 2 changed
    char to;
    const char* fault;
  };
  const Case cases[] = {
      {"a flipped byte of the card", 300, 'X', "its checksum does not match"},
      {"a flipped byte of its mark", 3, 'x', "it does not begin with \"NORVELLA TRASH 1\""},
      {"a byte of its checksum", 250, '\x7f', "its checksum does not match"},
  };
  const int64_t now = 1'750'000'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrashFolder f({Entry("First", now - 100, TrashHow::Deleted),
                   Entry("Second", now - 100, TrashHow::Deleted),
                   Entry("Third", now - 50, TrashHow::Abandoned)});
    const std::string trashPath = f.folder.File("vant.t");
    std::string trash = ReadFile(trashPath);
    trash[1024 + c.at] = c.to;
    WriteFile(trashPath, trash);
    std::vector<DamagedTrashEntry> damaged;
    const std::vector<NumberedTrashEntry> entries = ReadTrash(trashPath, false, &damaged);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].number, 1);
    EXPECT_EQ(entries[1].number, 3);
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(PassedOverNote("vant.t", damaged[0]),
              "vant.t: entry 2 is damaged (" + std::string(c.fault) + "); passed over");
    EXPECT_EQ(FailureOf([&] { RestoreFromTrash(f.storage, 2); }),
              trashPath + ": entry 2 (bytes 1024-2047) is damaged: " + c.fault + "; nothing was restored");
    EXPECT_EQ(RestoreFromTrash(f.storage, 3), 4);
    // Third is restored, First goes; the damaged entry stays where it was, passed over.
    std::vector<std::string> notes;
    EXPECT_EQ(EmptyTrash(f.storage, 60, now, &notes), 1);
    EXPECT_EQ(notes, std::vector<std::string>{PassedOverNote(trashPath, damaged[0])});
    EXPECT_EQ(ReadFile(trashPath), EncodeTrashEntry(TakenOutPlaceHolder()) + trash.substr(1024, 1024));
    EXPECT_FALSE(FileExists(f.folder.File("vant.t.damaged")));
    notes.clear();
    EXPECT_EQ(EmptyTrash(f.storage, std::nullopt, now, &notes), 0);
    EXPECT_EQ(notes,
              std::vector<std::string>{trashPath + ": damaged entry 2 moved to " + trashPath + ".damaged"});
    EXPECT_EQ(ReadFile(trashPath), "");
    EXPECT_EQ(ReadFile(f.folder.File("vant.t.damaged")), trash.substr(1024, 1024));
  }
}

// A cut-off last entry is named as such; beside a change in progress it is left out.
TEST(Trash, ACutOffLastEntryIsNamedOrLeftOutBesideAChange) {
  TrashFolder f(
      {Entry("First", 1'750'000'000, TrashHow::Deleted), Entry("Second", 1'750'000'000, TrashHow::Deleted)});
  const std::string trashPath = f.folder.File("vant.t");
  WriteFile(trashPath, ReadFile(trashPath) + "half an entry");
  std::vector<DamagedTrashEntry> damaged;
  EXPECT_EQ(ReadTrash(trashPath, false, &damaged).size(), 2u);
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(PassedOverNote("vant.t", damaged[0]),
            "vant.t: entry 3 is damaged (it is cut off after 13 bytes); passed over");
  damaged.clear();
  EXPECT_EQ(ReadTrash(trashPath, true, &damaged).size(), 2u);
  EXPECT_TRUE(damaged.empty());
  EXPECT_EQ(FailureOf([&] { ReadTrashEntry(trashPath, 3); }),
            trashPath + ": entry 3 (bytes 2048-3071) is damaged: it is cut off after 13 bytes");
}

// A card put into a trash whose end does not read: the end goes to vant.t.damaged
// (appended to what is there) and the trash is cut back to its last sound entry before
// the card goes in; the card restores, and nothing is written behind unreadable bytes.
TEST(Trash, ANewEntryIsNeverWrittenBehindADamagedEnd) {
  const std::string second = EncodeTrashEntry(Entry("Second", 1'750'000'000, TrashHow::Deleted));
  std::string flipped = second;
  flipped[500] = 'Q';
  struct Case {
    const char* what;
    std::string end;  // after entry 1
    int64_t newEntry;
    const char* told;
  };
  const Case cases[] = {
      {"an entry cut in the middle", second.substr(0, 600), 2,
       "entry 2 at its end was damaged (it is cut off after 600 bytes)"},
      {"a flipped byte in the last entry", flipped, 2,
       "entry 2 at its end was damaged (its checksum does not match)"},
      {"a damaged entry, then a cut one", flipped + second.substr(0, 10), 2,
       "entries 2-3 at its end were damaged (its checksum does not match)"},
      {"a sound end", second, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrashFolder f({Entry("First", 1'750'000'000, TrashHow::Deleted)});
    const std::string trashPath = f.folder.File("vant.t");
    const std::string first = ReadFile(trashPath);
    WriteFile(trashPath, first + c.end);
    WriteFile(f.folder.File("vant.t.damaged"), "kept before");
    DeleteCard(f.storage, 2);
    const std::string told = c.told;
    if (told.empty()) {
      EXPECT_EQ(f.storage.trashNote, "");
      EXPECT_EQ(ReadFile(f.folder.File("vant.t.damaged")), "kept before");
    } else {
      EXPECT_EQ(f.storage.trashNote, trashPath + ": " + told + "; " + std::to_string(c.end.size()) +
                                         " bytes moved to " + trashPath + ".damaged");
      EXPECT_EQ(ReadFile(f.folder.File("vant.t.damaged")), "kept before" + c.end);
    }
    std::vector<DamagedTrashEntry> damaged;
    const std::vector<NumberedTrashEntry> entries = ReadTrash(trashPath, false, &damaged);
    EXPECT_TRUE(damaged.empty());
    ASSERT_EQ(entries.back().number, c.newEntry);
    EXPECT_EQ(ReadFile(trashPath).size(), static_cast<size_t>(c.newEntry * 1024));
    EXPECT_EQ(RestoreFromTrash(f.storage, c.newEntry), 2);
    EXPECT_EQ(ReadFile(f.folder.File("vant.m")), Cards());
    // An abandoned card takes the same way in.
    WriteFile(trashPath, ReadFile(trashPath) + "cut");
    EXPECT_EQ(TrashCard(f.storage, MakeCard({"Abandoned"}), 0, TrashHow::Abandoned), c.newEntry + 1);
  }
}

// Emptying the older cards leaves place holders where later entries follow, so that every
// entry left keeps its number (and restores by it); place holders at the end go.
TEST(Trash, EmptyingTakesOutAllOrTheOlderCardsAndNumbersStay) {
  const int64_t now = 1'750'000'000;
  const int64_t day = 24 * 60 * 60;
  const std::vector<TrashEntry> entries = {
      Entry("Ten days", now - 10 * day, TrashHow::Deleted), Entry("Restored", now, TrashHow::Deleted, true),
      Entry("Two days", now - 2 * day, TrashHow::Abandoned),
      Entry("Three days", now - 3 * day - 1, TrashHow::CutOff), Entry("Today", now - 60, TrashHow::Deleted)};
  const std::string placeHolder = EncodeTrashEntry(TakenOutPlaceHolder());
  {
    TrashFolder f(entries);
    EXPECT_EQ(EmptyTrash(f.storage, 3 * day, now), 2);  // "Ten days", "Three days"
    EXPECT_EQ(ReadFile(f.folder.File("vant.t")), placeHolder + EncodeTrashEntry(entries[1]) +
                                                     EncodeTrashEntry(entries[2]) + placeHolder +
                                                     EncodeTrashEntry(entries[4]));
    const std::vector<NumberedTrashEntry> left = ReadTrash(f.folder.File("vant.t"));
    EXPECT_EQ(TrashListing(left).size(), 2u);
    EXPECT_EQ(RestoreFromTrash(f.storage, 3), 4);  // "Two days", by the number it had
    EXPECT_EQ(ReadFile(f.folder.File("vant.m")).substr(3 * 768, 8), "Two days");
    const std::string trashPath = f.folder.File("vant.t");
    EXPECT_EQ(FailureOf([&] { RestoreFromTrash(f.storage, 1); }),
              trashPath + ": entry 1 was taken out of the trash; nothing was restored");
    EXPECT_EQ(FailureOf([&] { ShowTrashEntry(trashPath, 4); }),
              trashPath + ": entry 4 was taken out of the trash");
    EXPECT_EQ(FailureOf([&] { ShowTrashEntry(trashPath, 3); }), trashPath + ": entry 3 was restored already");
    // The newest left goes too: the file is cut back to its last card.
    EXPECT_EQ(EmptyTrash(f.storage, 0, now), 1);
    EXPECT_EQ(ReadFile(trashPath), "");
  }
  {
    TrashFolder f(
        {Entry("Recent", now - 60, TrashHow::Deleted), Entry("Old", now - 10 * day, TrashHow::Deleted)});
    EXPECT_EQ(EmptyTrash(f.storage, 3 * day, now), 1);
    EXPECT_EQ(ReadFile(f.folder.File("vant.t")),
              EncodeTrashEntry(Entry("Recent", now - 60, TrashHow::Deleted)));
    EXPECT_EQ(EmptyTrash(f.storage, 3 * day, now), 0);
  }
  {
    TrashFolder f(entries);
    EXPECT_EQ(EmptyTrash(f.storage, std::nullopt, now), 4);
    EXPECT_EQ(ReadFile(f.folder.File("vant.t")), "");
    EXPECT_EQ(ReadFile(f.folder.File("vant.m")), Cards());
  }
}

// A whole emptying of a trash with a damaged entry, killed at every write step: the
// damaged bytes are in the trash or in vant.t.damaged, and the trash is as before or
// empty.
TEST(Trash, AWholeEmptyingKilledAtEveryStepKeepsTheDamagedBytes) {
  const auto make = [](const std::string& folder) {
    WriteFile(folder + "/vant.m", Cards());
    std::string trash = EncodeTrashEntry(Entry("First", 1'750'000'000, TrashHow::Deleted)) +
                        EncodeTrashEntry(Entry("Second", 1'750'000'000, TrashHow::Deleted));
    trash[200] = '?';
    WriteFile(folder + "/vant.t", trash);
    return trash;
  };
  const auto change = [](Storage& s) { EmptyTrash(s, std::nullopt, 1'750'000'000); };
  TempFolder complete;
  const std::string before = make(complete.path());
  const int64_t total = ChangeInChild(complete.path(), change, -1);
  ASSERT_GT(total, 0);
  EXPECT_EQ(ReadFile(complete.File("vant.t")), "");
  EXPECT_EQ(ReadFile(complete.File("vant.t.damaged")), before.substr(0, 1024));
  for (int64_t n = 0; n < total; ++n) {
    SCOPED_TRACE("killed after " + std::to_string(n) + " of " + std::to_string(total) + " write steps");
    TempFolder folder;
    make(folder.path());
    EXPECT_EQ(ChangeInChild(folder.path(), change, n), -1);
    const std::string trash = ReadFile(folder.File("vant.t"));
    EXPECT_TRUE(trash == before || trash.empty());
    const std::string kept =
        FileExists(folder.File("vant.t.damaged")) ? ReadFile(folder.File("vant.t.damaged")) : "";
    EXPECT_TRUE(trash == before || kept == before.substr(0, 1024)) << "the damaged entry is in neither file";
  }
}

// --show: the entry's header line, then its sixteen lines as find prints a card.
TEST(Trash, ShowPrintsTheWholeEntry) {
  const char* zone = std::getenv("TZ");
  const std::string wasZone = zone ? zone : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  TrashEntry blankFront;
  blankFront.card = MakeCard({"", "M\x81ller", "", "", "", "", "", "", "Back one"});
  blankFront.time = 1'750'000'000;
  blankFront.record = 7;
  const TrashFolder f({blankFront, Entry("Typed", 1'750'000'060, TrashHow::Abandoned)});
  const std::string trashPath = f.folder.File("vant.t");
  EXPECT_EQ(ShowTrashEntry(trashPath, 1), "Entry 1 of the trash, deleted 2025-06-15 15:06, from record 7\n" +
                                              CardAsPlainText(blankFront.card));
  EXPECT_EQ(ShowTrashEntry(trashPath, 2).substr(0, 66),
            "Entry 2 of the trash, abandoned 2025-06-15 15:07, never in the car");
  // The listing shows the first line held when FRONT line 1 is blank.
  const std::vector<std::string> listing = TrashListing(ReadTrash(trashPath));
  ASSERT_EQ(listing.size(), 2u);
  EXPECT_EQ(listing[1], "1  2025-06-15 15:06  deleted          M\xC3\xBCller");
  EXPECT_EQ(FailureOf([&] { ShowTrashEntry(trashPath, 3); }),
            trashPath + ": no entry 3; the trash holds 2 entries");
  if (zone) {
    ::setenv("TZ", wasZone.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace norvella::testing
