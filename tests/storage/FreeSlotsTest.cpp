// The free-slot list: its file format, the rewrite of "vant.d" at every change, and the
// load-time check that keeps only the numbers of records that really hold the mark.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "storage/CardFile.h"
#include "storage/FreeSlots.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

TEST(FreeSlots, FileFormat) {
  struct Case {
    std::vector<int64_t> entries;
    std::string bytes;
  };
  const Case cases[] = {
      {{}, ""},
      {{7}, std::string("\x20\x37\x20\x0d\x0a", 5)},
      {{4, 9}, " 4 \r\n 9 \r\n"},
      {{1234}, " 1234 \r\n"},
      {{5000000000}, " 5000000000 \r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FreeSlots::Format(c.entries), c.bytes);
}

// Every Push and Pop is on disk when it returns, through a rename that leaves no
// temporary file behind; a number already on the list is not pushed twice.
TEST(FreeSlots, EveryChangeReachesTheFile) {
  TempFolder folder;
  WriteFile(folder.File("vant.m"), CardFileBytes(std::vector<std::string>(10, kDeletedLine)));
  CardFile cards;
  cards.Open(folder.File("vant.m"));
  WriteFile(folder.File("vant.d"), "");
  FreeSlots slots;
  slots.Load(folder.File("vant.d"), cards);
  struct Step {
    char op;
    int64_t record;
    const char* bytes;
  };
  const Step steps[] = {
      {'+', 4, " 4 \r\n"}, {'+', 9, " 4 \r\n 9 \r\n"},   {'+', 4, " 4 \r\n 9 \r\n"},
      {'-', 0, " 4 \r\n"}, {'+', 10, " 4 \r\n 10 \r\n"}, {'-', 0, " 4 \r\n"},
      {'-', 0, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.op << s.record);
    if (s.op == '+') {
      slots.Push(s.record);
    } else {
      slots.Pop();
    }
    EXPECT_EQ(ReadFile(folder.File("vant.d")), s.bytes);
    EXPECT_EQ(FreeSlots::Format(slots.entries()), s.bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
  }
  slots.Push(3);
  WriteFile(folder.File("vant.d"), "stale");
  slots.WriteBack();
  EXPECT_EQ(ReadFile(folder.File("vant.d")), " 3 \r\n");
}

// Records: 1 live, 2 marked, 3 a live card that begins with the word, 4 marked,
// 5 the mark's word followed by other text, 6 marked.
TEST(FreeSlots, LoadKeepsOnlyMarkedRecordsOnce) {
  using namespace std::string_literals;
  const std::vector<std::string> records = {"Mary Smith", kDeletedLine, "Deleted scenes, vol. 2",
                                            kDeletedLine, "Deletedx",   kDeletedLine};
  struct Case {
    std::string text;
    std::vector<int64_t> entries;
  };
  const Case cases[] = {
      {"", {}},
      {" 2 \r\n 4 \r\n 6 \r\n", {2, 4, 6}},
      {" 6 \n 2\n", {6, 2}},              // line ends of 10 alone
      {"2\r\n   4    \r\n6", {2, 4, 6}},  // any spaces, last line without its end
      {" 4 \r\n 2 \r\n 4 \r\n 2 \r\n", {4, 2}},
      {" 1 \r\n 3 \r\n 5 \r\n", {}},  // live cards, the word alone is not the mark
      {" 0 \r\n -2 \r\n 7 \r\n 99999999999999999999999 \r\n", {}},
      {"abc\r\n +2 \r\n 2 4 \r\n 0x4 \r\n 2.0 \r\n\t6\r\n", {}},
      {"\r\n\n 2 \r\r\n\x00 4\r\n 6 \r\n"s, {6}},  // a NUL byte
      {"garbage\r\n 4 \r\n\xff\xfe\r\n 2 \r\n", {4, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    TempFolder folder;
    WriteFile(folder.File("vant.m"), CardFileBytes(records));
    WriteFile(folder.File("vant.d"), c.text);
    CardFile cards;
    cards.Open(folder.File("vant.m"));
    FreeSlots slots;
    slots.Load(folder.File("vant.d"), cards);
    EXPECT_EQ(slots.entries(), c.entries);
    EXPECT_EQ(slots.freeCount(), static_cast<int64_t>(c.entries.size()));
    EXPECT_EQ(ReadFile(folder.File("vant.d")), c.text);  // loading writes nothing
    EXPECT_EQ(ReadFile(folder.File("vant.m")), CardFileBytes(records));
  }
}

// No limit on the number of entries nor on the size of a record number: 150 entries,
// the last of them record 40000 of a sparse 30 MB card file.
TEST(FreeSlots, LongListsAndLargeRecordNumbers) {
  TempFolder folder;
  {
    std::string bytes = CardFileBytes(std::vector<std::string>(149, kDeletedLine));
    WriteFile(folder.File("vant.m"), bytes);
    std::filesystem::resize_file(folder.File("vant.m"), 40000 * 768);
  }
  CardFile cards;
  cards.Open(folder.File("vant.m"));
  cards.Write(40000, MakeCard({kDeletedLine}));
  FreeSlots slots;
  slots.Load(folder.File("vant.d"), cards);
  std::vector<int64_t> expected;
  for (int64_t n = 149; n >= 1; --n) {
    slots.Push(n);
    expected.push_back(n);
  }
  slots.Push(40000);
  expected.push_back(40000);
  FreeSlots again;
  again.Load(folder.File("vant.d"), cards);
  EXPECT_EQ(again.entries(), expected);
  EXPECT_EQ(again.Top(), 40000);
  EXPECT_EQ(ReadFile(folder.File("vant.d")), FreeSlots::Format(expected));
}

// Shutdown writes the list only when the file does not hold it already, so that Q)uit
// in a folder where nothing new can be created (the files themselves writable) ends
// cleanly when nothing changed. A slot taken from a list in its own form is cut off the
// file in place, which such a folder allows; a list in another form is rewritten whole,
// which fails there naming the file.
TEST(FreeSlots, WriteBackWritesOnlyAChangedList) {
  struct Case {
    const char* what;
    std::string list;
    std::function<void(Storage&)> change;
    std::string report;
    std::string listAfter;
  };
  TempFolder folder;
  const Case cases[] = {
      {"nothing changed", " 2 \r\n 3 \r\n", [](Storage&) {}, "written back", " 2 \r\n 3 \r\n"},
      {"a slot taken", " 2 \r\n 3 \r\n", [](Storage& s) { s.freeSlots.Pop(); }, "written back", " 2 \r\n"},
      {"a slot taken from a list of other line ends", " 2\n 3\n", [](Storage& s) { s.freeSlots.Pop(); },
       folder.File("vant.d") + ": Permission denied", " 2\n 3\n"},
  };
  constexpr uid_t kNobody = 65534;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::chmod(folder.path().c_str(), 0700);
    WriteFile(folder.File("vant.m"), CardFileBytes({"one", kDeletedLine, kDeletedLine}));
    WriteFile(folder.File("vant.d"), c.list);
    for (const char* name : {"vant.m", "vant.d"})
      ASSERT_EQ(::chown(folder.File(name).c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    const ChildOutcome outcome = RunInChild([&](int report) {
      if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) {
        throw std::runtime_error("cannot become another user");
      }
      Storage state;
      OpenStorage(state, folder.path());
      c.change(state);
      state.freeSlots.WriteBack();
      Report(report, "written back");
    });
    EXPECT_EQ(outcome.report, c.report);
    EXPECT_EQ(ReadFile(folder.File("vant.d")), c.listAfter);
  }
  ::chmod(folder.path().c_str(), 0700);
}

// Whether the file still holds what this list last read or wrote: a change of its own
// keeps it so, one of another holder's, a rewrite by hand or a removal does not.
TEST(FreeSlots, FileUnchangedTellsAnotherWritersChange) {
  struct Case {
    const char* what;
    std::function<void(Storage& own, const TempFolder& folder)> change;
    bool unchanged;
  };
  const Case cases[] = {
      {"nothing", [](Storage&, const TempFolder&) {}, true},
      {"a push of its own", [](Storage& own, const TempFolder&) { own.freeSlots.Push(3); }, true},
      {"a pop of its own", [](Storage& own, const TempFolder&) { own.freeSlots.Pop(); }, true},
      {"another list's push",
       [](Storage&, const TempFolder& folder) {
         Storage other;
         OpenStorage(other, folder.path());
         other.freeSlots.Push(3);
       },
       false},
      {"the same entries with other spacing",
       [](Storage&, const TempFolder& folder) { WriteFile(folder.File("vant.d"), " 2\r\n"); }, false},
      {"the file removed",
       [](Storage&, const TempFolder& folder) { ::unlink(folder.File("vant.d").c_str()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteFile(folder.File("vant.m"), CardFileBytes({"one", "Deleted", "Deleted"}));
    WriteFile(folder.File("vant.d"), " 2 \r\n");
    Storage own;
    OpenStorage(own, folder.path());
    own.cardFile.Unlock();
    c.change(own, folder);
    EXPECT_EQ(own.freeSlots.FileUnchanged(), c.unchanged);
  }
}

}  // namespace
}  // namespace norvella::testing
