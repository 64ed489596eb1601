// `norvella duplicates` beside `sort | uniq -d`: a card file of 1,000,000 different
// people (each its own name, e-mail address and telephone number), one card in a hundred
// another spelling of an earlier card (its name as "Family, Given", its address in
// capitals, its number in the national form). Every card's keys are written to a file
// first, folded as duplicates folds them, one a line; the reference sorts that file and
// prints the keys met twice. Both run as programs, best of a few runs, cache warm.
// Goal: duplicates takes no more than 3 times as long as the sort.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "contacts/CardDuplicates.h"
#include "storage/Card.h"
#include "storage/CardFile.h"

namespace {

using norvella::Card;

constexpr int64_t kCards = 1'000'000;
constexpr int kRuns = 3;

const char* const kFirst[] = {"Anna",  "Bert",  "Carla", "David", "Emma",   "Frank",    "Greta",
                              "Henry", "Irene", "James", "Karen", "Louis",  "Maria",    "Nora",
                              "Oscar", "Paula", "Rosa",  "Tina",  "Victor", "M\x81ller"};

std::string Letters(int64_t n) {
  std::string text;
  do {
    text += static_cast<char>('a' + n % 26);
    n /= 26;
  } while (n > 0);
  return text;
}

struct Person {
  std::string given, family, email, phone;
};

Person PersonNumber(int64_t n) {
  Person p;
  p.given = kFirst[n % 20];
  p.family = "Fam" + Letters(n);
  p.email = p.given.substr(0, 1) + "." + p.family + "@example.org";
  p.phone = "+49 30 " + std::to_string(20'000'000 + n);
  return p;
}

Card CardOf(const Person& p, int spelling) {
  Card card;
  card.SetLine(1, spelling == 1 ? p.family + ", " + p.given : p.given + " " + p.family);
  card.SetLine(2, std::to_string(1 + p.family.size()) + " Main Street");
  card.SetLine(3, "10115 Berlin");
  std::string email = p.email;
  if (spelling == 2)
    for (char& c : email) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  card.SetLine(9, "Tel. " + (spelling == 3 ? "030 " + p.phone.substr(7) : p.phone));
  card.SetLine(10, email);
  card.SetLine(11, "met at the fair in June");
  return card;
}

void MakeFiles(const std::string& cardPath, const std::string& keysPath) {
  std::ofstream cards(cardPath, std::ios::binary);
  std::ofstream keys(keysPath, std::ios::binary);
  int64_t person = 0;
  for (int64_t n = 0; n < kCards; ++n) {
    // Every hundredth card is one of the people before it, spelt another way.
    const bool again = n % 100 == 99;
    const Card card = again ? CardOf(PersonNumber(person - 37), 1 + static_cast<int>(n / 100 % 3))
                            : CardOf(PersonNumber(person++), 0);
    cards.write(card.bytes.data(), norvella::kRecordSize);
    const norvella::CardKeys k = norvella::KeysOfCard(card);
    keys << "n " << k.name << '\n';
    for (const std::string& email : k.emails) keys << "e " << email << '\n';
    for (const std::string& phone : k.phones) keys << "p " << phone << '\n';
  }
  if (!cards || !keys) {
    std::fprintf(stderr, "could not write the bench files\n");
    std::exit(1);
  }
}

}  // namespace

int main() {
  bench::TempFolder folder;
  const std::string cardPath = folder.File("vant.m");
  const std::string keysPath = folder.File("keys.txt");
  std::printf("making %lld cards and their keys...\n", static_cast<long long>(kCards));
  std::fflush(stdout);
  MakeFiles(cardPath, keysPath);
  bench::WarmCache(cardPath);
  bench::WarmCache(keysPath);
  const std::string groups = folder.File("groups.txt");
  const std::string twice = folder.File("twice.txt");
  double ours = 1e9, sort = 1e9, megabytes = 0;
  for (int run = 0; run < kRuns; ++run) {
    const bench::ChildRun program =
        bench::RunChild({NORVELLA_BINARY, "-C", folder.File(""), "duplicates"}, "", "", groups, 0);
    ours = std::min(ours, program.seconds);
    megabytes = program.peakMegabytes;
    sort = std::min(
        sort,
        bench::RunChild({"sh", "-c", "sort \"$1\" | uniq -d", "sh", keysPath}, "", "", twice, 0).seconds);
  }
  // A blank line ends each group.
  std::ifstream in(groups);
  int64_t blocks = 0;
  for (std::string line; std::getline(in, line);) blocks += line.empty() ? 1 : 0;
  std::ifstream inTwice(twice);
  int64_t keysTwice = 0;
  for (std::string line; std::getline(inTwice, line);) ++keysTwice;
  std::printf("%-34s %10s %10s %7s\n", "", "duplicates", "sort|uniq", "ratio");
  std::printf("%-34s %10.3f %10.3f %7.2f\n", "1,000,000 cards, seconds", ours, sort, ours / sort);
  std::printf("groups: %lld (keys met twice: %lld); duplicates' peak memory %.0f MB\n",
              static_cast<long long>(blocks), static_cast<long long>(keysTwice), megabytes);
  std::printf("goal (duplicates <= 3 x sort|uniq -d): %s\n", ours <= 3 * sort ? "met" : "NOT met");

  // The review's count of look-alikes, one scan of the file for the card on review.
  norvella::CardFile file;
  file.Open(cardPath);
  Card first;
  file.Read(100, first);
  double review = 1e9;
  int64_t alike = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    alike = norvella::CountLookingLike(
        [&file](int64_t from, int64_t count, char* buffer) { return file.ReadBlock(from, count, buffer); },
        file.Count(), 100, first);
    review = std::min(review, bench::SecondsSince(start));
  }
  file.Close();
  std::printf("the review's count for record 100 (%lld alike): %.3f s\n", static_cast<long long>(alike),
              review);
  return 0;
}
