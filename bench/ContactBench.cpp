// Contacts at scale: a Google Contacts CSV (names, an organisation, a postal address, two
// phones, an e-mail address, some notes) of 100,000 and of 1,000,000 contacts imported into
// an empty folder beside Python's csv module reading the same file, with the import's peak
// memory; then `find`, `find -i` and `query` over the 100,000 cards imported, beside grep
// over the card file's bytes. Medians of a few runs. NORVELLA_BENCH_CONTACTS sets another
// number of contacts for the smaller file. Goals: the import within 1.5 x Python's csv
// reader at both sizes, and below 100 MB at 1,000,000 contacts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"

namespace {

using bench::FileSize;
using bench::Median;
using bench::RunChild;
using bench::TempFolder;
using bench::WarmCache;

// Median takes the element at index size / 2 of the sorted times, so three runs give the middle
// one; an even number would give the upper of the two middle times.
constexpr int kRuns = 3;
// The import's memory is measured at this many contacts too, where a file held whole would show.
constexpr int64_t kLargeContacts = 1'000'000;

const std::vector<std::string> kFirst = {"Anna", "Bob", "Carla", "David", "Eva",   "Frank", "Greta", "Hugo",
                                         "Ines", "Jan", "Karin", "Lars",  "Marta", "Nils",  "Olga",  "Paul"};
// The lookups in main search for Kowalski, Müller and Ng, so these names have to stay here: a grep
// that finds nothing exits with 1, and RunChild then ends the bench.
const std::vector<std::string> kLast = {"Berg",  "Smith",    "Müller", "Jones",  "Novak",  "García", "Olsen",
                                        "Brown", "Kowalski", "Rossi",  "Dubois", "Larsen", "Meyer",  "Ng"};
// Town and country are picked with one index, so both lists need the same length and order: index
// 3 gives Kraków and Poland.
const std::vector<std::string> kTown = {"Springfield", "Berlin", "Lyon", "Kraków", "Oslo", "Leeds"};
const std::vector<std::string> kCountry = {"USA", "Germany", "France", "Poland", "Norway", "United Kingdom"};

// Text that does not begin with a number gives 0. The count has to be large enough for every grep
// in main to find a match.
int64_t ContactsToMake() {
  const char* setting = std::getenv("NORVELLA_BENCH_CONTACTS");
  return setting ? std::atoll(setting) : 100'000;
}

// Writes one record at a time, so the size of the file does not matter to the bench's own memory.
// The fixed seed makes the contacts repeat from run to run.
void MakeGoogleCsv(const std::string& path, int64_t count) {
  std::mt19937 random(7);
  // Both lambdas hold the generator by reference, so every draw moves the same sequence on; adding
  // or removing one changes all the contacts after it.
  auto pick = [&](const std::vector<std::string>& words) { return words[random() % words.size()]; };
  auto digits = [&](int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += static_cast<char>('0' + random() % 10);
    return out;
  };
  std::ofstream out(path, std::ios::binary);
  out << "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last Name,"
         "Name Prefix,Name Suffix,Nickname,File As,Organization Name,Organization Title,"
         "Organization Department,Birthday,Notes,Photo,Labels,E-mail 1 - Label,E-mail 1 - Value,"
         "Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,Address 1 - Label,"
         "Address 1 - Formatted,Address 1 - Street,Address 1 - City,Address 1 - PO Box,Address 1 - Region,"
         "Address 1 - Postal Code,Address 1 - Country,Address 1 - Extended Address\r\n";
  for (int64_t k = 0; k < count; ++k) {
    const std::string first = pick(kFirst), last = pick(kLast);
    const size_t place = random() % kTown.size();
    const std::string street = std::to_string(1 + random() % 999) + " " + pick(kLast) + " Street";
    // Values reach their columns by the number of commas alone, so a change to the header needs
    // the same change here. The last name is column 3, and the eight commas after it lead to
    // column 11, Organization Name. About one contact in three has a note, quoted because it holds
    // a comma and a line break, so lines in the file outnumber contacts. The number k keeps the
    // e-mail addresses distinct.
    out << first << ",," << last << ",,,,,,,," << (random() % 2 ? "Acme Corp" : "") << ",,,"
        << (random() % 4 ? "" : "1980-04-07") << ","
        << (random() % 3 ? "" : "\"Met at the fair, likes tea.\nCall after six.\"") << ",,* myContacts,"
        << "* Home," << first << "." << last << k << "@example.org,"
        << "Mobile,+1 555 " << digits(7) << ",Work,+1 555 " << digits(7) << ",Home,," << street << ","
        << kTown[place] << ",,IL," << digits(5) << "," << kCountry[place] << ",\r\n";
  }
}

// The seconds are medians, but the peak is the highest of the runs. The peak counts megabytes of
// 1,048,576 bytes, the CSV size megabytes of 1,000,000.
struct ImportFigures {
  double seconds = 0;
  double pythonSeconds = 0;
  double peakMegabytes = 0;
  double csvMegabytes = 0;
};

// Imports a Google CSV of `contacts` rows into an empty `intoFolder` a few times, beside
// Python's csv module reading the same file; the cards of the last run stay.
ImportFigures TimeImport(const TempFolder& folder, const std::string& intoFolder, int64_t contacts) {
  const std::string csvPath = folder.File("contacts.csv");
  MakeGoogleCsv(csvPath, contacts);
  // Without this the first timed run could pay for reading the CSV from disk.
  WarmCache(csvPath);
  std::vector<double> importTimes, pythonTimes;
  ImportFigures figures;
  for (int run = 0; run < kRuns; ++run) {
    // Cards left by the run before would be added to, and the size check below expects those of
    // one import only. Removing a file that is not there is no error, as in the first run.
    std::filesystem::remove(intoFolder + "/vant.m");
    std::filesystem::remove(intoFolder + "/vant.d");
    // The child starts in intoFolder, where its card file is looked for afterwards; csvPath is
    // absolute, so it still opens from there.
    const bench::ChildRun import = RunChild({NORVELLA_BINARY, "import", csvPath}, intoFolder);
    importTimes.push_back(import.seconds);
    figures.peakMegabytes = std::max(figures.peakMegabytes, import.peakMegabytes);
    pythonTimes.push_back(RunChild({"python3", "-c", bench::kPythonCsvReader, csvPath}).seconds);
  }
  // A card takes 768 bytes, so 100,000 contacts must give 76,800,000. A missing file has size -1
  // and fails too. Only the last run's cards are checked.
  if (FileSize(intoFolder + "/vant.m") != contacts * 768) {
    std::fprintf(stderr, "the import did not add the %lld contacts\n", static_cast<long long>(contacts));
    std::exit(1);
  }
  figures.seconds = Median(importTimes);
  figures.pythonSeconds = Median(pythonTimes);
  figures.csvMegabytes = static_cast<double>(FileSize(csvPath)) / 1e6;
  std::filesystem::remove(csvPath);
  return figures;
}

}  // namespace

int main() {
  const int64_t contacts = ContactsToMake();
  TempFolder folder;
  const std::string intoFolder = folder.File("into");
  const std::string largeFolder = folder.File("large");
  std::filesystem::create_directory(intoFolder);
  std::filesystem::create_directory(largeFolder);
  std::printf("making and importing %lld and %lld contacts...\n", static_cast<long long>(contacts),
              static_cast<long long>(kLargeContacts));
  std::fflush(stdout);
  // The large import goes first and its cards, 768 MB of them, are removed before the smaller one
  // starts, whose cards stay for the lookups.
  const ImportFigures large = TimeImport(folder, largeFolder, kLargeContacts);
  std::filesystem::remove_all(largeFolder);
  const ImportFigures small = TimeImport(folder, intoFolder, contacts);

  std::printf("%-34s %9s %11s %9s %7s\n", "work", "program s", "reference s", "peak MB", "ratio");
  const std::pair<int64_t, const ImportFigures*> imports[] = {{contacts, &small}, {kLargeContacts, &large}};
  for (const auto& [count, figures] : imports) {
    const std::string what = "import " + std::to_string(count) + " (ref.: Python csv)";
    std::printf("%-34s %9.3f %11.3f %9.0f %7.2f\n", what.c_str(), figures->seconds, figures->pythonSeconds,
                figures->peakMegabytes, figures->seconds / figures->pythonSeconds);
  }
  const std::string cards = intoFolder + "/vant.m";
  WarmCache(cards);

  struct Lookup {
    const char* what;
    std::vector<std::string> program;
    std::vector<std::string> reference;
  };
  // The program searches the folder it runs in, while grep is given the full path. Cards hold text
  // in code page 437, where ü is the single byte 81 hex, so grep looks for that byte and not the
  // UTF-8 of the CSV. Ines.Ng4 matches e-mail addresses whose number begins with 4: 11,111 of
  // 100,000 numbers do, and one contact in 224 is Ines Ng, which leaves about 50.
  const Lookup lookups[] = {
      {"find Kowalski (1 card in 14)",
       {NORVELLA_BINARY, "find", "Kowalski"},
       {"grep", "-c", "-F", "Kowalski", cards}},
      {"find -i MULLER (1 card in 14)",
       {NORVELLA_BINARY, "find", "-i", "MULLER"},
       {"grep", "-c", "-F", "-i", "M\x81ller", cards}},
      {"find Ines.Ng4 (a few cards)",
       {NORVELLA_BINARY, "find", "Ines.Ng4"},
       {"grep", "-c", "-F", "Ines.Ng4", cards}},
      {"query kowalski (1 address in 14)",
       {NORVELLA_BINARY, "query", "kowalski"},
       {"grep", "-c", "-F", "-i", "kowalski", cards}},
  };
  for (const Lookup& lookup : lookups) {
    std::vector<double> times, references;
    double peak = 0;
    for (int run = 0; run < kRuns; ++run) {
      const bench::ChildRun found = RunChild(lookup.program, intoFolder);
      times.push_back(found.seconds);
      peak = std::max(peak, found.peakMegabytes);
      references.push_back(RunChild(lookup.reference).seconds);
    }
    // The peak is the program's alone; a ratio below 1 means it was faster than grep.
    std::printf("%-34s %9.3f %11.3f %9.0f %7.2f\n", lookup.what, Median(times), Median(references), peak,
                Median(times) / Median(references));
  }
  std::printf(
      "CSV: %.1f MB for %lld contacts, %.1f MB for %lld; reference for find and query: grep -c over "
      "vant.m\n",
      small.csvMegabytes, static_cast<long long>(contacts), large.csvMegabytes,
      static_cast<long long>(kLargeContacts));
  const bool fast = small.seconds <= 1.5 * small.pythonSeconds && large.seconds <= 1.5 * large.pythonSeconds;
  std::printf("goal (import <= 1.5 x Python csv): %s\n", fast ? "met" : "NOT met");
  std::printf("goal (import of %lld below 100 MB): %s\n", static_cast<long long>(kLargeContacts),
              large.peakMegabytes < 100 ? "met" : "NOT met");
  // A missed goal is only printed; status 1 is kept for a bench that could not finish.
  return 0;
}
