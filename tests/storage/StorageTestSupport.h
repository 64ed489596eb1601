// Helpers for the storage tests: a fresh folder holding "vant.m" and "vant.d", the
// storage state opened on it as start-up opens it, cards built from lines, and a child
// process whose outcome (exit code and the text it reported) the test can examine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "storage/CardSaving.h"
#include "support/TestProgram.h"

namespace norvella::testing {

// A card from up to sixteen lines, the rest blank.
Card MakeCard(std::initializer_list<std::string_view> lines);

// A card file's bytes from its records, each given as its line 1 (the rest blank).
std::string CardFileBytes(const std::vector<std::string>& firstLines);

// The time every trash entry the storage tests make is stamped with, so that a change
// run twice leaves the same bytes.
inline constexpr int64_t kTrashTime = 1'750'000'000;

// Opens the card file and loads the free-slot list of `folder`, as start-up does, with
// the trash's clock at kTrashTime.
void OpenStorage(Storage& storage, const std::string& folder);

// Saves a new card as the form's F1 does: into the most recently freed record, else at the end.
int64_t SaveNewCard(Storage& storage, const Card& card);

// What a child process did: its exit code (-1 when a signal ended it) and what it wrote
// to its report pipe.
struct ChildOutcome {
  int exitCode = -1;
  std::string report;
};

// Runs `body` in a forked child; the child exits 0 when `body` returns, 1 with the
// message when it throws. `body` writes its report through the descriptor it is given.
ChildOutcome RunInChild(const std::function<void(int reportFd)>& body);

// The message of the Failure that `action` throws, or "" when it throws none.
std::string FailureOf(const std::function<void()>& action);

// Writes the whole text to a descriptor (for reports from a child).
void Report(int fd, std::string_view text);

// The data files of a folder, byte for byte: the card file, the free-slot list and the
// trash ("" for an absent file).
struct DataFiles {
  std::string cards, list, trash;
  bool operator==(const DataFiles&) const = default;
};
DataFiles ReadDataFiles(const std::string& folder);

// Runs `change` on the opened folder in a child that dies after `steps` write steps of
// the change (none when negative), as a kill or a power cut would stop it; returns the
// steps the change took when it ran to its end, -1 when the child died.
int64_t ChangeInChild(const std::string& folder, const std::function<void(Storage&)>& change, int64_t steps);

// A fresh folder on a memory file system where there is one (/dev/shm), else in /tmp,
// removed at the end: for tests that make thousands of syncs.
class MemoryFolder {
 public:
  MemoryFolder();
  ~MemoryFolder();
  MemoryFolder(const MemoryFolder&) = delete;
  MemoryFolder& operator=(const MemoryFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// A folder with a tmpfs of `sizeKb` kilobytes mounted on it, unmounted at the end.
class SmallDisk {
 public:
  explicit SmallDisk(int sizeKb);
  ~SmallDisk();
  bool mounted() const { return mounted_; }
  std::string path() const { return folder_.path() + "/disk"; }

 private:
  TempFolder folder_;
  bool mounted_ = false;
};

}  // namespace norvella::testing
