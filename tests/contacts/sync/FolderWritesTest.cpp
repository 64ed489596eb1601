// A vCard folder's new files appear whole or not at all: a write cut short (here by the
// file size limit) leaves no name a vdir tool beside us could read, even before the
// batch is given up, and a name that appeared since the folder was read is left as it is;
// a name that is no plain file of the folder is refused before anything is touched.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "base/Failure.h"
#include "contacts/sync/FolderWrites.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

TEST(FolderWrites, ANewFileIsSeenWholeOrNotAtAll) {
  TempFolder folder;
  const ChildOutcome cut = RunInChild([&](int report) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    FolderWriter writer(folder.path());
    const std::string failure = FailureOf([&] { writer.WriteNew("a.vcf", std::string(10000, 'x')); });
    // Looked at while the writer still holds its batch.
    Report(report, failure.empty()                    ? "written"
                   : FileExists(folder.File("a.vcf")) ? "seen in part"
                                                      : "unseen");
  });
  EXPECT_EQ(cut.report, "unseen");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

  WriteFile(folder.File("b.vcf"), "theirs");
  {
    FolderWriter writer(folder.path());
    EXPECT_NE(FailureOf([&] { writer.WriteNew("b.vcf", "ours"); }), "");
    writer.WriteNew("c.vcf", "ours");
    EXPECT_EQ(ReadFile(folder.File("c.vcf")), "ours");
    writer.Finish();
  }
  EXPECT_EQ(ReadFile(folder.File("b.vcf")), "theirs");
  EXPECT_EQ(ReadFile(folder.File("c.vcf")), "ours");
}

// The names a damaged or planted store row could hand over: none reaches past the folder.
TEST(FolderWrites, ANameThatIsNoPlainFileOfTheFolderIsRefused) {
  TempFolder folder;
  const std::string inside = folder.File("vdir");
  std::filesystem::create_directory(inside);
  WriteFile(folder.File("victim.vcf"), "theirs");
  for (const std::string& name : {std::string("../victim.vcf"), std::string("/tmp/x.vcf"),
                                  std::string(".hidden.vcf"), std::string("a/b.vcf"), std::string("x.txt"),
                                  std::string("nul\0.vcf", 8), std::string(300, 'u') + ".vcf"}) {
    FolderWriter writer(inside);
    EXPECT_NE(FailureOf([&] { writer.WriteNew(name, "ours"); }), "") << name;
    EXPECT_NE(FailureOf([&] { writer.Replace(name, "ours"); }), "") << name;
    writer.Finish();
    EXPECT_NE(FailureOf([&] { RemoveFolderFiles(inside, {name}); }), "") << name;
  }
  EXPECT_EQ(ReadFile(folder.File("victim.vcf")), "theirs");
  EXPECT_TRUE(std::filesystem::is_empty(inside));
}

}  // namespace
}  // namespace norvella::testing
