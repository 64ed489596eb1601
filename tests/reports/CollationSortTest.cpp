// The print runs' sort in the order of the user's language, with a German locale the
// test compiles itself: Ångström among the A's, not after Z; equal keys by record number.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "base/Random.h"
#include "reports/CollationSort.h"
#include "support/LocaleFolder.h"

namespace norvella {
namespace {

// LOCPATH and LC_ALL for one test, put back after it.
class GermanLocale {
 public:
  GermanLocale() {
    Keep("LOCPATH");
    Keep("LC_ALL");
    folder_ = testing::LocaleFolder("de_DE.UTF-8");
    ::setenv("LOCPATH", folder_.c_str(), 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  }
  ~GermanLocale() {
    for (const auto& [name, value] : kept_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  bool made() const { return !folder_.empty(); }

 private:
  void Keep(const char* name) {
    const char* value = std::getenv(name);
    kept_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  std::string folder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

// Sorts the keys (code page 437) at positions 1.. with records 1.. and returns the
// records in their new order.
std::vector<int64_t> SortedRecords(const std::vector<std::string>& keys, int* serves = nullptr) {
  PrintState print;
  Random random;
  int served = 0;
  print.sortKeys.assign(keys.size() + 1, "");
  print.sortRecords.assign(keys.size() + 1, 0);
  for (size_t k = 0; k < keys.size(); ++k) {
    print.sortKeys.Set(k + 1, keys[k]);
    print.sortRecords[k + 1] = static_cast<int64_t>(k + 1);
  }
  SortWork work{print.sortKeys, print.sortRecords, random, [&served] { ++served; }};
  SortByCollation(work, 1, static_cast<int64_t>(keys.size()));
  if (serves != nullptr) *serves = served;
  for (size_t k = 1; k <= keys.size(); ++k) {
    // Every key still stands beside its own record.
    std::string key = keys[print.sortRecords[k] - 1];
    key.resize(48, ' ');
    EXPECT_EQ(print.sortKeys[k], key) << "position " << k;
  }
  return {print.sortRecords.begin() + 1, print.sortRecords.end()};
}

TEST(CollationSort, GermanOrder) {
  GermanLocale german;
  ASSERT_TRUE(german.made()) << "localedef could not compile de_DE.UTF-8 (Debian package locales)";
  // Code page 437: \x8F Å, \x94 ö, \x84 ä, \x81 ü.
  const std::vector<std::string> keys = {
      "Yvind", "\x8Fngstr\x94m", "Zoe", "Adam", "\x84rger", "Anna", "M\x81ller", "Muller", "Mueller", "adam",
  };
  // Adam and adam, then Ångström with the A's; ärger after Anna; Mueller, Muller,
  // Müller (the accent counts only between otherwise equal words).
  EXPECT_EQ(SortedRecords(keys), (std::vector<int64_t>{10, 4, 2, 6, 5, 9, 8, 7, 1, 3}));
}

TEST(CollationSort, EqualKeysByRecordNumber) {
  GermanLocale german;
  ASSERT_TRUE(german.made());
  const std::vector<std::string> keys = {"Berg", "", "Alm", "Berg", "", "Alm", "Berg"};
  EXPECT_EQ(SortedRecords(keys), (std::vector<int64_t>{2, 5, 3, 6, 1, 4, 7}));
}

TEST(CollationSort, ServesTheTickOnALongSort) {
  std::vector<std::string> keys;
  for (int k = 0; k < 50000; ++k) keys.push_back("Card " + std::to_string((k * 7919) % 50000));
  int serves = 0;
  const std::vector<int64_t> records = SortedRecords(keys, &serves);
  EXPECT_GE(serves, 3);
  EXPECT_EQ(keys[records.front() - 1], "Card 0");
}

}  // namespace
}  // namespace norvella
