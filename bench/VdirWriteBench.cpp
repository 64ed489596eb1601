// `norvella export --vdir` and `norvella sync` of 100,000 new contacts (cards into an
// empty folder, with no sync store yet) beside a reference writer in this process that
// writes the same files: the same names and bytes (read back from the folder export
// made), in name order on one thread (ours hands them to a few writing threads in that
// order), into an empty folder on the same file system, with three calls a file (open
// with O_CREAT|O_EXCL, write, close) and then one syncfs, since ours also makes every
// file durable with one sync of the file system before its store commits. The
// reference does nothing else: no cards read, no vCard made, no store.
// Medians of a few runs taken in turn; NORVELLA_BENCH_CARDS sets another number.
// Goals: each at most 1.3 x the reference.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "BenchCards.h"
#include "BenchSupport.h"

namespace {

using bench::ChildRun;
using bench::Median;
using bench::RunChild;
using bench::SecondsSince;
using bench::TempFolder;

constexpr int kRuns = 3;
constexpr double kGoal = 1.3;

int64_t CardsToMake() {
  const char* setting = std::getenv("NORVELLA_BENCH_CARDS");
  return setting ? std::atoll(setting) : 100'000;
}

using Files = std::vector<std::pair<std::string, std::string>>;

// The .vcf files of `folder`, by name.
Files ReadFolder(const std::string& folder) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (!name.ends_with(".vcf")) continue;
    std::string bytes(static_cast<size_t>(entry.file_size()), '\0');
    const int fd = ::open(entry.path().c_str(), O_RDONLY);
    if (fd < 0 || ::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::exit(1);
    ::close(fd);
    files.emplace_back(name, std::move(bytes));
  }
  std::sort(files.begin(), files.end());
  return files;
}

double ReferenceWrite(const Files& files, const std::string& folder) {
  std::filesystem::create_directory(folder);
  const auto start = std::chrono::steady_clock::now();
  for (const auto& [name, bytes] : files) {
    const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::perror(name.c_str());
      std::exit(1);
    }
    ::close(fd);
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0 || ::syncfs(fd) != 0) std::exit(1);
  ::close(fd);
  return SecondsSince(start);
}

void Goal(const char* what, double ours, double reference) {
  const double ratio = ours / reference;
  std::printf("goal %s at most %.1f x the reference: %.2f, %s\n", what, kGoal, ratio,
              ratio <= kGoal ? "met" : "NOT met");
}

}  // namespace

int main() {
  const int64_t cards = CardsToMake();
  TempFolder folder;
  const std::string here = folder.File("cards");
  std::filesystem::create_directory(here);
  std::printf("making %lld cards...\n", static_cast<long long>(cards));
  std::fflush(stdout);
  bench::MakeCardFile(here + "/vant.m", cards);
  bench::WarmCache(here + "/vant.m");

  // One export to have the files the reference writes; it is not timed.
  const std::string first = folder.File("first");
  RunChild({NORVELLA_BINARY, "export", "--vdir", first}, here);
  const Files files = ReadFolder(first);
  std::filesystem::remove_all(first);
  std::filesystem::remove(here + "/norvella-sync.db");

  std::vector<double> exports, syncs, references;
  double exportPeak = 0, syncPeak = 0;
  const std::string vdir = folder.File("vdir");
  for (int run = 0; run < kRuns; ++run) {
    ::sync();
    references.push_back(ReferenceWrite(files, vdir));
    std::filesystem::remove_all(vdir);
    ::sync();
    const ChildRun exported = RunChild({NORVELLA_BINARY, "export", "--vdir", vdir}, here);
    exports.push_back(exported.seconds);
    exportPeak = std::max(exportPeak, exported.peakMegabytes);
    std::filesystem::remove_all(vdir);
    std::filesystem::remove(here + "/norvella-sync.db");
    std::filesystem::create_directory(vdir);
    ::sync();
    const ChildRun synced = RunChild({NORVELLA_BINARY, "sync", vdir}, here);
    syncs.push_back(synced.seconds);
    syncPeak = std::max(syncPeak, synced.peakMegabytes);
    const auto made = static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator(vdir), std::filesystem::directory_iterator{}));
    if (made != files.size()) {
      std::fprintf(stderr, "sync made %zu files, export %zu\n", made, files.size());
      return 1;
    }
    std::filesystem::remove_all(vdir);
    std::filesystem::remove(here + "/norvella-sync.db");
  }

  std::printf("%lld cards, %zu files of %.0f MB\n", static_cast<long long>(cards), files.size(),
              static_cast<double>(
                  std::accumulate(files.begin(), files.end(), size_t{0},
                                  [](size_t sum, const auto& file) { return sum + file.second.size(); })) /
                  1e6);
  std::printf("%-52s %9s %9s\n", "work", "seconds", "peak MB");
  std::printf("%-52s %9.3f\n", "reference: open, write, close a file; one syncfs", Median(references));
  std::printf("%-52s %9.3f %9.0f\n", "export --vdir into an empty folder", Median(exports), exportPeak);
  std::printf("%-52s %9.3f %9.0f\n", "sync into an empty folder", Median(syncs), syncPeak);
  Goal("export --vdir of new contacts", Median(exports), Median(references));
  Goal("sync of new contacts", Median(syncs), Median(references));
  return 0;
}
