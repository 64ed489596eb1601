#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/TextFold.h"
#include "storage/CardScan.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::Record;
using testing::TempFolder;
using testing::WriteFile;

// A card file made of the given records, open as start-up opens it.
struct CardScanning : ::testing::Test {
  void Make(const std::vector<std::string>& records) {
    std::string bytes;
    for (const std::string& record : records) bytes += record;
    WriteFile(folder.File("vant.m"), bytes);
    file.Open(folder.File("vant.m"));
  }

  // Every hit of a scan over records 1..lastRecord, C)ontinue after C)ontinue.
  std::vector<int64_t> Hits(std::string_view text, int64_t lastRecord, int64_t blockRecords = 3) {
    scan.emplace(
        file, text, lastRecord, [this] { ++served; }, blockRecords);
    std::vector<int64_t> hits;
    Card card;
    for (int64_t hit = scan->Find(1, card); hit != 0; hit = scan->Find(hit + 1, card)) {
      hits.push_back(hit);
      cards.push_back(card);
    }
    return hits;
  }

  TempFolder folder;
  CardFile file;
  std::optional<CardScan> scan;
  std::vector<Card> cards;
  int served = 0;
};

using Records = std::vector<int64_t>;

// Line n of a record, all 48 characters: padding is written out so that texts that
// reach the line's end are plain to see.
std::string Full(std::string_view text) {
  std::string line(text);
  line.resize(kLineLength, ' ');
  return line;
}

// Only line 1 exactly "Deleted" and 41 spaces marks a deleted card; a card whose line 1
// merely begins with the word is found like any other.
TEST_F(CardScanning, TheDeletedMarkIsExactlyLineOneOfADeletedCard) {
  Make({Record({"Anna"}), Record({"Deleted", "Anna"}), Record({"Deleted by hand", "Anna"}),
        Record({"deleted"}), Record({" Deleted"}), Record({"Delete", "Deleted"}), Record({"DeletedAnna"})});
  EXPECT_EQ(Hits("", 7), (Records{1, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Hits("Deleted", 7), (Records{3, 5, 6, 7}));
  EXPECT_EQ(Hits("Anna", 7), (Records{1, 3, 7}));
}

TEST_F(CardScanning, WhereATextCountsAndWhereNot) {
  struct Case {
    const char* what;
    std::string record;
    std::string text;
    bool hit;
  };
  const Case cases[] = {
      {"at the start of line 1", Record({"Smith"}), "Smith", true},
      {"at the end of line 1", Record({std::string(43, '.') + "Smith"}), "Smith", true},
      {"at the end of line 16",
       Record({"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", std::string(43, '.') + "Smith"}),
       "Smith", true},
      {"only on the BACK", Record({"Anna", "", "", "", "", "", "", "", "Smith"}), "Smith", true},
      {"across lines 1 and 2", Record({std::string(45, '.') + "Smi", "th"}), "Smith", false},
      {"across lines 8 and 9", Record({"", "", "", "", "", "", "", std::string(47, '.') + "S", "mith"}),
       "Smith", false},
      {"across the padding", Record({"Anna", "Smith"}), "Anna Smith", false},
      {"padding of line 1 and line 2", Record({"x", "y"}), std::string(47, ' ') + "y", false},
      {"spaces inside the line", Record({"Anna  Smith"}), "Anna  Smith", true},
      {"one space where the card has two", Record({"Anna  Smith"}), "Anna Smith", false},
      {"other case", Record({"SMITH smith"}), "Smith", false},
      {"a full line", Record({"", Full("x")}), Full("x"), true},
      {"a near miss, then the text", Record({"Smxth Smiti", "Smith"}), "Smith", true},
      {"across lines, then whole on a later line", Record({std::string(46, '.') + "ab", "c", "", "abc"}),
       "abc", true},
      {"code page 437 characters", Record({"\x82t\x82"}), "\x82t\x82", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder own;
    CardFile one;
    WriteFile(own.File("vant.m"), c.record);
    one.Open(own.File("vant.m"));
    CardScan scan(one, c.text, 1, {});
    Card card;
    EXPECT_EQ(scan.Find(1, card), c.hit ? 1 : 0);
  }
}

TEST_F(CardScanning, ACardHoldingTheTextOnSeveralLinesIsFoundOnce) {
  Make({Record({"Smith", "Smith", "", "", "", "", "", "", "Smith Smith"}), Record({"Anna"}),
        Record({"", "Smith"})});
  EXPECT_EQ(Hits("Smith", 3), (Records{1, 3}));
}

TEST_F(CardScanning, AHitHandsBackTheWholeCard) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 16; ++n) lines.push_back("line " + std::to_string(n));
  const std::string found =
      Record({lines[0], lines[1], lines[2], lines[3], lines[4], lines[5], lines[6], lines[7], lines[8],
              lines[9], lines[10], lines[11], lines[12], lines[13], lines[14], "line 16 Smith"});
  Make({Record({"Anna"}), found});
  ASSERT_EQ(Hits("Smith", 2), (Records{2}));
  EXPECT_EQ(std::string(cards[0].bytes.data(), kRecordSize), found);
}

// Blocks of three records: records 1-3, 4-6, 7.
TEST_F(CardScanning, BlockBoundaries) {
  const std::string blank = Record({});
  const std::string smith = Record({"Smith"});
  // Record 3 ends in "Smi" and record 4 begins with "th": one text across the block boundary.
  const std::string endsSmi =
      Record({"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", std::string(45, '.') + "Smi"});
  const std::string beginsTh = Record({"th"});

  Make({blank, blank, endsSmi, beginsTh, blank, blank, blank});
  EXPECT_EQ(Hits("Smith", 7), Records{});
  EXPECT_EQ(scan->recordsRead(), 7);
  EXPECT_EQ(served, 3);  // once for each block
}

TEST_F(CardScanning, HitsOnBothSidesOfABlockBoundary) {
  const std::string blank = Record({});
  const std::string smith = Record({"Smith"});
  Make({blank, blank, smith, smith, blank, smith, smith});
  EXPECT_EQ(Hits("Smith", 7), (Records{3, 4, 6, 7}));
  // C)ontinue inside a block reads nothing again.
  EXPECT_EQ(scan->recordsRead(), 7);
  EXPECT_EQ(served, 3);
}

TEST_F(CardScanning, TheRangeEndsAtTheLastRecordGiven) {
  const std::string smith = Record({"Smith"});
  Make({smith, Record({}), Record({}), Record({}), smith, smith, smith});
  EXPECT_EQ(Hits("Smith", 5), (Records{1, 5}));
  EXPECT_EQ(scan->recordsRead(), 5);  // records 6 and 7 are never read
  EXPECT_EQ(served, 2);
  EXPECT_EQ(Hits("", 0), Records{});
  EXPECT_EQ(scan->recordsRead(), 0);
  EXPECT_EQ(served, 2);
}

TEST_F(CardScanning, ALargerBlockThanTheFile) {
  const std::string smith = Record({"Smith"});
  Make({smith, Record({"Deleted", "Smith"}), smith});
  EXPECT_EQ(Hits("Smith", 3, CardScan::kBlockRecords), (Records{1, 3}));
  EXPECT_EQ(served, 1);
}

// The scan of find -i and query: the folded text in the folded block, the card handed
// back as it is on file, the deleted mark still tested on the record itself.
TEST_F(CardScanning, IgnoringCaseAndAccents) {
  struct Case {
    const char* what;
    std::string record;
    std::string text;
    bool hit;
  };
  const Case cases[] = {
      {"other case", Record({"SMITH"}), "smith", true},
      {"accented capital on the card", Record({"M\x9ALLER"}), "muller", true},  // MÜLLER
      {"accent in the text only", Record({"Muller"}), "M\x81ller", true},       // Müller
      {"accent on both sides", Record({"Jos\x90"}), "jos\x82", true},           // JosÉ, josé
      {"another letter", Record({"Muller"}), "Moller", false},
      {"still within one line", Record({std::string(45, '.') + "SMI", "TH"}), "smith", false},
      {"a capital mark that is no mark", Record({"DELETED"}), "deleted", true},
      {"the mark itself", Record({"Deleted", "SMITH"}), "smith", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder own;
    CardFile one;
    WriteFile(own.File("vant.m"), c.record);
    one.Open(own.File("vant.m"));
    CardScan scan(
        [&one](int64_t first, int64_t count, char* buffer) { return one.ReadBlock(first, count, buffer); },
        c.text, Matching::IgnoringCaseAndAccents, 1);
    Card card;
    EXPECT_EQ(scan.Find(1, card), c.hit ? 1 : 0);
    if (c.hit) {
      EXPECT_EQ(std::string(card.bytes.data(), kRecordSize), c.record);  // not folded
    }
  }
}

// Card records kept in memory, read the way the card file reads them, with every read
// asked for noted. Reads come from the slices' threads at once.
class MemoryRecords {
 public:
  explicit MemoryRecords(std::vector<std::string> records) : records_(std::move(records)) {}

  CardScan::BlockReader Reader() {
    return [this](int64_t first, int64_t count, char* buffer) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        reads_.emplace_back(first, count);
      }
      if (first <= failAt_ && failAt_ < first + count) throw std::runtime_error("the disk failed");
      int64_t got = 0;
      for (int64_t n = first; n < first + count && n <= static_cast<int64_t>(records_.size()); ++n, ++got) {
        records_[static_cast<size_t>(n - 1)].copy(buffer + got * kRecordSize, kRecordSize);
      }
      return got;
    };
  }
  // Every read that takes in record n fails from now on.
  void FailAt(int64_t n) { failAt_ = n; }
  std::vector<std::pair<int64_t, int64_t>> Reads() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::sort(reads_.begin(), reads_.end());
    return reads_;
  }

 private:
  std::vector<std::string> records_;
  std::mutex mutex_;
  std::vector<std::pair<int64_t, int64_t>> reads_;
  int64_t failAt_ = 0;
};

// Every hit of a scan, C)ontinue after C)ontinue.
std::vector<int64_t> AllHits(CardScan& scan) {
  std::vector<int64_t> hits;
  Card card;
  for (int64_t hit = scan.Find(1, card); hit != 0; hit = scan.Find(hit + 1, card)) hits.push_back(hit);
  return hits;
}

// A whole block and more, with texts placed at the edges of the slices a block is read
// in: the scan in full blocks finds exactly what a scan one record at a time finds.
TEST(CardScanSlices, FullBlocksFindWhatSingleRecordsFind) {
  constexpr int64_t kSlice = CardScan::kSliceRecords;
  constexpr int64_t kCount = CardScan::kBlockRecords + kSlice + 100;
  static_assert(CardScan::kBlockRecords == CardScan::kSlices * kSlice);
  const std::string blank = Record({});
  std::vector<std::string> records(kCount, blank);
  auto put = [&records](int64_t n, std::string record) {
    records[static_cast<size_t>(n - 1)] = std::move(record);
  };
  const std::string endsSmi =
      Record({"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", std::string(45, '.') + "Smi"});
  put(1, Record({"Smith"}));  // the first record of the first slice
  put(kSlice, endsSmi);       // across the first slices' edge: no hit
  put(kSlice + 1, Record({"th"}));
  put(2 * kSlice,
      Record({"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", std::string(43, '.') + "Smith"}));
  put(2 * kSlice + 1, Record({"Deleted", "Smith"}));                  // a deleted card opens the third slice
  put(2 * kSlice + 2, Record({std::string(45, '.') + "Smi", "th"}));  // across a line end: no hit
  put(3 * kSlice + 1, Record({"", "", "", "", "", "", "", "", "smith Smith"}));
  put(CardScan::kBlockRecords, endsSmi);  // across the block's end: no hit
  put(CardScan::kBlockRecords + 1, Record({"th", "Smith"}));
  put(kCount, Record({std::string(43, '.') + "SMITH"}));
  // A text whose first hit in each block lies in a later slice.
  const int64_t rest = kCount - CardScan::kBlockRecords;
  const int64_t secondHalf = CardScan::kBlockRecords + (rest + 1) / 2 + 1;
  put(kSlice + 3, Record({"Deleted", "Jones"}));
  put(2 * kSlice + 5, Record({"", "Jones"}));
  put(secondHalf, Record({"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "Jones"}));

  struct Case {
    const char* text;
    Matching matching;
    Records hits;
  };
  const Case cases[] = {
      {"Smith", Matching::Exact, {1, 2 * kSlice, 3 * kSlice + 1, CardScan::kBlockRecords + 1}},
      {"smith",
       Matching::IgnoringCaseAndAccents,
       {1, 2 * kSlice, 3 * kSlice + 1, CardScan::kBlockRecords + 1, kCount}},
      {"Jones", Matching::Exact, {2 * kSlice + 5, secondHalf}},
      {"JONES", Matching::IgnoringCaseAndAccents, {2 * kSlice + 5, secondHalf}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MemoryRecords sliced(records), single(records);
    CardScan slicedScan(sliced.Reader(), c.text, c.matching, kCount);
    CardScan singleScan(single.Reader(), c.text, c.matching, kCount, {}, 1);
    const Records hits = AllHits(slicedScan);
    EXPECT_EQ(hits, AllHits(singleScan));
    EXPECT_EQ(hits, c.hits);
    EXPECT_EQ(slicedScan.recordsRead(), kCount);
  }

  // The first block is read as four slices of a quarter each; the rest, smaller than two
  // slices, as two halves.
  MemoryRecords memory(records);
  CardScan scan(memory.Reader(), "zeb", Matching::Exact, kCount);
  EXPECT_EQ(AllHits(scan), Records{});
  const std::vector<std::pair<int64_t, int64_t>> reads = {
      {1, kSlice},
      {kSlice + 1, kSlice},
      {2 * kSlice + 1, kSlice},
      {3 * kSlice + 1, kSlice},
      {CardScan::kBlockRecords + 1, (rest + 1) / 2},
      {CardScan::kBlockRecords + 1 + (rest + 1) / 2, rest / 2},
  };
  EXPECT_EQ(memory.Reads(), reads);
}

// A file that ends inside a block's second slice, shorter than the scan's last record:
// the block ends where the file does, and the slices after it find nothing.
TEST(CardScanSlices, AFileCutShortInsideABlock) {
  const std::string smith = Record({"Smith"});
  const int64_t held = CardScan::kSliceRecords + 10;
  std::vector<std::string> records(static_cast<size_t>(held), Record({}));
  records[0] = smith;
  records[static_cast<size_t>(held - 1)] = smith;
  MemoryRecords memory(records);
  CardScan scan(memory.Reader(), "Smith", Matching::Exact, CardScan::kBlockRecords);
  EXPECT_EQ(AllHits(scan), (Records{1, held}));
  EXPECT_EQ(scan.recordsRead(), held);
}

// A slice that cannot be read fails the scan on the scan's own thread, with the
// reader's own failure, and leaves no part of the block loaded.
TEST(CardScanSlices, ASliceThatCannotBeRead) {
  std::vector<std::string> records(static_cast<size_t>(CardScan::kBlockRecords), Record({"Smith"}));
  MemoryRecords memory(records);
  memory.FailAt(2 * CardScan::kSliceRecords + 1);
  CardScan scan(memory.Reader(), "Smith", Matching::Exact, CardScan::kBlockRecords);
  Card card;
  EXPECT_THROW(scan.Find(1, card), std::runtime_error);
  EXPECT_EQ(scan.recordsRead(), 0);
  EXPECT_THROW(scan.Find(2, card), std::runtime_error);  // read again, not found in what was half read
}

// Folded matches where lines meet: "\x90" is É, "\x82" é, "\x9A" Ü, "\x81" ü, "\xA5" Ñ.
TEST(CardScanFolded, WhereAFoldedTextCountsAndWhereNot) {
  const std::string dots45(45, '.');
  const std::string dots43(43, '.');
  auto onLine = [](int line, const std::string& text) {
    std::string record = Record({});
    record.replace(static_cast<size_t>(line - 1) * kLineLength, text.size(), text);
    return record;
  };
  struct Case {
    const char* what;
    std::string record;
    std::string text;
    bool hit;
  };
  const Case cases[] = {
      {"at the start of line 1", Record({"\x90MMA"}), "emma", true},
      {"at the end of line 1", Record({dots43 + "J\x82R\x93M"}), "jerom", true},
      {"at the start of line 9", onLine(9, "M\x9ALLER"), "m\x81ller", true},
      {"at the end of line 16",
       onLine(16, dots43 + "PE\xA5"
                           "AS"),
       "pe\xA4"
       "as",
       true},
      {"across lines 1 and 2", Record({dots45 + "EMM", "A"}), "emma", false},
      {"across lines 8 and 9", Record({"", "", "", "", "", "", "", std::string(47, '.') + "\x90", "MMA"}),
       "emma", false},
      {"across the padding", Record({"\x90mma", "Stone"}), "emma stone", false},
      {"a full line", Record({"", std::string(48, '\x90')}), std::string(48, 'e'), true},
      {"a near miss, then the text on a later line", Record({"M\x9ALLEX", "", "muLLer"}), "M\x81LLER", true},
      {"a letter with no plainer form",
       Record({"STRA\xE1"
               "E"}),
       "strasse", false},
      {"the deleted mark in other case is a card", Record({"DELETED", "\x90MMA"}), "emma", true},
      {"the mark itself", Record({"Deleted", "\x90MMA"}), "emma", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.record.size(), static_cast<size_t>(kRecordSize));
    MemoryRecords memory({c.record});
    CardScan scan(memory.Reader(), c.text, Matching::IgnoringCaseAndAccents, 1);
    Card card;
    EXPECT_EQ(scan.Find(1, card), c.hit ? 1 : 0);
    if (c.hit) {
      EXPECT_EQ(std::string(card.bytes.data(), kRecordSize), c.record);  // as on file, not folded
    }
  }
}

// The live cards holding a text in one line, found the slow way: each line of each
// card folded on its own and searched.
Records FoldedHitsOneLineAtATime(const std::vector<std::string>& records, const std::string& text) {
  const std::string wanted = FoldedText(text);
  Records hits;
  for (size_t n = 0; n < records.size(); ++n) {
    if (IsDeletedRecord(records[n].data())) continue;
    for (int line = 0; line < kCardLines; ++line) {
      const std::string folded =
          FoldedText(std::string_view(records[n]).substr(line * kLineLength, kLineLength));
      if (folded.find(wanted) != std::string::npos) {
        hits.push_back(static_cast<int64_t>(n + 1));
        break;
      }
    }
  }
  return hits;
}

// Random cards of letters in both cases and with accents, some deleted, searched for
// pieces of their own lines in other cases and for texts of the same letters: in small
// blocks and in sliced full blocks, the scan finds what the slow way finds.
TEST(CardScanFolded, FindsWhatFoldingEachLineFinds) {
  std::mt19937 random(768);
  const std::string letters = "aAeE\x82\x90\x8AnN\xA4\xA5 .\xE1";
  auto pick = [&](size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += letters[random() % letters.size()];
    return text;
  };
  const int64_t count = CardScan::kBlockRecords + 300;
  std::vector<std::string> records;
  for (int64_t n = 0; n < count; ++n) {
    std::string record;
    if (random() % 20 == 0) record = std::string(kDeletedLine);
    while (record.size() < static_cast<size_t>(kRecordSize)) record += pick(1 + random() % 12);
    record.resize(kRecordSize);
    records.push_back(record);
  }
  auto changeCase = [&](std::string text) {
    for (char& c : text) {
      if (random() % 2 == 0) continue;
      if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 32);
      else if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + 32);
      else if (c == '\x82')
        c = '\x90';
      else if (c == '\xA4')
        c = 'N';
    }
    return text;
  };
  for (int round = 0; round < 60; ++round) {
    std::string text;
    if (round % 2 == 0) {
      const std::string& from = records[random() % records.size()];
      const size_t length = 2 + random() % 6;
      text = changeCase(from.substr(random() % (from.size() - length), length));
    } else {
      text = pick(1 + random() % 4);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    SCOPED_TRACE(::testing::PrintToString(text));
    const Records expected = FoldedHitsOneLineAtATime(records, text);
    for (const int64_t blockRecords : {int64_t{7}, CardScan::kBlockRecords}) {
      MemoryRecords memory(records);
      CardScan scan(memory.Reader(), text, Matching::IgnoringCaseAndAccents, count, {}, blockRecords);
      ASSERT_EQ(AllHits(scan), expected) << "blocks of " << blockRecords;
    }
  }
}

// A scan over a million records keeps to the few slice threads it starts at its first
// block: every read comes from one of at most kSlices threads (the scan's own among
// them), where new threads for each block would make hundreds. Thread ids are
// not taken again soon after a thread ends, so a new thread each time shows as a new id.
TEST(CardScanSlices, AMillionRecordsOnAFewThreads) {
  constexpr int64_t kCount = 1'000'000;
  std::mutex mutex;
  std::set<long> readers;
  int64_t served = 0;
  CardScan scan(
      [&](int64_t first, int64_t count, char*) {
        std::lock_guard lock(mutex);
        readers.insert(::syscall(SYS_gettid));
        return std::min(count, kCount - first + 1);  // blank records, as the block holds them
      },
      "zeb", Matching::IgnoringCaseAndAccents, kCount, [&served] { ++served; });
  Card card;
  EXPECT_EQ(scan.Find(1, card), 0);
  EXPECT_EQ(scan.recordsRead(), kCount);
  EXPECT_EQ(served, (kCount + CardScan::kBlockRecords - 1) / CardScan::kBlockRecords);
  EXPECT_LE(readers.size(), static_cast<size_t>(CardScan::kSlices));
  EXPECT_GT(readers.size(), 1u);  // the slices still run side by side
}

}  // namespace
}  // namespace norvella
