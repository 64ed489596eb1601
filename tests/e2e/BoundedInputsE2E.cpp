// Inputs of any size through the real binary: under a memory limit a command ends with
// a message, never by abort, and where no thread can be had it does its work alone; a
// field or property too long for any card is named or (a picture) passed over; a vCard
// folder whose record is a FIFO is refused at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/Commands.h"
#include "e2e/Tmux.h"

namespace norvella::e2e {
namespace {

// The address space an import gets: the program and its libraries, and a few times
// the sizes below, but not the hundreds of megabytes that copying them around took.
const std::string kMemoryLimit = "ulimit -v 200000";

std::string Repeated(const std::string& piece, size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

TEST(BoundedInputsE2E, CommandsUnderAMemoryLimitEndWithAMessage) {
  Folder folder;
  // A program built with the address sanitizer cannot start under such a limit at all.
  if (RunIn(folder.path(), kMemoryLimit + " && \"$NORVELLA\" --version").status != 0) {
    GTEST_SKIP() << "the program cannot start under " << kMemoryLimit;
  }
  // A file larger than the limit: read whole, it cannot fit.
  WriteFile(folder.File("huge.vcf"), "");
  ASSERT_EQ(::truncate(folder.File("huge.vcf").c_str(), 300 << 20), 0);
  std::string photo = "PHOTO;ENCODING=b:AA";
  size_t photoBytes = photo.size();  // unfolded
  while (photo.size() < (50u << 20)) {
    photo += "\r\n " + std::string(74, 'A');
    photoBytes += 74;
  }
  WriteFile(folder.File("photo.vcf"),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Berg\r\n" + photo + "\r\nTEL:+46 8 123\r\nEND:VCARD\r\n");
  WriteFile(folder.File("line.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Berg\r\nNOTE:" +
                                         std::string(10 << 20, 'n') + "\r\nEND:VCARD\r\n");
  WriteFile(folder.File("google.csv"), "First Name,Last Name,Notes\r\nAnna,Berg,hi\r\nBo,Lind,\"" +
                                           Repeated("word ", 50 << 20) + "\"\r\nCy,Dahl,\r\n");
  struct Case {
    const char* file;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"huge.vcf", 1, "norvella: out of memory; nothing was imported\n"},
      {"photo.vcf", 0,
       "norvella: photo.vcf: card 1, Anna Berg: PHOTO of " + std::to_string(photoBytes) +
           " bytes passed over (longer than 1048576 bytes)\n"},
      {"line.vcf", 1,
       "norvella: line.vcf: card 1 (line 4): property NOTE: longer than 1048576 bytes\n"
       "norvella: nothing was imported\n"},
      {"google.csv", 1,
       "norvella: google.csv: row 3, column 3 (Notes): the field is longer than 1048576 bytes\n"
       "norvella: nothing was imported\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(folder.File("vant.m"));
    const Outcome outcome = RunIn(folder.path(), kMemoryLimit + " && \"$NORVELLA\" import " + c.file);
    EXPECT_EQ(outcome.status, c.status) << c.file << "\n" << outcome.err;
    EXPECT_EQ(outcome.err, c.err) << c.file;
  }
  // The picture's contact came in without it.
  const Outcome query =
      RunIn(folder.path(), "\"$NORVELLA\" import photo.vcf >/dev/null 2>&1; \"$NORVELLA\" find 123");
  EXPECT_NE(query.out.find("Tel. +46 8 123"), std::string::npos) << query.out;

  // Any other command ends with the same word: a vCard folder of 300,000 cards is made
  // in memory before it is written.
  std::filesystem::remove(folder.File("vant.m"));
  WriteFile(folder.File("vant.m"), "");
  ASSERT_EQ(::truncate(folder.File("vant.m").c_str(), 768 * 300000), 0);
  const Outcome exported = RunIn(folder.path(), kMemoryLimit + " && \"$NORVELLA\" export --vdir vdir");
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(exported.err, "norvella: out of memory\n");
}

// Where no thread can be had (each would take a stack of a gigabyte in an address space of
// a fifth of that), every command does all its work on its own thread: the same output
// (but the new cards' random UIDs), messages and cards as without the limit. The cards
// fill a few blocks of export and a few batches of import, so that a fallback that stops
// after its first part shows; the vCards go in again as new cards, so that the second
// import writes as many as the first.
TEST(BoundedInputsE2E, CommandsWithoutThreadsDoTheirWholeWork) {
  const std::string noThreads = "ulimit -s 1000000 && ulimit -v 200000 && ";
  Folder free, bounded;
  if (RunIn(bounded.path(), noThreads + "\"$NORVELLA\" --version").status != 0) {
    GTEST_SKIP() << "the program cannot start under " << noThreads;
  }
  std::string people = "First Name,Last Name,Notes\r\n";
  for (int k = 1; k <= 2500; ++k)
    people += "Anna,Berg " + std::to_string(k) + ",note " + std::to_string(k) + "\r\n";
  for (const Folder* folder : {&free, &bounded}) WriteFile(folder->File("people.csv"), people);
  const char* commands[] = {
      "import people.csv",
      "export",
      "export --vcard >cards.vcf; grep -v ^UID: cards.vcf",
      "find 'Berg 2499'",
      "import --as-new cards.vcf",
  };
  for (const char* command : commands) {
    const Outcome expected = RunIn(free.path(), std::string("\"$NORVELLA\" ") + command);
    const Outcome outcome = RunIn(bounded.path(), noThreads + "\"$NORVELLA\" " + command);
    ASSERT_EQ(expected.status, 0) << command << "\n" << expected.err;
    EXPECT_EQ(outcome.status, 0) << command << "\n" << outcome.err;
    EXPECT_EQ(outcome.err, expected.err) << command;
    EXPECT_TRUE(outcome.out == expected.out)
        << command << ": " << outcome.out.size() << " bytes, not " << expected.out.size();
  }
  EXPECT_TRUE(ReadFile(bounded.File("vant.m")) == ReadFile(free.File("vant.m")));
  EXPECT_EQ(ReadFile(free.File("vant.m")).size(), 2u * 2500 * 768);
}

// A FIFO where older exports kept their record of our files is never opened, let alone
// waited on: the sync store keeps that record now. The shell's timeout bounds the test
// should it ever wait.
TEST(BoundedInputsE2E, AVdirRecordThatIsAFifoIsRefusedAtOnce) {
  Folder folder;
  WriteFile(folder.File("c.csv"), "record,front1\r\n,Anna Berg\r\n");
  ASSERT_EQ(RunIn(folder.path(), "\"$NORVELLA\" import c.csv").status, 0);
  ASSERT_EQ(::mkdir(folder.File("vdir").c_str(), 0777), 0);
  ASSERT_EQ(::mkfifo(folder.File("vdir/.norvella-vdir").c_str(), 0666), 0);
  const Outcome outcome = RunIn(folder.path(), "timeout 10 \"$NORVELLA\" export --vdir vdir");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  struct stat status {};
  EXPECT_EQ(::lstat(folder.File("vdir/.norvella-vdir").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO is left as it was";
}

}  // namespace
}  // namespace norvella::e2e
