// The base file helpers: the descriptor owner, the bounded read, the checks that keep a
// FIFO, a device or a dangling link from hanging or spinning the program, the atomic
// replacement, and the ending signal inside a retry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "base/AtomicReplace.h"
#include "base/Ending.h"
#include "base/Failure.h"
#include "base/FileCalls.h"
#include "base/FileDescriptor.h"
#include "base/RegularFiles.h"
#include "base/VisibleText.h"
#include "support/ProcessState.h"
#include "support/TestProgram.h"

namespace norvella::testing {
namespace {

std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(FileDescriptor, ClosesOnceWhateverWayItGoes) {
  const int raw = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(raw, 0);
  {
    FileDescriptor first(raw);
    FileDescriptor second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), raw);
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));
  FileDescriptor kept(::open("/dev/null", O_RDONLY));
  const int released = kept.Release();
  EXPECT_FALSE(kept.valid());
  EXPECT_TRUE(IsOpen(released));
  ::close(released);
}

TEST(FileCalls, ReadsAreBounded) {
  TempFolder folder;
  WriteFile(folder.File("small"), "12345");
  EXPECT_EQ(ReadWholeFile(folder.File("small"), 5), "12345");
  EXPECT_EQ(FailureOf([&] { ReadWholeFile(folder.File("small"), 4); }),
            folder.File("small") + ": longer than 4 bytes");
  // An endless source is refused at the bound instead of filling the memory.
  EXPECT_EQ(FailureOf([] { ReadWholeFile("/dev/zero", 1 << 20); }), "/dev/zero: longer than 1048576 bytes");
}

TEST(RegularFiles, WhatIsNotARegularFileIsRefusedWithoutBlocking) {
  TempFolder folder;
  WriteFile(folder.File("plain"), "x");
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(folder.File("folder").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("/dev/zero", folder.File("zero").c_str()), 0);
  ASSERT_EQ(::symlink("plain", folder.File("to-plain").c_str()), 0);
  ASSERT_EQ(::symlink("fifo", folder.File("to-fifo").c_str()), 0);
  struct Case {
    const char* name;
    int flags;
    const char* failure;  // "" when it opens
  };
  const Case cases[] = {
      {"plain", O_RDWR, ""},
      {"to-plain", O_RDONLY, ""},
      {"fifo", O_RDONLY, "not a regular file (a FIFO)"},
      {"fifo", O_WRONLY, "not a regular file (a FIFO)"},  // no reader: ENXIO, still named
      {"fifo", O_RDWR, "not a regular file (a FIFO)"},
      {"to-fifo", O_RDONLY, "not a regular file (a FIFO)"},
      {"zero", O_RDWR, "not a regular file (a character device)"},
      {"folder", O_RDONLY, "not a regular file (a folder)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File(c.name);
    const std::string failure = FailureOf([&] {
      const FileDescriptor fd = OpenRegularFile(path, c.flags);
      EXPECT_TRUE(fd.valid());
      // A regular file is in blocking mode again.
      EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
    });
    EXPECT_EQ(failure, *c.failure ? path + ": " + c.failure : "");
  }
  EXPECT_FALSE(OpenRegularFile(folder.File("absent"), O_RDONLY).valid());
  EXPECT_EQ(errno, ENOENT);
}

TEST(RegularFiles, CreateOrOpenEndsOnADanglingLink) {
  TempFolder folder;
  bool created = true;
  EXPECT_TRUE(OpenOrCreateRegularFile(folder.File("new"), O_RDWR, created).valid());
  EXPECT_TRUE(created);
  EXPECT_TRUE(OpenOrCreateRegularFile(folder.File("new"), O_RDWR, created).valid());
  EXPECT_FALSE(created);
  // The link's target is shown with its control characters visible.
  ASSERT_EQ(::symlink("gone\x1b[2J", folder.File("dangling").c_str()), 0);
  EXPECT_EQ(FailureOf([&] { OpenOrCreateRegularFile(folder.File("dangling"), O_RDWR, created); }),
            folder.File("dangling") + ": a symbolic link to \"gone\\x1B[2J\", which does not exist");
  EXPECT_FALSE(FileExists(folder.File("gone\x1b[2J")));  // nothing created through the link
}

TEST(AtomicReplace, NewContentThroughAFreshFileNeverThroughALink) {
  TempFolder folder;
  const std::string target = folder.File("list");
  WriteFile(target, "old");
  WriteFile(folder.File("victim"), "precious");
  // The names a fixed-name replacement would have used, planted as links.
  ASSERT_EQ(::symlink("victim", folder.File("list.new").c_str()), 0);
  ASSERT_EQ(::symlink("victim", folder.File(".list.new").c_str()), 0);
  const mode_t mask = ::umask(027);
  ReplaceFileAtomically(target, std::string_view("new"));
  ::umask(mask);
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(ReadFile(folder.File("victim")), "precious");
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(Entries(folder.path()), (std::vector<std::string>{".list.new", "list", "list.new", "victim"}));

  // A writer that fails leaves the old content and no temporary file.
  EXPECT_EQ(FailureOf([&] {
              ReplaceFileAtomically(target, [&](int fd) {
                WriteAll(fd, "half", target);
                throw Failure(target + ": No space left on device");
              });
            }),
            target + ": No space left on device");
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(Entries(folder.path()).size(), 4u);
  // A folder that cannot take a new file names the target.
  EXPECT_EQ(FailureOf([&] { ReplaceFileAtomically(folder.File("absent/list"), std::string_view("x")); }),
            folder.File("absent/list") + ": No such file or directory");
}

// A retry loop sees the ending signal: an open that blocks (a FIFO with no writer) is
// interrupted by a hang-up whose handler notes it, and the retry ends the run.
TEST(FileCalls, ABlockingOpenEndsOnTheEndingSignal) {
  TempFolder folder;
  const std::string fifo = folder.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct sigaction action = {};
    action.sa_handler = [](int signal) { NoteEndingSignal(signal); };
    ::sigaction(SIGHUP, &action, nullptr);  // no SA_RESTART: the open returns EINTR
    try {
      OpenRetrying(fifo, O_RDONLY);
    } catch (const Terminated& terminated) {
      ::_exit(terminated.signal == SIGHUP ? 42 : 1);
    }
    ::_exit(2);
  }
  // The hang-up goes only once the open sleeps: sooner, the handler could note it before
  // the open and leave the open waiting for a writer that never comes.
  const bool asleep = WaitUntilAsleepIn(child, SYS_openat, std::chrono::seconds(10));
  if (asleep) ::kill(child, SIGHUP);
  const std::optional<int> status = asleep ? WaitForExit(child, std::chrono::seconds(10)) : std::nullopt;
  if (!status) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  ASSERT_TRUE(asleep) << "the child never slept in the open of the FIFO";
  ASSERT_TRUE(status.has_value()) << "the hang-up did not end the open's retry";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 42);
}

}  // namespace
}  // namespace norvella::testing
