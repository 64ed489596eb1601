// Export and import beside the tools that do the same amount of work: a card file of
// 1,000,000 cards in a temporary folder. `norvella export` to a file beside `cp` of that
// file; `norvella import` of it into an empty folder beside Python's csv module reading
// the same file, with the peak memory of each. Medians of a few runs, each tool run in
// the same run as the program. NORVELLA_BENCH_CARDS sets another number of cards.
// Goals: export within 2 x cp, import within 0.8 x Python (its ASCII is copied in runs, and
// it reads and checks fields, not Python objects), import below 100 MB.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchCards.h"
#include "BenchSupport.h"

namespace {

using bench::ChildRun;
using bench::FileSize;
using bench::Median;
using bench::RunChild;
using bench::TempFolder;
using bench::WarmCache;

constexpr int kRuns = 3;

int64_t CardsToMake() {
  const char* setting = std::getenv("NORVELLA_BENCH_CARDS");
  return setting ? std::atoll(setting) : 1'000'000;
}

}  // namespace

int main() {
  const int64_t cards = CardsToMake();
  TempFolder folder;
  std::filesystem::create_directory(folder.File("from"));
  std::filesystem::create_directory(folder.File("into"));
  const std::string fromFolder = folder.File("from");
  const std::string intoFolder = folder.File("into");
  const std::string csvPath = folder.File("cards.csv");
  std::printf("making %lld cards...\n", static_cast<long long>(cards));
  std::fflush(stdout);
  bench::MakeCardFile(fromFolder + "/vant.m", cards);
  // The cards just made go to the disk first, so that their write-back does not fall
  // into the timed runs.
  ::sync();
  WarmCache(fromFolder + "/vant.m");

  std::vector<double> exportTimes, copyTimes, importTimes, pythonTimes;
  double importPeak = 0, pythonPeak = 0;
  // Each run writes a new file: truncating the last one would time the freeing of its blocks.
  for (int run = 0; run < kRuns; ++run) {
    std::filesystem::remove(csvPath);
    exportTimes.push_back(RunChild({NORVELLA_BINARY, "export"}, fromFolder, "", csvPath).seconds);
    std::filesystem::remove(folder.File("copy.csv"));
    copyTimes.push_back(RunChild({"cp", csvPath, folder.File("copy.csv")}).seconds);
  }
  std::filesystem::remove(folder.File("copy.csv"));
  ::sync();
  WarmCache(csvPath);
  for (int run = 0; run < kRuns; ++run) {
    std::filesystem::remove(intoFolder + "/vant.m");
    std::filesystem::remove(intoFolder + "/vant.d");
    const ChildRun import = RunChild({NORVELLA_BINARY, "import", csvPath}, intoFolder);
    const ChildRun python =
        RunChild({"python3", "-c", bench::kPythonCsvReader, csvPath}, "", "", folder.File("rows.txt"));
    importTimes.push_back(import.seconds);
    pythonTimes.push_back(python.seconds);
    importPeak = std::max(importPeak, import.peakMegabytes);
    pythonPeak = std::max(pythonPeak, python.peakMegabytes);
  }
  // Every row but the header is one card of the folder imported into.
  std::ifstream rowsFile(folder.File("rows.txt"));
  int64_t rows = 0;
  rowsFile >> rows;
  if (rows < 1 || FileSize(intoFolder + "/vant.m") != (rows - 1) * 768) {
    std::fprintf(stderr, "the import did not add the %lld cards exported\n",
                 static_cast<long long>(rows - 1));
    return 1;
  }

  const double exportRatio = Median(exportTimes) / Median(copyTimes);
  const double importRatio = Median(importTimes) / Median(pythonTimes);
  std::printf("%-34s %9s %11s %9s %7s\n", "work", "program s", "reference s", "peak MB", "ratio");
  std::printf("%-34s %9.3f %11.3f %9s %7.2f\n", "export (reference: cp of the CSV)", Median(exportTimes),
              Median(copyTimes), "", exportRatio);
  std::printf("%-34s %9.3f %11.3f %9.0f %7.2f\n", "import (reference: Python csv)", Median(importTimes),
              Median(pythonTimes), importPeak, importRatio);
  std::printf("Python csv peak memory: %.0f MB; CSV: %.0f MB for %lld cards\n", pythonPeak,
              static_cast<double>(FileSize(csvPath)) / 1e6, static_cast<long long>(cards));
  std::printf("goal (export <= 2 x cp): %s\n", exportRatio <= 2.0 ? "met" : "NOT met");
  std::printf("goal (import <= 0.8 x Python csv): %s\n", importRatio <= 0.8 ? "met" : "NOT met");
  std::printf("goal (import below 100 MB): %s\n", importPeak < 100 ? "met" : "NOT met");
  return 0;
}
