// The review's word on the bar row that other cards look like the one found: the count
// and its words for one card, a few and ten or more, ending at column 79 with a blank
// before it, nothing for a card like no other, and the action bar after K clearing it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/TestProgram.h"

namespace norvella {
namespace {

using testing::Record;
using testing::TestProgram;
using testing::WriteFile;

std::unique_ptr<TestProgram> RunOn(const std::vector<std::string>& records, std::string_view keys) {
  auto p = std::make_unique<TestProgram>();
  std::string bytes;
  for (const std::string& record : records) bytes += record;
  WriteFile(p->File("vant.m"), bytes);
  WriteFile(p->File("vant.d"), "");
  p->face.Type(keys);
  EXPECT_TRUE(p->Run()) << "the program ended by itself";
  return p;
}

// Carl, then `alike` cards sharing his telephone number under other names.
std::vector<std::string> CarlAnd(int alike) {
  std::vector<std::string> records = {Record({"Carl Stone", "", "", "", "", "", "", "", "Tel. 030 1234567"})};
  for (int k = 0; k < alike; ++k)
    records.push_back(Record({"Other " + std::to_string(k), "", "", "", "", "", "", "", "+49 30 1234567"}));
  records.push_back(Record({"Dora Nobody", "", "", "", "", "", "", "", "Tel. 030 7654321"}));
  return records;
}

TEST(LookAlikes, TheReviewBarTellsHowManyMoreCardsLookLikeTheOneFound) {
  const std::string keys = "K)eep   C)ontinue   A)bort ";
  struct Case {
    int alike;
    const char* search;
    std::string row;  // row 25 whole
  };
  const Case cases[] = {
      {0, "Carl", keys + std::string(41, ' ') + "v1.0" + std::string(8, ' ')},
      {1, "Carl", keys + "1 more card looks like this one: norvella duplicates "},
      {2, "Carl", keys + "2 more cards look like this one: norvella duplicates "},
      {12, "Carl", keys + "     12 more look like this one: norvella duplicates "},
      {2, "Dora", keys + std::string(41, ' ') + "v1.0" + std::string(8, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.alike) + " alike, searching " + c.search);
    const auto p = RunOn(CarlAnd(c.alike), std::string("s") + c.search + "<Enter>");
    EXPECT_EQ(p->Row(25), c.row) << p->Dump();
    // The action bar is written over it, its column 80 as the review left it: blank.
    const auto acted = RunOn(CarlAnd(c.alike), std::string("s") + c.search + "<Enter>k");
    EXPECT_EQ(acted->Row(25).substr(0, 24), "E)dit   D)elete   A)bort") << acted->Dump();
    EXPECT_EQ(acted->Row(25).find("look"), std::string::npos) << acted->Dump();
    EXPECT_EQ(acted->Row(25).back(), ' ');
  }
}

}  // namespace
}  // namespace norvella
