#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace norvella
