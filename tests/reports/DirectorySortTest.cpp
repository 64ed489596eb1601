// The directory sort on the sort arrays themselves: the order of keys by their codes, the
// invariants on 2000 entries of every shape, the order of equal keys traced by hand
// through the random pivots of a fresh random source, and the order by key and record
// number of ranges beyond 2000 entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "base/Random.h"
#include "reports/DirectorySort.h"

namespace norvella {
namespace {

// The sort's arrays, a fresh random source and a count of the step boundaries passed:
// everything the sort works with, and no console.
struct Sorting {
  PrintState print;
  Random random;
  int serves = 0;
  SortWork work{print.sortKeys, print.sortRecords, random, [this] { ++serves; }};

  Sorting() = default;
  Sorting(const Sorting&) = delete;  // the work refers to this one's arrays
};

std::string Key(std::string text) {
  text.resize(48, ' ');
  return text;
}

// Puts keys[0..] at positions 1.. with record numbers 1.. (as the compile pass does).
void Fill(PrintState& print, const std::vector<std::string>& keys) {
  print.sortKeys.assign(keys.size() + 1, "");
  print.sortRecords.assign(keys.size() + 1, 0);
  for (size_t k = 0; k < keys.size(); ++k) {
    print.sortKeys.Set(k + 1, keys[k]);
    print.sortRecords[k + 1] = static_cast<int64_t>(k + 1);
  }
}

std::vector<int64_t> Records(const PrintState& print, int64_t count) {
  return {print.sortRecords.begin() + 1, print.sortRecords.begin() + 1 + count};
}

// Sorted keys ascend, every record number is still with its own key, none lost or doubled.
void ExpectSorted(const PrintState& print, const std::vector<std::string>& keys) {
  const int64_t count = static_cast<int64_t>(keys.size());
  std::vector<bool> seen(keys.size() + 1, false);
  for (int64_t k = 1; k <= count; ++k) {
    const int64_t record = print.sortRecords[k];
    ASSERT_TRUE(record >= 1 && record <= count && !seen[record]) << "position " << k << " record " << record;
    seen[record] = true;
    ASSERT_EQ(print.sortKeys[k], Key(keys[record - 1])) << "position " << k;
    if (k > 1) {
      ASSERT_LE(print.sortKeys[k - 1], print.sortKeys[k]) << "position " << k;
    }
  }
}

// Keys of the shapes that matter, 2000 of each.
std::map<std::string, std::vector<std::string>> Shapes() {
  std::mt19937 gen(7);
  std::map<std::string, std::vector<std::string>> shapes;
  auto& random = shapes["random"];
  auto& fewValues = shapes["few values"];
  for (int n = 0; n < 2000; ++n) {
    std::string key;
    for (int c = 0; c < 6; ++c) key += static_cast<char>(32 + gen() % 224);
    random.push_back(Key(key));
    fewValues.push_back(Key(n % 3 == 0 ? "" : std::string(1, static_cast<char>('A' + gen() % 4))));
  }
  shapes["sorted"] = random;
  std::sort(shapes["sorted"].begin(), shapes["sorted"].end());
  shapes["sorted"].erase(std::unique(shapes["sorted"].begin(), shapes["sorted"].end()),
                         shapes["sorted"].end());
  shapes["reverse"] = shapes["sorted"];
  std::reverse(shapes["reverse"].begin(), shapes["reverse"].end());
  shapes["all equal"] = std::vector<std::string>(2000, Key(""));
  return shapes;
}

TEST(DirectorySort, KeysCompareByTheirCodes) {
  struct Case {
    std::vector<std::string> keys;
    std::vector<int64_t> order;
  };
  const Case cases[] = {
      {{"a", "Z"}, {2, 1}},   // upper case before lower case
      {{"b", " b"}, {2, 1}},  // a leading space first
      {{"\x82"
        "cole",
        "zz"},
       {2, 1}},                              // codes 128-255 after every letter
      {{"ab", "ab\xff", "ab!"}, {1, 3, 2}},  // a difference in the last characters
      {{"A", "9", " ", "a", "\x80"}, {3, 2, 1, 4, 5}},
      {{"same", "same"}, {1, 2}},  // two equal entries stay as they are
      {{"m", "a", "z"}, {2, 1, 3}},
  };
  for (const Case& c : cases) {
    Sorting s;
    Fill(s.print, c.keys);
    QuickSort(s.work, 1, static_cast<int64_t>(c.keys.size()));
    EXPECT_EQ(Records(s.print, static_cast<int64_t>(c.keys.size())), c.order) << c.keys[0];
  }
}

TEST(DirectorySort, NoRandomNumberForFewerThanThreeEntries) {
  Sorting s;
  Fill(s.print, {Key("b"), Key("a"), Key("c")});
  QuickSort(s.work, 1, 0);  // an empty card file
  QuickSort(s.work, 2, 2);
  QuickSort(s.work, 3, 1);
  QuickSort(s.work, 1, 2);
  EXPECT_EQ(Records(s.print, 3), (std::vector<int64_t>{2, 1, 3}));
  EXPECT_EQ(s.print.sortKeys[1], Key("a"));
  Random fresh;
  EXPECT_EQ(s.random.Next(), fresh.Next());
}

TEST(DirectorySort, RandomBetweenStaysInItsRange) {
  Sorting s;
  Random fresh;
  std::vector<int> hits(5, 0);
  for (int n = 0; n < 2000; ++n) {
    const float r = fresh.Next();
    const int64_t at = RandomBetween(s.random, 3, 7);
    ASSERT_EQ(at, static_cast<int64_t>(r * 5) + 3);
    ASSERT_TRUE(at >= 3 && at <= 7);
    ++hits[at - 3];
  }
  for (int count : hits) EXPECT_GT(count, 300);
  EXPECT_EQ(RandomBetween(s.random, 4, 4), 4);
}

TEST(DirectorySort, TwoThousandEntriesOfEveryShape) {
  for (const auto& [shape, keys] : Shapes()) {
    SCOPED_TRACE(shape);
    Sorting s;
    Fill(s.print, keys);
    QuickSort(s.work, 1, static_cast<int64_t>(keys.size()));
    ExpectSorted(s.print, keys);
  }
}

TEST(DirectorySort, EqualKeysEndWhereTheRandomPivotsPutThem) {
  // Orders traced by hand through the quicksort from the random source's first values,
  // 0.879, 0.545 and 0.394. Five keys b a b a b: the pivot is drawn at 5 (b) and every
  // key is <= b, so 5 stays; then 1..4 with the pivot at 3 (b): 3 and 4 change places
  // and the pivot stays at 4; then 1..3 (b a a) with the pivot at 2 (a): 4 and 2 change
  // places, the scan from the left stops at once on b, and the pivot goes to position 1.
  struct Case {
    std::vector<std::string> keys;
    std::vector<int64_t> records;
    int draws;
  };
  const Case cases[] = {
      {{Key("b"), Key("a"), Key("b"), Key("a"), Key("b")}, {2, 4, 1, 3, 5}, 3},
      // Three equal keys: the pivot drawn at 3 leaves everything in place.
      {{Key("s"), Key("s"), Key("s")}, {1, 2, 3}, 1},
      // Two entries draw nothing, and equal ones stay.
      {{Key("s"), Key("s")}, {1, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    Sorting s;
    Fill(s.print, c.keys);
    QuickSort(s.work, 1, static_cast<int64_t>(c.keys.size()));
    EXPECT_EQ(Records(s.print, static_cast<int64_t>(c.keys.size())), c.records);
    ExpectSorted(s.print, c.keys);
    Random fresh;
    for (int n = 0; n < c.draws; ++n) fresh.Next();
    EXPECT_EQ(s.random.Next(), fresh.Next()) << "pivots drawn";
  }
}

TEST(DirectorySort, TheSecondSortOfARunDrawsOtherPivots) {
  // Three equal keys sorted twice in one run: the first pivot (0.879) falls on 3 and
  // nothing moves; the second (0.545) falls on 2, which changes places with 3.
  Sorting s;
  const std::vector<std::string> keys(3, Key("same"));
  Fill(s.print, keys);
  QuickSort(s.work, 1, 3);
  EXPECT_EQ(Records(s.print, 3), (std::vector<int64_t>{1, 2, 3}));
  Fill(s.print, keys);
  QuickSort(s.work, 1, 3);
  EXPECT_EQ(Records(s.print, 3), (std::vector<int64_t>{1, 3, 2}));
}

TEST(DirectorySort, EqualKeysRepeatInAFreshRunButNotInTheSameRun) {
  const std::vector<std::string> keys(500, Key("same"));
  auto sortOnce = [&](Sorting& s) {
    Fill(s.print, keys);
    QuickSort(s.work, 1, 500);
    return Records(s.print, 500);
  };
  Sorting first;
  Sorting second;
  const std::vector<int64_t> a = sortOnce(first);
  EXPECT_EQ(sortOnce(second), a);
  EXPECT_NE(sortOnce(first), a);  // the random source went on from the first sort
  std::vector<int64_t> identity(500);
  for (int n = 0; n < 500; ++n) identity[n] = n + 1;
  EXPECT_NE(a, identity);
}

TEST(DirectorySort, ASubrangeLeavesTheRestAlone) {
  Sorting s;
  Fill(s.print, {Key("e"), Key("d"), Key("c"), Key("b"), Key("a")});
  QuickSort(s.work, 2, 4);
  EXPECT_EQ(Records(s.print, 5), (std::vector<int64_t>{1, 4, 3, 2, 5}));
}

TEST(DirectorySort, BeyondTwoThousandByKeyThenRecordNumber) {
  // 100,000 entries, nine in ten blank: the quicksort would need some 5e9 comparisons.
  std::mt19937 gen(11);
  std::vector<std::string> mixed;
  for (int n = 0; n < 100000; ++n) {
    std::string key;
    if (n % 10 == 0) {
      for (int c = 0; c < 3; ++c) key += static_cast<char>('A' + gen() % 3);
    } else if (n % 10 == 1) {
      key = std::string(47, ' ') + "x";  // equal to the blank key up to its last byte
    }
    mixed.push_back(Key(key));
  }
  const std::vector<std::vector<std::string>> inputs = {
      {mixed.begin(), mixed.begin() + 2001}, mixed, std::vector<std::string>(3000, Key(""))};
  for (const std::vector<std::string>& range : inputs) {
    const int64_t count = static_cast<int64_t>(range.size());
    SCOPED_TRACE(count);
    Sorting s;
    Fill(s.print, range);
    // Record numbers not in the order of the positions, so that the tie-break shows.
    std::reverse(s.print.sortRecords.begin() + 1, s.print.sortRecords.end());
    std::vector<std::string> byRecord(range.rbegin(), range.rend());
    QuickSort(s.work, 1, count);
    ExpectSorted(s.print, byRecord);
    for (int64_t k = 2; k <= count; ++k) {
      if (s.print.sortKeys[k - 1] == s.print.sortKeys[k]) {
        ASSERT_LT(s.print.sortRecords[k - 1], s.print.sortRecords[k]) << "position " << k;
      }
    }
    Random fresh;
    EXPECT_EQ(s.random.Next(), fresh.Next());  // no pivots drawn
  }
}

TEST(DirectorySort, TwoThousandEntriesKeepTheRandomPivots) {
  // Exactly at the arrays' first size the quicksort still runs and draws its pivots.
  Sorting s;
  Fill(s.print, std::vector<std::string>(2000, Key("")));
  QuickSort(s.work, 1, 2000);
  Random fresh;
  EXPECT_NE(s.random.Next(), fresh.Next());
  // 2000 equal keys take some two million comparisons: the tick is served on the way.
  EXPECT_GT(s.serves, 100);
}

}  // namespace
}  // namespace norvella
