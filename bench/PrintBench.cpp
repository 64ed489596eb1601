// Print runs to a file beside the tools that do the same amount of work: a card file of
// 1,000,000 cards (768 MB) in a temporary folder; the directory and the 3½ x 1½ inch
// labels sorted by FRONT line 1, each run from the compile pass to the last byte in the
// file, beside `LC_ALL=C sort` of the same keys plus `cp` of the run's stream. Medians of
// a few runs; the write calls of the program's run are counted through its port.
// Goal: each run within 2 x the tools.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchCards.h"
#include "BenchSupport.h"
#include "console/Console.h"
#include "reports/Directory.h"
#include "reports/Labels.h"
#include "reports/ReportOrder.h"
#include "screens/MainScreen.h"
#include "screens/Program.h"
#include "support/HeadlessFace.h"

namespace {

using bench::FileSize;
using bench::Median;
using bench::RunChild;
using bench::SecondsSince;
using bench::TempFolder;
using bench::WarmCache;

constexpr int64_t kCards = 1'000'000;
constexpr int kRuns = 3;

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

// The file port of a real run, with its Send calls counted.
class CountingPort : public norvella::PrinterPort {
 public:
  explicit CountingPort(const std::string& path) : port_(norvella::MakePrinterPort(path)) {}
  void BeginRun(norvella::PrintKind kind) override { port_->BeginRun(kind); }
  void Send(std::string_view bytes) override {
    ++sends;
    port_->Send(bytes);
  }
  void EndRun() override { port_->EndRun(); }
  std::string RunDestination() const override { return port_->RunDestination(); }
  int64_t sends = 0;

 private:
  std::unique_ptr<norvella::PrinterPort> port_;
};

}  // namespace

int main() {
  TempFolder folder;
  const std::string cardPath = folder.File("vant.m");
  const std::string keysPath = folder.File("keys.txt");
  const std::string prnPath = folder.File("vant.prn");
  std::printf("making %lld cards...\n", static_cast<long long>(kCards));
  std::fflush(stdout);
  bench::MakeCardFile(cardPath, kCards, keysPath);
  ::sync();
  WarmCache(cardPath);

  norvella::HeadlessFace face;
  CountingPort port(prnPath);
  norvella::Console console(face, port);
  norvella::Program p(console);
  p.cardFileName = cardPath;
  p.freeSlotFileName = folder.File("vant.d");
  norvella::StartUp(p);
  if (p.storage.Count() != kCards) Fail("the card file does not hold the cards made");

  std::printf("%-24s %9s %9s %9s %7s %7s %9s\n", "run, sorted by line 1", "program s", "of it sort",
              "tools s", "MB", "ratio", "KB/write");
  bool met = true;
  const struct {
    const char* name;
    const char* choice;
  } reports[] = {{"directory", "D"}, {"labels 3.5 x 1.5 inch", "2"}};
  for (const auto& report : reports) {
    std::vector<double> program;
    std::vector<double> tools;
    std::vector<double> sorting;
    int64_t sends = 0;
    for (int run = 0; run < kRuns; ++run) {
      std::filesystem::remove(prnPath);
      p.print.printChoice = report.choice;
      p.print.sortLine = 1;
      port.sends = 0;
      const auto start = std::chrono::steady_clock::now();
      norvella::SortForReport(p.storage.cardFile, p.print, console.RandomSource(),
                              [&console] { console.ServeEvents(); });
      sorting.push_back(SecondsSince(start));
      console.BeginPrintRun(report.choice[0] == 'D' ? norvella::PrintKind::Directory
                                                    : norvella::PrintKind::Labels1HalfInch);
      if (report.choice[0] == 'D') {
        norvella::PrintDirectory(p.console, p.storage.cardFile, p.print);
      } else {
        norvella::PrintLabels(p.console, p.storage.cardFile, p.print);
      }
      console.EndPrintRun();
      program.push_back(SecondsSince(start));
      sends = port.sends;

      const auto toolsStart = std::chrono::steady_clock::now();
      RunChild({"sort", "-o", folder.File("sorted.txt"), keysPath});
      RunChild({"cp", prnPath, folder.File("copy.prn")});
      tools.push_back(SecondsSince(toolsStart));
    }
    const double size = static_cast<double>(FileSize(prnPath));
    if (FileSize(folder.File("copy.prn")) != FileSize(prnPath)) Fail("cp did not copy the whole run");
    const double ratio = Median(program) / Median(tools);
    std::printf("%-24s %9.3f %10.3f %9.3f %7.0f %7.2f %9.1f\n", report.name, Median(program), Median(sorting),
                Median(tools), size / 1e6, ratio, size / 1024.0 / static_cast<double>(sends));
    std::fflush(stdout);
    met = met && ratio <= 2.0;
  }
  std::printf("goal (print run <= 2 x sort + cp): %s\n", met ? "met" : "NOT met");
  p.storage.cardFile.Close();
  return 0;
}
