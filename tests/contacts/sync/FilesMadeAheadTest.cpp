// The files made ahead come back in the order of their jobs across many chunks, each the
// card's own vCard and hashes, with nothing made for a job that asks for none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contacts/CardContact.h"
#include "contacts/sync/CardIdentity.h"
#include "contacts/sync/FilesMadeAhead.h"

namespace norvella::testing {
namespace {

TEST(FilesMadeAhead, EveryJobsFileInOrderAcrossManyChunks) {
  constexpr int kJobs = 5000;  // several windows of chunks
  std::vector<Card> cards(kJobs);
  std::vector<FileToMake> jobs;
  for (int k = 0; k < kJobs; ++k) {
    cards[k].SetLine(1, "Anna Berg " + std::to_string(k));
    jobs.push_back(
        {.card = k % 7 == 3 ? nullptr : &cards[k], .uid = "uid-" + std::to_string(k), .vcard = k % 5 != 0});
  }
  FilesMadeAhead made(jobs, VCardVersion::k40);
  for (int k = 0; k < kJobs; ++k) {
    const MadeFile file = made.Next();
    const FileToMake& job = jobs[k];
    if (job.card == nullptr) {
      EXPECT_EQ(file.cardHash, 0u) << k;
      EXPECT_EQ(file.content, "") << k;
      continue;
    }
    EXPECT_EQ(file.cardHash, ContentHash(std::string_view(cards[k].bytes.data(), cards[k].bytes.size())))
        << k;
    const std::string expected =
        job.vcard ? WriteVCard(ContactFromCard(cards[k]), VCardVersion::k40, job.uid) : "";
    ASSERT_EQ(file.content, expected) << k;
    EXPECT_EQ(file.fileHash, job.vcard ? ContentHash(expected) : 0u) << k;
  }
}

}  // namespace
}  // namespace norvella::testing
