// The two data files when they are not what they seem: a dangling link, a FIFO, a device,
// a folder, or a free-slot file far longer than any list of the card file could be.
// Each is refused at start-up with a message naming the file, at once and without
// reading it; a link to a regular file is followed as before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/CardFileReader.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

TEST(DataFileKinds, StartUpRefusesWhatIsNotARegularFile) {
  struct Case {
    const char* what;
    const char* file;  // the data file made into something else
    std::function<void(const std::string& path)> make;
    const char* failure;  // after "PATH: "; "" when start-up goes through
  };
  const auto link = [](const char* target) {
    return [target](const std::string& path) { ASSERT_EQ(::symlink(target, path.c_str()), 0); };
  };
  const Case cases[] = {
      {"dangling vant.m", "vant.m", link("elsewhere/vant.m"),
       "a symbolic link to \"elsewhere/vant.m\", which does not exist"},
      {"dangling vant.d", "vant.d", link("gone"), "a symbolic link to \"gone\", which does not exist"},
      {"vant.m on /dev/zero", "vant.m", link("/dev/zero"), "not a regular file (a character device)"},
      {"vant.d on /dev/zero", "vant.d", link("/dev/zero"), "not a regular file (a character device)"},
      {"vant.d a FIFO", "vant.d", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "not a regular file (a FIFO)"},
      {"vant.m a folder", "vant.m",
       [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); },
       "not a regular file (a folder)"},
      {"vant.d a link to a file", "vant.d",
       [](const std::string& path) {
         WriteFile(path + ".real", " 2 \r\n");
         ASSERT_EQ(::symlink("vant.d.real", path.c_str()), 0);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteFile(folder.File("vant.m"), CardFileBytes({"one", kDeletedLine}));
    const std::string path = folder.File(c.file);
    ::unlink(path.c_str());
    c.make(path);
    // In a child, so that a regression that blocks or spins is killed, not waited for.
    const ChildOutcome outcome = RunInChild([&](int report) {
      ::alarm(10);
      Storage state;
      OpenStorage(state, folder.path());
      Report(report, "free " + std::to_string(state.freeSlots.freeCount()));
    });
    if (*c.failure) {
      EXPECT_EQ(outcome.exitCode, 1);
      EXPECT_EQ(outcome.report, path + ": " + c.failure);
    } else {
      EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
      EXPECT_EQ(outcome.report, "free 1");
    }
  }
}

// The readers (export, find, query) refuse the same files the same way.
TEST(DataFileKinds, TheReaderRefusesWhatIsNotARegularFile) {
  TempFolder folder;
  const std::string path = folder.File("vant.m");
  ASSERT_EQ(::symlink("moved/vant.m", path.c_str()), 0);
  EXPECT_EQ(FailureOf([&] { CardFileReader reader(path); }),
            path + ": a symbolic link to \"moved/vant.m\", which does not exist");
  ::unlink(path.c_str());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(FailureOf([&] { CardFileReader reader(path); }), path + ": not a regular file (a FIFO)");
}

// No list can hold more than one line per record: a longer "vant.d" is refused before
// it is read, and left as it is.
TEST(DataFileKinds, AFreeSlotFileLongerThanTheCardFileAllowsIsRefused) {
  TempFolder folder;
  WriteFile(folder.File("vant.m"), CardFileBytes({"one", kDeletedLine}));
  const int64_t longest = FreeSlots::LongestFile(2);
  EXPECT_EQ(longest, 2 * 5 + 4096);
  for (const int64_t length : {longest, longest + 1, int64_t{1} << 40}) {
    SCOPED_TRACE(length);
    WriteFile(folder.File("vant.d"), " 2 \r\n");
    ASSERT_EQ(::truncate(folder.File("vant.d").c_str(), length), 0);  // sparse: costs no disk
    Storage state;
    const std::string failure = FailureOf([&] { OpenStorage(state, folder.path()); });
    if (length == longest) {
      EXPECT_EQ(failure, "");
    } else {
      EXPECT_EQ(failure, folder.File("vant.d") + ": its length, " + std::to_string(length) +
                             " bytes, is more than a free-slot list of the 2 records of " +
                             folder.File("vant.m") + " can take (4106); the file is left as it is");
    }
    struct stat info;
    ASSERT_EQ(::stat(folder.File("vant.d").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, length);
  }
}

}  // namespace
}  // namespace norvella::testing
