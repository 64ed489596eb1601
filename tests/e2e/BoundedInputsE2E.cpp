// Inputs of any size or kind through the real binary: a vCard folder whose record is a
// FIFO is refused at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/Commands.h"
#include "e2e/Tmux.h"

namespace norvella::e2e {
namespace {

// A FIFO in place of the folder's record of our files is refused, not waited on; the
// shell's timeout bounds the test should it ever wait.
TEST(BoundedInputsE2E, AVdirRecordThatIsAFifoIsRefusedAtOnce) {
  Folder folder;
  WriteFile(folder.File("c.csv"), "record,front1\r\n,Anna Berg\r\n");
  ASSERT_EQ(RunIn(folder.path(), "\"$NORVELLA\" import c.csv").status, 0);
  ASSERT_EQ(::mkdir(folder.File("vdir").c_str(), 0777), 0);
  ASSERT_EQ(::mkfifo(folder.File("vdir/.norvella-vdir").c_str(), 0666), 0);
  const Outcome outcome = RunIn(folder.path(), "timeout 10 \"$NORVELLA\" export --vdir vdir");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "norvella: vdir/.norvella-vdir: is not a file, and export does not replace it\n");
}

}  // namespace
}  // namespace norvella::e2e
