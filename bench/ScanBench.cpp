// The search scan beside grep: a card file of 1,000,000 cards (768 MB) of varied text,
// and the same cards as text with a line end after every 48 characters, both in a
// temporary folder. Both files are read once to warm the page cache; then the scan and
// `grep -c -F` look for texts that no card holds, each timed best of a few runs.
// Goal: the scan takes no more than half as long as grep. Then the scan that ignores case
// and accents (find -i) beside the exact scan of the same text and `grep -c -F -i`, for
// texts no card holds in any case. Goal: it takes at most 1.5 x the exact scan.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

#include "BenchCards.h"
#include "BenchSupport.h"
#include "storage/CardFile.h"
#include "storage/CardScan.h"

namespace {

using bench::CardMaker;
using bench::SecondsSince;
using bench::TempFolder;
using bench::WarmCache;

using norvella::Card;
using norvella::CardFile;
using norvella::CardScan;
using norvella::kLineLength;
using norvella::kRecordSize;
using norvella::Matching;

constexpr int64_t kCards = 1'000'000;
constexpr int kRuns = 5;

void MakeFiles(const std::string& cardPath, const std::string& textPath) {
  std::ofstream cards(cardPath, std::ios::binary);
  std::ofstream text(textPath, std::ios::binary);
  CardMaker maker;
  std::string lines;
  for (int64_t n = 0; n < kCards; ++n) {
    const Card card = maker.Next();
    cards.write(card.bytes.data(), kRecordSize);
    lines.clear();
    for (int line = 1; line <= norvella::kCardLines; ++line) {
      lines.append(card.Line(line));
      lines.push_back('\n');
    }
    text.write(lines.data(), static_cast<std::streamsize>(lines.size()));
  }
  if (!cards || !text) {
    std::fprintf(stderr, "could not write the bench files\n");
    std::exit(1);
  }
}

double TimeScan(const CardFile& file, const std::string& text, Matching matching = Matching::Exact) {
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    int64_t blocks = 0;
    CardScan scan(
        [&file](int64_t first, int64_t count, char* buffer) { return file.ReadBlock(first, count, buffer); },
        text, matching, file.Count(), [&blocks] { ++blocks; });
    Card card;
    const int64_t hit = scan.Find(1, card);
    best = std::min(best, SecondsSince(start));
    if (hit != 0 || scan.recordsRead() != kCards) {
      std::fprintf(stderr, "the scan found record %lld after %lld records\n", static_cast<long long>(hit),
                   static_cast<long long>(scan.recordsRead()));
      std::exit(1);
    }
  }
  return best;
}

// grep in the C locale, which compares bytes as the scan does; its count goes to /dev/null.
double TimeGrep(const std::string& path, const std::string& text, bool ignoringCase = false) {
  std::vector<std::string> argv = {"grep", "-c", "-F"};
  if (ignoringCase) argv.push_back("-i");
  argv.insert(argv.end(), {"--", text, path});
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) best = std::min(best, bench::RunChild(argv, "", "", "", 1).seconds);
  return best;
}

}  // namespace

int main() {
  TempFolder folder;
  const std::string cardPath = folder.File("vant.m");
  const std::string textPath = folder.File("cards.txt");
  std::printf("making %lld cards...\n", static_cast<long long>(kCards));
  std::fflush(stdout);
  MakeFiles(cardPath, textPath);
  WarmCache(cardPath);
  WarmCache(textPath);

  CardFile file;
  file.Open(cardPath);
  // A long text, a word that is nearly on many cards, and short texts of common letters.
  const std::string texts[] = {"Samuel Dalton & Partners", "Springfielt", "zeb", "n e"};
  bool met = true;
  std::printf("%-26s %10s %10s %7s\n", "text (found on no card)", "scan s", "grep s", "ratio");
  for (const std::string& text : texts) {
    const double scan = TimeScan(file, text);
    const double grep = TimeGrep(textPath, text);
    std::printf("%-26s %10.3f %10.3f %7.2f\n", ("\"" + text + "\"").c_str(), scan, grep, scan / grep);
    met = met && scan <= 0.5 * grep;
  }
  std::printf("goal (scan <= 0.5 x grep): %s\n", met ? "met" : "NOT met");

  // The same kinds of text in other cases, and one with an accented capital ("\x90" is É).
  const std::string anyCase[] = {"samuel DALTON & partners", "SPRINGFIELT", "ZEB", "N E", "\x90lan"};
  bool folded = true;
  std::printf("\n%-26s %10s %10s %10s %9s %9s\n", "text, ignoring case", "exact s", "-i s", "grep -i s",
              "-i/exact", "-i/grep");
  for (const std::string& text : anyCase) {
    const double exact = TimeScan(file, text);
    const double ignoring = TimeScan(file, text, Matching::IgnoringCaseAndAccents);
    const double grep = TimeGrep(textPath, text, true);
    std::printf("%-26s %10.3f %10.3f %10.3f %9.2f %9.2f\n", ("\"" + text + "\"").c_str(), exact, ignoring,
                grep, ignoring / exact, ignoring / grep);
    folded = folded && ignoring <= 1.5 * exact;
  }
  std::printf("goal (-i <= 1.5 x exact): %s\n", folded ? "met" : "NOT met");
  file.Close();
  return 0;
}
