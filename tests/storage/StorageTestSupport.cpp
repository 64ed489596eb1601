// The storage tests' helpers. Children leave with _exit so that nothing of the test
// program (GoogleTest's state, buffered output) runs twice.
#include "storage/StorageTestSupport.h"

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/Failure.h"
#include "base/WriteSteps.h"

namespace norvella::testing {

Card MakeCard(std::initializer_list<std::string_view> lines) {
  Card card;
  int n = 1;
  for (std::string_view line : lines) card.SetLine(n++, line);
  return card;
}

std::string CardFileBytes(const std::vector<std::string>& firstLines) {
  std::string bytes;
  for (const std::string& line : firstLines) bytes += Record({line});
  return bytes;
}

void OpenStorage(Storage& storage, const std::string& folder) {
  // Set first, so that a trash entry made through this state carries the fixed time.
  storage.trashClock = [] { return kTrashTime; };
  storage.cardFile.Open(folder + "/vant.m");
  // Load is given the card file, so the file has to be open by now.
  storage.freeSlots.Load(folder + "/vant.d", storage.cardFile);
}

int64_t SaveNewCard(Storage& storage, const Card& card) {
  return SaveCard(storage, card, Target::NewCard());
}

void Report(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    // A report that cannot be delivered is dropped without an error.
    if (put <= 0) return;
    // A pipe may take only part of the text; the rest goes in the next round.
    text.remove_prefix(static_cast<size_t>(put));
  }
}

// The order in the parent matters. It closes its own write end, or the read loop would never see
// the end of the pipe, and it reads to that end before it waits, because a child with a report
// larger than the pipe holds would block in its write and never exit.
ChildOutcome RunInChild(const std::function<void(int reportFd)>& body) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(fds[0]);
    int code = 0;
    try {
      body(fds[1]);
    } catch (const std::exception& failure) {
      Report(fds[1], failure.what());
      code = 1;
    }
    ::_exit(code);
  }
  ::close(fds[1]);
  ChildOutcome outcome;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fds[0], buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    outcome.report.append(buffer, static_cast<size_t>(got));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit code, so the outcome keeps its initial -1.
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  return outcome;
}

MemoryFolder::MemoryFolder() {
  std::string pattern =
      std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/norvella-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so `pattern` is the real path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

MemoryFolder::~MemoryFolder() {
  // With an error code remove_all reports a failure there and does not throw it out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

SmallDisk::SmallDisk(int sizeKb) {
  std::filesystem::create_directory(path());
  const std::string options = "size=" + std::to_string(sizeKb) + "k";
  // A refused mount is no error here: mounted() tells the test, which can then skip itself.
  mounted_ = ::mount("tmpfs", path().c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // This body runs before folder_ is destroyed, so the mount is detached before its parent folder
  // goes. MNT_DETACH works even while a file on it is still open.
  if (mounted_) ::umount2(path().c_str(), MNT_DETACH);
}

// Only a Failure is turned into text; another exception passes through to the test.
std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

DataFiles ReadDataFiles(const std::string& folder) {
  return {ReadFile(folder + "/vant.m"), ReadFile(folder + "/vant.d"), ReadFile(folder + "/vant.t")};
}

int64_t ChangeInChild(const std::string& folder, const std::function<void(Storage&)>& change, int64_t steps) {
  const ChildOutcome outcome = RunInChild([&](int report) {
    Storage state;
    OpenStorage(state, folder);
    // Counted from after the opening, so that steps made by OpenStorage do not enter the result.
    const int64_t start = WriteStepsDone();
    // Armed only now, so the crash falls inside the change; zero is a valid count, and a negative
    // one leaves the change to finish.
    if (steps >= 0) CrashAfterWriteSteps(steps);
    change(state);
    Report(report, std::to_string(WriteStepsDone() - start));
  });
  // A change that throws also gives -1, since its child exits with 1.
  if (outcome.exitCode != 0) return -1;
  return std::stoll(outcome.report);
}

}  // namespace norvella::testing
