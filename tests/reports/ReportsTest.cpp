// The directory and the label runs as byte streams, through the whole program: P, the
// choice, the sort line, then the bytes of the one print run it sends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

#include "base/Failure.h"
#include "base/Text.h"
#include "reports/PrintTestSupport.h"
#include "reports/ReportOrder.h"
#include "screens/MainScreen.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::CardFileOf;
using testing::Directory;
using testing::DirectoryHeading;
using testing::FixtureCards;
using testing::Labels;
using testing::Record;
using testing::TestProgram;
using testing::WriteFile;

constexpr char kDate[] = "06-14-1991";  // the headless face's date

// Runs P with the keys on a card file and returns the one print run's bytes.
std::string PrintRun(const std::string& cardFile, const std::string& keys, PrintKind kind) {
  TestProgram p;
  WriteFile(p.File("vant.m"), cardFile);
  p.face.Type("p" + keys);
  EXPECT_TRUE(p.Run());
  EXPECT_EQ(p.printer.runs.size(), 1u);
  if (p.printer.runs.size() != 1) return {};
  EXPECT_EQ(p.printer.runs[0].kind, kind);
  return p.printer.runs[0].bytes;
}

// The fixture cards in the order of the record numbers given.
std::vector<std::string> Cards(std::initializer_list<int> records) {
  const std::vector<std::string> all = FixtureCards();
  std::vector<std::string> picked;
  for (int record : records) picked.push_back(all[record - 1]);
  return picked;
}

TEST(Reports, OneCardDirectorySpelledOut) {
  const std::string bytes =
      PrintRun(Record({"Ann", "", "", "", "", "", "", "Eight", "B  x"}), "d0", PrintKind::Directory);
  const std::string blank96(96, ' ');
  const std::string expected = std::string(
                                   "\x1b"
                                   "G"
                                   "\x0e"
                                   "NORVELLA DIRECTORY\r\n") +
                               "06-14-1991\r\n" + "\x14" + std::string(80, '=') + "\r\n" + "\x0f" + "Ann" +
                               std::string(45, ' ') + "B  x" + std::string(44, ' ') + "\r\n" + blank96 +
                               "\r\n" + blank96 + "\r\n" + blank96 + "\r\n" + blank96 + "\r\n" + blank96 +
                               "\r\n" + blank96 + "\r\n" + "Eight" + std::string(91, ' ') + "\r\n" + "\x12" +
                               std::string(80, '-') + "\r\n" +
                               "\x1b"
                               "H"
                               "\x0c";
  EXPECT_EQ(bytes, expected);
}

TEST(Reports, OneCardLabelsSpelledOut) {
  const std::string card = Record({"Ann", "", "", "", "", "Six", "Seven", "Eight", "Back"});
  const std::string line48(48, ' ');
  const std::string six = "Six" + std::string(45, ' ');
  const std::string seven = "Seven" + std::string(43, ' ');
  const std::string ann = "Ann" + std::string(45, ' ');
  EXPECT_EQ(PrintRun(card, "10", PrintKind::Labels1Inch), std::string("\x1b"
                                                                      "G"
                                                                      "\x0e"
                                                                      "NORVELLA\r\n"
                                                                      "\x14"
                                                                      "3\xab by 1 labels\r\n"
                                                                      "\r\n"
                                                                      "\r\n"
                                                                      "\r\n"
                                                                      "\x0f\r\n") +
                                                              ann + "\r\n" + line48 + "\r\n" + line48 +
                                                              "\r\n" + line48 + "\r\n" + line48 + "\r\n" +
                                                              six + "\r\n" +
                                                              "\x12\x1b"
                                                              "H\r\n");
  EXPECT_EQ(PrintRun(card, "20", PrintKind::Labels1HalfInch),
            std::string("\x1b"
                        "G"
                        "\x0e"
                        "NORVELLA\r\n"
                        "\x14"
                        "3\xab by 1\xab labels\r\n"
                        "\r\n"
                        "\r\n"
                        "\r\n"
                        "\r\n"
                        "\r\n"
                        "\r\n"
                        "\x0f\r\n") +
                ann + "\r\n" + line48 + "\r\n" + line48 + "\r\n" + line48 + "\r\n" + line48 + "\r\n" + six +
                "\r\n" + seven + "\r\n" + "\r\n" + "\r\n" +
                "\x12\x1b"
                "H\r\n");
}

TEST(Reports, FixtureInFileOrderAndSorted) {
  // Sorted by line 1: the blank line, then " Space First", then "Zebra" before "apple";
  // the deleted card sorts between them and prints nothing. By line 2 "1 Elm" < "12 Oak"
  // < "No Name" < "Orchard". By line 8 (blank on 3 and 4) the two blank keys come first,
  // in an order only the pivots decide, so the expectation takes them as printed.
  struct Case {
    const char* keys;
    std::vector<int> records;
  };
  const Case cases[] = {
      {"0", {1, 3, 4, 5}},
      {"1", {3, 4, 1, 5}},
      {"2", {4, 1, 3, 5}},
  };
  const std::string file = CardFileOf(FixtureCards());
  for (const Case& c : cases) {
    std::vector<std::string> records;
    for (int record : c.records) records.push_back(FixtureCards()[record - 1]);
    SCOPED_TRACE(std::string("sort line ") + c.keys);
    EXPECT_EQ(PrintRun(file, std::string("d") + c.keys, PrintKind::Directory), Directory(kDate, records));
    EXPECT_EQ(PrintRun(file, std::string("1") + c.keys, PrintKind::Labels1Inch), Labels('1', records));
    EXPECT_EQ(PrintRun(file, std::string("2") + c.keys, PrintKind::Labels1HalfInch), Labels('2', records));
  }
}

TEST(Reports, EqualKeysAllPrintOnce) {
  const std::string file = CardFileOf(FixtureCards());
  const std::string bytes = PrintRun(file, "d8", PrintKind::Directory);
  // Line 8 reads "LINE EIGHT A" (5), "LINE EIGHT Z" (1) and blank (3, 4; 2 is deleted).
  const bool threeFirst = bytes == Directory(kDate, Cards({3, 4, 5, 1}));
  const bool fourFirst = bytes == Directory(kDate, Cards({4, 3, 5, 1}));
  EXPECT_TRUE(threeFirst || fourFirst) << bytes;
}

TEST(Reports, NothingToPrintGivesTheHeadingAndTheClosingOnly) {
  const std::string deleted = Record({"Deleted", "Old Street 9"});
  const std::string deletedBack = Record({"Deleted", "", "", "", "", "", "", "", "Back of a deleted card"});
  for (const std::string& file : {std::string(), deleted + deletedBack + deleted}) {
    for (const char* line : {"0", "1", "8"}) {
      SCOPED_TRACE(std::to_string(file.size() / 768) + " cards, sort line " + line);
      EXPECT_EQ(PrintRun(file, std::string("d") + line, PrintKind::Directory), DirectoryHeading(kDate) +
                                                                                   "\x1b"
                                                                                   "H"
                                                                                   "\x0c");
      const std::string one = PrintRun(file, std::string("1") + line, PrintKind::Labels1Inch);
      const std::string two = PrintRun(file, std::string("2") + line, PrintKind::Labels1HalfInch);
      EXPECT_EQ(one, Labels('1', {}));
      EXPECT_EQ(two, Labels('2', {}));
      EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 7);
      EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 10);
    }
  }
}

TEST(Reports, TheDateIsTakenWhenTheReportPrints) {
  TestProgram p;
  p.face.SetTime({1999, 12, 31, 23, 0, 0, 0});
  p.face.Type("pd");
  p.face.Advance(2 * 3600 * 1000);  // the sort question waits past midnight
  p.face.Type("0");
  ASSERT_TRUE(p.Run());
  ASSERT_EQ(p.printer.runs.size(), 1u);
  EXPECT_EQ(p.printer.runs[0].bytes, DirectoryHeading("01-01-2000") +
                                         "\x1b"
                                         "H"
                                         "\x0c");
}

TEST(Reports, EveryRunIsItsOwnAndTheMenuComesBack) {
  TestProgram p;
  WriteFile(p.File("vant.m"), CardFileOf(FixtureCards()));
  p.face.Type("pd1p10p22");
  p.face.Advance(2000);  // the last run's closing line stands two seconds
  ASSERT_TRUE(p.Run());
  ASSERT_EQ(p.printer.runs.size(), 3u);
  EXPECT_EQ(p.printer.runs[0].bytes, Directory(kDate, Cards({3, 4, 1, 5})));
  EXPECT_EQ(p.printer.runs[1].bytes, Labels('1', Cards({1, 3, 4, 5})));
  EXPECT_EQ(p.printer.runs[2].bytes, Labels('2', Cards({4, 1, 3, 5})));
  EXPECT_ROW(p, 25, 1, "E)nter   S)earch   P)rint   Q)uit");
}

// A port that cuts the card file short from outside once the first block of the run
// reaches it, as another program could while the run reads the file.
class CuttingPort : public CapturePort {
 public:
  void Send(std::string_view bytes) override {
    CapturePort::Send(bytes);
    if (!cut && ::truncate(path.c_str(), records * 768) != 0) ADD_FAILURE() << "truncate failed";
    cut = true;
  }
  std::string path;
  int64_t records = 0;
  bool cut = false;
};

// A card file cut short during a run ends the run with a message naming the file and
// the record it could not read, in file order (the next block read part-way or not at
// all) and sorted, never with a crash.
TEST(Reports, ACardFileCutShortDuringTheRunIsAFailedRead) {
  struct Case {
    const char* keys;
    int64_t keep;
    const char* record;  // nullptr: the sorted run's next card, whichever it is
  };
  // Line 1 sorts the cards in the reverse of the file's order.
  std::vector<std::string> cards;
  for (int k = 1; k <= 3000; ++k) cards.push_back(Record({"Card " + std::to_string(10000 - k)}));
  // The first block sent (64 KB) leaves the run inside its first block of 1024 records.
  const Case cases[] = {{"d0", 1500, "1501"}, {"10", 0, "1025"}, {"d1", 2, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    testing::TempFolder folder;
    HeadlessFace face;
    CuttingPort port;
    Console console(face, port);
    Program program(console);
    program.cardFileName = folder.File("vant.m");
    program.freeSlotFileName = folder.File("vant.d");
    WriteFile(program.cardFileName, CardFileOf(cards));
    port.path = program.cardFileName;
    port.records = c.keep;
    face.Type(std::string("p") + c.keys);
    std::string message = "(no failure)";
    try {
      RunProgram(program);
    } catch (const ScriptEnded&) {
    } catch (const Failure& failure) {
      message = failure.what();
    }
    const std::string start = program.cardFileName + ": record " + (c.record ? c.record : "");
    const std::string end = " cannot be read: the file holds " + std::to_string(c.keep) +
                            " records now, fewer than the 3000 the print run began with (was it cut short "
                            "from outside?)";
    EXPECT_EQ(message.substr(0, start.size()), start);
    ASSERT_GE(message.size(), end.size()) << message;
    EXPECT_EQ(message.substr(message.size() - end.size()), end);
    EXPECT_TRUE(port.cut);
  }
}

// Sorted runs over a few thousand cards print every live card once, in its place: the
// order is computed here as a plain stable sort of the record numbers by the line's
// bytes (ties by record number, as the sort does above 2000 cards). The cards hold runs
// the reads take in one piece (a block sharing line 1), records that follow the file
// backwards (line 2 counting down over a block), bytes above 127, blanks and deletions.
TEST(Reports, SortedRunsOfThousandsOfCardsPrintEveryCardInItsPlace) {
  constexpr int kCards = 3000;
  std::mt19937 random(1991);
  const std::vector<std::string> names = {"Adams",     "Baker", " Space", "",
                                          "Z\x81rich", "Zoe",   "apple",  "\xe1lvaro"};
  std::vector<std::string> cards;
  for (int k = 1; k <= kCards; ++k) {
    const std::string line1 =
        k > 1000 && k <= 1300 ? "Same Name" : names[random() % names.size()] + std::to_string(random() % 40);
    const std::string line2 =
        k > 2000 && k <= 2400 ? std::to_string(900000 - k) : std::to_string(100000 + random() % 900000);
    cards.push_back(random() % 25 == 0 ? Record({"Deleted", "Old " + std::to_string(k)})
                                       : Record({line1, line2, "", "", "", "", "",
                                                 "Card " + std::to_string(k), "Back " + std::to_string(k)}));
  }
  const std::string file = CardFileOf(cards);
  for (const int line : {0, 1, 2}) {
    std::vector<int> order(kCards);
    std::iota(order.begin(), order.end(), 0);
    if (line > 0) {
      const size_t at = static_cast<size_t>(line - 1) * 48;
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return std::memcmp(cards[a].data() + at, cards[b].data() + at, 48) < 0;
      });
    }
    std::vector<std::string> live;
    for (int index : order) {
      if (cards[index].substr(0, 48) != kDeletedLine) live.push_back(cards[index]);
    }
    const std::string keys = std::to_string(line);
    SCOPED_TRACE("sort line " + keys);
    // Streams of megabytes: the first byte that differs says more than the whole of both.
    const auto expectSame = [](const std::string& run, const std::string& expected) {
      const auto differ = std::mismatch(run.begin(), run.end(), expected.begin(), expected.end());
      EXPECT_TRUE(run == expected) << "the run (" << run.size() << " bytes) differs from byte "
                                   << (differ.first - run.begin()) << " of " << expected.size();
    };
    expectSame(PrintRun(file, "d" + keys, PrintKind::Directory), Directory(kDate, live));
    expectSame(PrintRun(file, "2" + keys, PrintKind::Labels1HalfInch), Labels('2', live));
  }
}

// A sorted run whose file is cut short prints the cards of every position before the
// first whose record is gone, in report order, and names that record: here record 3000,
// although record 2501 is the first gone in the file. The cut comes with the first card
// printed, when the reads have taken positions 1-2048 at most (all of records 1-2048).
TEST(Reports, ASortedRunCutShortStopsAtTheFirstPositionWhoseRecordIsGone) {
  constexpr int64_t kCards = 3000;
  constexpr int64_t kKept = 2500;
  testing::TempFolder folder;
  std::vector<std::string> records;
  for (int64_t k = 1; k <= kCards; ++k) records.push_back(Record({"Card", std::to_string(k)}));
  const std::string path = folder.File("vant.m");
  WriteFile(path, CardFileOf(records));
  // Positions 1-2048: records 2048 down to 1; then 2049-2148, then 3000, 2149, 2999, 2150, ...
  std::vector<int64_t> order = {0};
  for (int64_t k = 2048; k >= 1; --k) order.push_back(k);
  for (int64_t k = 2049; k <= 2148; ++k) order.push_back(k);
  for (int64_t high = kCards, low = 2149; high > kKept || low <= kKept;) {
    if (high > kKept) order.push_back(high--);
    if (low <= kKept) order.push_back(low++);
  }
  ASSERT_EQ(order.size(), static_cast<size_t>(kCards + 1));
  CardFile cards;
  cards.Open(path);
  PrintState print;
  print.sortLine = 1;
  print.sortRecords = order;
  std::vector<int64_t> printed;
  std::string message = "(no failure)";
  try {
    ForEachCardInReportOrder(
        cards, print, [] {},
        [&](const Card& card) {
          if (printed.empty() && ::truncate(path.c_str(), kKept * 768) != 0)
            ADD_FAILURE() << "truncate failed";
          printed.push_back(std::stoll(std::string(TrimSpaces(card.Line(2)))));
        });
  } catch (const Failure& failure) {
    message = failure.what();
  }
  EXPECT_EQ(printed, std::vector<int64_t>(order.begin() + 1, order.begin() + 2149));
  EXPECT_EQ(message, path +
                         ": record 3000 cannot be read: the file holds 2500 records now, fewer than the 3000 "
                         "the print run began with (was it cut short from outside?)");
}

}  // namespace
}  // namespace norvella
