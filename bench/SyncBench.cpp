// `norvella sync` of a vCard folder beside vdirsyncer's own pass over the same folder (a
// pair between it and a second folder of the bench's own), 10,000 contacts by default
// (NORVELLA_BENCH_CARDS sets another number): every card new to an empty folder, every
// file new to an empty card file, nothing changed, and 100 changed on each side. The
// figures are medians of a few runs where a run leaves nothing to do again, and the
// store's size per card. Goal: a sync with nothing changed at most vdirsyncer's pass.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchCards.h"
#include "BenchSupport.h"

namespace {

using bench::FileSize;
using bench::Median;
using bench::RunChild;
using bench::TempFolder;

constexpr int kRuns = 3;
constexpr int kChanged = 100;

int64_t CardsToMake() {
  const char* setting = std::getenv("NORVELLA_BENCH_CARDS");
  return setting ? std::atoll(setting) : 10'000;
}

std::string ReadAll(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
  }
  return text;
}

void WriteAll(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// Line 16 of `count` live cards, spread over the file, changed here.
void ChangeCards(const std::string& cardPath, int count, int round) {
  std::string bytes = ReadAll(cardPath);
  const int64_t records = static_cast<int64_t>(bytes.size()) / 768;
  int changed = 0;
  for (int64_t r = 0; r < records && changed < count; r += records / count / 2 + 1) {
    if (bytes.compare(r * 768, 7, "Deleted") == 0) continue;
    std::string line = "changed here " + std::to_string(round);
    line.resize(48, ' ');
    bytes.replace(r * 768 + 15 * 48, 48, line);
    ++changed;
  }
  WriteAll(cardPath, bytes);
}

// A note added to `count` files of the folder, as a phone's edit reaches it.
void ChangeFiles(const std::string& folder, int count, int round) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".vcf") names.push_back(entry.path());
  }
  std::sort(names.begin(), names.end());
  for (size_t k = 1; k < names.size() && count > 0; k += names.size() / kChanged / 2 + 1, --count) {
    std::string text = ReadAll(names[k]);
    const size_t end = text.find("END:VCARD");
    text.insert(end, "TEL;TYPE=CELL:+1 555 0" + std::to_string(100 + round) + "\r\n");
    WriteAll(names[k], text);
  }
}

}  // namespace

int main() {
  const int64_t cards = CardsToMake();
  TempFolder folder;
  const std::string here = folder.File("cards");
  const std::string vdir = folder.File("vdir/book");
  const std::string other = folder.File("cards-from-files");
  std::filesystem::create_directories(here);
  std::filesystem::create_directories(vdir);
  std::filesystem::create_directories(other);
  std::filesystem::create_directories(folder.File("mirror/book"));
  bench::MakeCardFile(here + "/vant.m", cards);
  WriteAll(folder.File("vdirsyncer.conf"),
           "[general]\nstatus_path = \"" + folder.File("status") +
               "/\"\n[pair bench]\na = \"vdir\"\nb = \"mirror\"\ncollections = null\n"
               "[storage vdir]\ntype = \"filesystem\"\npath = \"" +
               vdir + "/\"\nfileext = \".vcf\"\n[storage mirror]\ntype = \"filesystem\"\npath = \"" +
               folder.File("mirror/book") + "/\"\nfileext = \".vcf\"\n");
  // Both tell each contact they change on standard error; the bench shows only its figures.
  const std::string quietly = "exec \"$0\" \"$@\" 2>/dev/null";
  const std::vector<std::string> vdirsyncer = {
      "sh", "-c", quietly, "vdirsyncer", "-c", folder.File("vdirsyncer.conf"), "sync"};
  const std::vector<std::string> sync = {"sh", "-c", quietly, NORVELLA_BINARY, "sync", vdir};

  WriteAll(other + "/vant.m", "");
  std::printf("sync of %lld cards beside vdirsyncer's pass over the same folder\n",
              static_cast<long long>(cards));
  std::fflush(stdout);
  const double cardsToFiles = RunChild(sync, here).seconds;
  const double filesToCards = RunChild(sync, other).seconds;
  RunChild(
      {"sh", "-c", "yes | vdirsyncer -c '" + folder.File("vdirsyncer.conf") + "' discover >/dev/null 2>&1"});
  const double vdirsyncerAllNew = RunChild(vdirsyncer).seconds;

  std::vector<double> quiet, vdirsyncerQuiet, changed, vdirsyncerChanged;
  for (int run = 0; run < kRuns; ++run) {
    quiet.push_back(RunChild(sync, here).seconds);
    vdirsyncerQuiet.push_back(RunChild(vdirsyncer).seconds);
  }
  for (int run = 0; run < kRuns; ++run) {
    ChangeCards(here + "/vant.m", kChanged, run);
    ChangeFiles(vdir, kChanged, run);
    changed.push_back(RunChild(sync, here).seconds);
    vdirsyncerChanged.push_back(RunChild(vdirsyncer).seconds);
  }
  const int64_t live = static_cast<int64_t>(
      std::distance(std::filesystem::directory_iterator(vdir), std::filesystem::directory_iterator{}));
  const int64_t store = FileSize(here + "/norvella-sync.db");
  std::printf("  all new, cards to files      %8.3f s   (vdirsyncer copying them on: %.3f s)\n", cardsToFiles,
              vdirsyncerAllNew);
  std::printf("  all new, files to cards      %8.3f s\n", filesToCards);
  std::printf("  nothing changed              %8.3f s   vdirsyncer %8.3f s   ratio %.2f (goal <= 1)\n",
              Median(quiet), Median(vdirsyncerQuiet), Median(quiet) / Median(vdirsyncerQuiet));
  std::printf("  %d changed on each side     %8.3f s   vdirsyncer taking the %d on %8.3f s\n", kChanged,
              Median(changed), kChanged * 2, Median(vdirsyncerChanged));
  std::printf("  store %.2f MB for %lld files: %lld bytes a card\n", static_cast<double>(store) / 1e6,
              static_cast<long long>(live), static_cast<long long>(live > 0 ? store / live : 0));
  return 0;
}
