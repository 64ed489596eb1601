// The free-slot list at 100,000 and 1,000,000 entries: a card file of that many deleted
// records with every one of them on the list, in a temporary folder. Timed: start-up
// (opening the files and loading the list) beside start-up with an empty list on the
// same card file; saving a new card into the top freed record (a pop) and deleting it
// again (a push), beside saving a card on the end of a file with no freed record.
// Medians of several changes, each durable on disk. Goal: each change within 3 x the
// append (it syncs the card and the list where the append syncs the card), whatever the
// length of the list.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "console/Console.h"
#include "screens/MainScreen.h"
#include "screens/Program.h"
#include "storage/CardSaving.h"
#include "storage/FreeSlots.h"
#include "support/HeadlessFace.h"

namespace {

using bench::Median;
using bench::SecondsSince;
using bench::TempFolder;
using bench::WarmCache;

using norvella::Card;
using norvella::kRecordSize;

constexpr int kChanges = 15;
constexpr int kStarts = 3;

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

// A program on the files of one folder, started as a real run starts it.
struct Run {
  explicit Run(const std::string& folder) : console(face, printer), p(console) {
    p.cardFileName = folder + "/vant.m";
    p.freeSlotFileName = folder + "/vant.d";
  }
  double Start() {
    const auto start = std::chrono::steady_clock::now();
    norvella::StartUp(p);
    return SecondsSince(start);
  }
  norvella::HeadlessFace face;
  norvella::CapturePort printer;
  norvella::Console console;
  norvella::Program p;
};

void MakeDeletedCards(const std::string& folder, int64_t count) {
  Card deleted;
  deleted.SetLine(1, norvella::kDeletedLine);
  deleted.SetLine(9, "the back of a card deleted long ago");
  std::ofstream cards(folder + "/vant.m", std::ios::binary);
  std::vector<int64_t> all;
  for (int64_t n = 1; n <= count; ++n) {
    cards.write(deleted.bytes.data(), kRecordSize);
    all.push_back(n);
  }
  std::ofstream list(folder + "/vant.d", std::ios::binary);
  list << norvella::FreeSlots::Format(all);
  if (!cards || !list) Fail("could not write the bench files");
}

struct Changes {
  double pop = 0;
  double push = 0;
};

// Saves a new card into the top freed record and deletes it again, kChanges times.
Changes TimeChanges(norvella::Program& p) {
  std::vector<double> pops, pushes;
  for (int n = 0; n < kChanges; ++n) {
    const int64_t top = p.storage.freeSlots.Top();
    p.currentCard.SetLine(1, "Card " + std::to_string(n));
    auto start = std::chrono::steady_clock::now();
    norvella::SaveCard(p.storage, p.currentCard, norvella::Target::NewCard());
    pops.push_back(SecondsSince(start));
    if (p.storage.freeSlots.Top() == top) Fail("the save did not take the top freed record");
    start = std::chrono::steady_clock::now();
    norvella::DeleteCard(p.storage, top);
    pushes.push_back(SecondsSince(start));
    if (p.storage.freeSlots.Top() != top) Fail("the delete did not put the record back on top");
  }
  return {Median(pops), Median(pushes)};
}

double TimeAppends(const std::string& folder) {
  Run run(folder);
  run.Start();
  std::vector<double> appends;
  for (int n = 0; n < kChanges; ++n) {
    run.p.currentCard.SetLine(1, "Card " + std::to_string(n));
    const auto start = std::chrono::steady_clock::now();
    norvella::SaveCard(run.p.storage, run.p.currentCard, norvella::Target::NewCard());
    appends.push_back(SecondsSince(start));
  }
  if (run.p.storage.Count() != kChanges) Fail("the appends did not add the cards");
  return Median(appends);
}

}  // namespace

int main() {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("append"));
  const double append = TimeAppends(folder.File("append"));

  std::printf("%-9s %11s %11s %9s %9s %9s %7s %7s\n", "entries", "start ms", "empty ms", "pop ms", "push ms",
              "append ms", "pop x", "push x");
  bool met = true;
  for (const int64_t entries : {int64_t{100'000}, int64_t{1'000'000}}) {
    const std::string at = folder.File(("list" + std::to_string(entries)).c_str());
    std::filesystem::create_directory(at);
    MakeDeletedCards(at, entries);
    WarmCache(at + "/vant.m");

    std::vector<double> starts, emptyStarts;
    for (int n = 0; n < kStarts; ++n) {
      Run run(at);
      starts.push_back(run.Start());
      if (run.p.storage.freeSlots.freeCount() != entries) Fail("start-up did not load every entry");
    }
    Changes changes;
    {
      Run run(at);
      run.Start();
      changes = TimeChanges(run.p);
    }
    std::filesystem::rename(at + "/vant.d", at + "/vant.d.full");
    std::ofstream(at + "/vant.d").close();
    for (int n = 0; n < kStarts; ++n) {
      Run run(at);
      emptyStarts.push_back(run.Start());
    }
    std::filesystem::remove_all(at);

    std::printf("%-9lld %11.2f %11.2f %9.2f %9.2f %9.2f %7.2f %7.2f\n", static_cast<long long>(entries),
                Median(starts) * 1e3, Median(emptyStarts) * 1e3, changes.pop * 1e3, changes.push * 1e3,
                append * 1e3, changes.pop / append, changes.push / append);
    std::fflush(stdout);
    met = met && changes.pop <= 3 * append && changes.push <= 3 * append;
  }
  std::printf("goal (a free-slot change <= 3 x an append, at any length): %s\n", met ? "met" : "NOT met");
  return 0;
}
