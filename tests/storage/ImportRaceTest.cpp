// Two imports into an empty folder, the first failing: the first creates the card file
// and holds its lock; the second opens that file meanwhile and, slowed before it takes
// the lock, gets it only after the first has removed the file it made. The second must
// notice that the name no longer points at the file it holds, open it again, and keep
// every card it says it imported.
#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/WriteSteps.h"
#include "storage/CardAdding.h"
#include "storage/StorageTestSupport.h"

namespace norvella::testing {
namespace {

constexpr int kRaces = 100;

// Whether the process holds a descriptor of `path`.
bool HoldsOpen(pid_t pid, const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* folder = ::opendir(fds.c_str());
  if (folder == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(folder)) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, static_cast<size_t>(length)) == path) found = true;
  }
  ::closedir(folder);
  return found;
}

TEST(ImportRace, ASecondImportNeverLosesItsCardsToTheFileAFailedOneRemoved) {
  int raced = 0, succeeded = 0;
  for (int race = 0; race < kRaces; ++race) {
    MemoryFolder folder;
    const std::string cards = folder.File("vant.m");
    const std::string list = folder.File("vant.d");
    // The second import, slowed between its open and its lock.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
      ::close(report[0]);
      while (!FileExists(cards)) std::this_thread::yield();
      PauseNextLock(30);
      const std::string outcome = FailureOf([&] {
        AddCards({MakeCard({"Kept one"}), MakeCard({"Kept two"})}, cards, list);
      });
      Report(report[1], outcome.empty() ? "imported" : outcome);
      ::_exit(0);
    }
    ::close(report[1]);
    {
      // The first import: it makes the card file, then finds a problem in its source.
      CardAdder first(cards, list);
      first.Add(MakeCard({"Dropped"}));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      bool opened = false;
      while (!(opened = HoldsOpen(second, cards)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      raced += opened;
      first.Abandon();
    }
    std::string told;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(report[0], buffer, sizeof buffer)) > 0)
      told.append(buffer, static_cast<size_t>(got));
    ::close(report[0]);
    int status = 0;
    ::waitpid(second, &status, 0);
    if (told != "imported") continue;  // refused while the first held the lock: nothing reported
    ++succeeded;
    ASSERT_EQ(ReadFile(cards), CardFileBytes({"Kept one", "Kept two"})) << "race " << race;
  }
  std::cout << "[ race test ] " << raced << " of " << kRaces
            << " second imports opened the file the first made; " << succeeded << " reported success\n";
  EXPECT_GT(succeeded, kRaces / 2);
}

}  // namespace
}  // namespace norvella::testing
