// The compile pass and the directory sort beside the sort tool: a card file of 1,000,000
// cards (768 MB) in a temporary folder, line 1 a distinct random name on most cards and
// blank on three in ten, line 8 blank on all. For each line the program's compile pass
// plus QuickSort (on the storage and the sort arrays alone, the step boundary counted) and
// `LC_ALL=C sort` of the same keys, one per line, are timed, each best of a few runs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "reports/DirectorySort.h"
#include "reports/PrintState.h"
#include "reports/ReportOrder.h"
#include "storage/CardSaving.h"

namespace {

using bench::SecondsSince;
using bench::TempFolder;
using bench::WarmCache;

using norvella::Card;
using norvella::kLineLength;
using norvella::kRecordSize;

constexpr int64_t kCards = 1'000'000;
constexpr int kRuns = 3;

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

// "Surname, First": random letters, so nearly every name is distinct.
std::string RandomName(std::mt19937& random) {
  auto word = [&random](int length) {
    std::string text(1, static_cast<char>('A' + random() % 26));
    for (int i = 1; i < length; ++i) text += static_cast<char>('a' + random() % 26);
    return text;
  };
  return word(5 + static_cast<int>(random() % 6)) + ", " + word(3 + static_cast<int>(random() % 5));
}

// Writes the card file and, for lines 1 and 8, the keys as text with a line end each.
void MakeFiles(const std::string& cardPath, const std::string& keys1Path, const std::string& keys8Path) {
  std::ofstream cards(cardPath, std::ios::binary);
  std::ofstream keys1(keys1Path, std::ios::binary);
  std::ofstream keys8(keys8Path, std::ios::binary);
  std::mt19937 random(1991);
  Card card;
  for (int64_t n = 0; n < kCards; ++n) {
    card.Blank();
    if (random() % 10 >= 3) card.SetLine(1, RandomName(random));
    card.SetLine(2, std::to_string(1 + random() % 9999) + " Market Street");
    card.SetLine(3, "Springfield, IL " + std::to_string(10000 + random() % 90000));
    card.SetLine(9, "Notes on card " + std::to_string(n + 1));
    cards.write(card.bytes.data(), kRecordSize);
    keys1.write(card.Line(1).data(), kLineLength).put('\n');
    keys8.write(card.Line(8).data(), kLineLength).put('\n');
  }
  if (!cards || !keys1 || !keys8) Fail("could not write the bench files");
}

// The keys ascend and the record numbers are each used once.
void CheckSorted(const norvella::CardFile& cards, const norvella::PrintState& print) {
  std::vector<bool> seen(static_cast<size_t>(cards.Count()) + 1, false);
  for (int64_t k = 1; k <= cards.Count(); ++k) {
    const int64_t record = print.sortRecords[k];
    if (record < 1 || record > cards.Count() || seen[record]) Fail("the sort lost or doubled a record");
    seen[record] = true;
    if (k > 1 && print.sortKeys[k - 1] > print.sortKeys[k]) Fail("the sort left keys out of order");
  }
}

struct ProgramTimes {
  double compile = 1e9;
  double sort = 1e9;
  double total = 1e9;
};

// The best run of the compile pass plus the sort, with its two parts.
ProgramTimes TimeCompileAndSort(norvella::CardFile& cards, norvella::PrintState& print, int line) {
  ProgramTimes best;
  norvella::Random random;
  int64_t serves = 0;
  const auto serveEvents = [&serves] { ++serves; };
  for (int run = 0; run < kRuns; ++run) {
    print.sortLine = line;
    const auto start = std::chrono::steady_clock::now();
    norvella::CompileSortKeys(cards, print, serveEvents);
    const double compile = SecondsSince(start);
    norvella::SortWork work{print.sortKeys, print.sortRecords, random, serveEvents};
    norvella::QuickSort(work, 1, cards.Count());
    const double total = SecondsSince(start);
    if (total < best.total) best = {compile, total - compile, total};
    CheckSorted(cards, print);
  }
  return best;
}

// The sort tool in the C locale, which compares bytes as the program does.
double TimeSortTool(const std::string& keysPath, const std::string& outPath) {
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    best = std::min(best, bench::RunChild({"sort", "-o", outPath, keysPath}).seconds);
  }
  return best;
}

}  // namespace

int main() {
  TempFolder folder;
  const std::string cardPath = folder.File("vant.m");
  const std::string keys1Path = folder.File("keys1.txt");
  const std::string keys8Path = folder.File("keys8.txt");
  std::printf("making %lld cards...\n", static_cast<long long>(kCards));
  std::fflush(stdout);
  MakeFiles(cardPath, keys1Path, keys8Path);
  WarmCache(cardPath);

  norvella::CardFile cards;
  norvella::PrintState print;
  cards.Open(cardPath);
  if (cards.Count() != kCards) Fail("the card file does not hold the cards made");

  std::printf("%-22s %10s %10s %10s %10s %7s\n", "sort line", "compile s", "sort s", "program s", "tool s",
              "ratio");
  const struct {
    int line;
    const char* name;
    const std::string& keys;
  } lines[] = {{1, "1 (names, 30% blank)", keys1Path}, {8, "8 (all blank)", keys8Path}};
  for (const auto& line : lines) {
    const ProgramTimes program = TimeCompileAndSort(cards, print, line.line);
    const double tool = TimeSortTool(line.keys, folder.File("sorted.txt"));
    std::printf("%-22s %10.3f %10.3f %10.3f %10.3f %7.2f\n", line.name, program.compile, program.sort,
                program.total, tool, program.total / tool);
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory of the program: %.0f MB\n",
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  cards.Close();
  return 0;
}
