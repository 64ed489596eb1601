// vCard export and import beside a vCard reader we did not write: a card file of 100,000
// cards in a temporary folder. `norvella export --vcard` to a file, and `norvella import`
// of that file into an empty folder, beside python3-vobject parsing the same file (run
// once: it is far the slowest); `norvella export --vdir` of the same cards into an empty
// folder and then again unchanged. Medians of a few runs. NORVELLA_BENCH_CARDS sets
// another number of cards. Goal: each way within 5 s for 100,000 cards, below vobject.
// Then the import of 1,000,000 cards' vCard file beside Python's csv module reading the
// same file, with its peak memory. Goals: within 1.5 x Python's csv reader, below 100 MB.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
// The import's memory and speed are measured at this many cards too.
constexpr int64_t kLargeCards = 1'000'000;

constexpr const char* kVobjectReader =
    "import sys, vobject\n"
    "n = 0\n"
    "for card in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()):\n"
    "    card.fn.value\n"
    "    n += 1\n"
    "print(n)\n";

int64_t CardsToMake() {
  const char* setting = std::getenv("NORVELLA_BENCH_CARDS");
  return setting ? std::atoll(setting) : 100'000;
}

}  // namespace

int main() {
  const int64_t cards = CardsToMake();
  TempFolder folder;
  const std::string fromFolder = folder.File("from");
  const std::string intoFolder = folder.File("into");
  const std::string vcfPath = folder.File("cards.vcf");
  std::filesystem::create_directory(fromFolder);
  std::filesystem::create_directory(intoFolder);
  std::printf("making %lld cards...\n", static_cast<long long>(cards));
  std::fflush(stdout);
  bench::MakeCardFile(fromFolder + "/vant.m", cards);
  WarmCache(fromFolder + "/vant.m");

  // Each import goes into a folder without cards or a sync store.
  auto importIntoEmptyFolder = [&] {
    for (const char* name : {"vant.m", "vant.d", "norvella-sync.db"})
      std::filesystem::remove(intoFolder + "/" + name);
    return RunChild({NORVELLA_BINARY, "import", vcfPath}, intoFolder);
  };
  std::vector<double> exportTimes, importTimes, folderFirst, folderAgain;
  double importPeak = 0;
  for (int run = 0; run < kRuns; ++run) {
    exportTimes.push_back(RunChild({NORVELLA_BINARY, "export", "--vcard"}, fromFolder, "", vcfPath).seconds);
  }
  WarmCache(vcfPath);
  for (int run = 0; run < kRuns; ++run) {
    const ChildRun import = importIntoEmptyFolder();
    importTimes.push_back(import.seconds);
    importPeak = std::max(importPeak, import.peakMegabytes);
  }
  const ChildRun vobject =
      RunChild({"/usr/bin/python3", "-c", kVobjectReader, vcfPath}, "", "", folder.File("n.txt"));
  for (int run = 0; run < kRuns; ++run) {
    std::filesystem::remove_all(folder.File("vdir"));
    folderFirst.push_back(
        RunChild({NORVELLA_BINARY, "export", "--vdir", folder.File("vdir")}, fromFolder).seconds);
    folderAgain.push_back(
        RunChild({NORVELLA_BINARY, "export", "--vdir", folder.File("vdir")}, fromFolder).seconds);
  }
  // The import gives back exactly the live cards.
  const int64_t live = FileSize(intoFolder + "/vant.m") / 768;
  // The folder's own state and lock files beside the cards' files are not counted.
  int64_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.File("vdir"))) {
    if (entry.path().extension() == ".vcf") ++files;
  }
  if (live < 1 || files != live) {
    std::fprintf(stderr, "the import gave %lld cards and the folder %lld files\n",
                 static_cast<long long>(live), static_cast<long long>(files));
    return 1;
  }

  std::printf("%lld cards, %lld live; vCard: %.0f MB\n", static_cast<long long>(cards),
              static_cast<long long>(live), static_cast<double>(FileSize(vcfPath)) / 1e6);
  std::printf("%-44s %9s %9s\n", "work", "seconds", "peak MB");
  std::printf("%-44s %9.3f\n", "export --vcard", Median(exportTimes));
  std::printf("%-44s %9.3f %9.0f\n", "import of that vCard file", Median(importTimes), importPeak);
  std::printf("%-44s %9.3f %9.0f\n", "reference: python3-vobject reading it", vobject.seconds,
              vobject.peakMegabytes);
  std::printf("%-44s %9.3f\n", "export --vdir into an empty folder", Median(folderFirst));
  std::printf("%-44s %9.3f\n", "export --vdir again, nothing changed", Median(folderAgain));
  const bool met =
      Median(exportTimes) <= 5 && Median(importTimes) <= 5 && Median(importTimes) < vobject.seconds;
  std::printf("goal (each way within 5 s, import below vobject): %s\n", met ? "met" : "NOT met");

  // The large file: made by export from a card file of kLargeCards cards.
  std::filesystem::remove_all(folder.File("vdir"));
  std::filesystem::remove(vcfPath);
  std::filesystem::remove(fromFolder + "/vant.m");
  bench::MakeCardFile(fromFolder + "/vant.m", kLargeCards);
  RunChild({NORVELLA_BINARY, "export", "--vcard"}, fromFolder, "", vcfPath);
  WarmCache(vcfPath);
  std::vector<double> largeTimes, pythonTimes;
  double largePeak = 0;
  for (int run = 0; run < kRuns; ++run) {
    const ChildRun import = importIntoEmptyFolder();
    largeTimes.push_back(import.seconds);
    largePeak = std::max(largePeak, import.peakMegabytes);
    pythonTimes.push_back(RunChild({"python3", "-c", bench::kPythonCsvReader, vcfPath}).seconds);
  }
  const double ratio = Median(largeTimes) / Median(pythonTimes);
  std::printf("%-44s %9s %11s %9s %7s\n", "work", "program s", "reference s", "peak MB", "ratio");
  std::printf("%-44s %9.3f %11.3f %9.0f %7.2f\n", "import of 1000000 cards' vCard (ref.: Python csv)",
              Median(largeTimes), Median(pythonTimes), largePeak, ratio);
  std::printf("vCard: %.0f MB for %lld cards\n", static_cast<double>(FileSize(vcfPath)) / 1e6,
              static_cast<long long>(kLargeCards));
  std::printf("goal (import <= 1.5 x Python csv): %s\n", ratio <= 1.5 ? "met" : "NOT met");
  std::printf("goal (import of %lld below 100 MB): %s\n", static_cast<long long>(kLargeCards),
              largePeak < 100 ? "met" : "NOT met");
  return 0;
}
