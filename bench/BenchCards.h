// The cards the benchmarks make: address-book cards of names, streets, towns (one with a
// letter beyond ASCII), telephone numbers and notes, some lines blank, one card in a
// hundred deleted. The same seed gives the same cards.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "storage/Card.h"

namespace bench {

using norvella::Card;

// Address-book cards: names, streets, towns, telephone numbers and notes, some lines
// blank, one card in a hundred deleted.
class CardMaker {
 public:
  Card Next() {
    Card card;
    if (Pick(100) == 0) {
      card.SetLine(1, "Deleted");
    } else {
      card.SetLine(1, Word(kFirst) + " " + Word(kLast));
    }
    card.SetLine(2, std::to_string(1 + Pick(9999)) + " " + Word(kLast) + " " + Word(kStreet));
    card.SetLine(3, Word(kTown) + ", " + Word(kState) + " " + Digits(5));
    card.SetLine(4, "(" + Digits(3) + ") " + Digits(3) + "-" + Digits(4));
    if (Pick(2) == 0) card.SetLine(5, Word(kFirst) + " " + Word(kLast) + " & Co.");
    for (int n = 9; n <= 16; ++n) {
      if (Pick(3) == 0) continue;
      std::string line;
      while (line.size() < 30) line += Word(kNote) + " ";
      card.SetLine(n, line);
    }
    return card;
  }

 private:
  using Words = std::vector<std::string>;
  inline static const Words kFirst = {"Anna",  "Bert",  "Carla", "David",  "Emma",  "Frank", "Greta",
                                      "Henry", "Irene", "James", "Karen",  "Louis", "Maria", "Nora",
                                      "Oscar", "Paula", "Rosa",  "Samuel", "Tina",  "Victor"};
  inline static const Words kLast = {"Smith",  "Miller", "Baker",  "Carter", "Fisher", "Hughes", "Jordan",
                                     "Keller", "Lawson", "Morgan", "Nolan",  "Owens",  "Parker", "Reed",
                                     "Stone",  "Turner", "Walsh",  "Young",  "Brooks", "Dalton"};
  inline static const Words kStreet = {"Street", "Road", "Avenue", "Lane", "Drive", "Court", "Place"};
  inline static const Words kTown = {"Springfield", "Riverton", "Lakewood", "Fairview",   "Milford",
                                     "Ashland",     "Clayton",  "Dover",    "Georgetown", "Z\x81rich"};
  inline static const Words kState = {"OH", "PA", "NY", "IL", "TX", "CA", "WA", "MA"};
  inline static const Words kNote = {"met",     "at",      "the",   "fair", "owes",     "call",  "after",
                                     "five",    "prefers", "mail",  "new",  "address",  "since", "June",
                                     "invoice", "paid",    "order", "sent", "birthday", "in",    "March"};

  int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  const std::string& Word(const Words& words) { return words[Pick(static_cast<int>(words.size()))]; }
  std::string Digits(int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + Pick(10));
    return digits;
  }

  std::mt19937 random_{1991};
};

// A card file of `count` such cards at `path`; with `keysPath`, FRONT line 1 of every card
// as well, one per line, for the sort tool.
inline void MakeCardFile(const std::string& path, int64_t count, const std::string& keysPath = "") {
  std::ofstream cards(path, std::ios::binary);
  std::ofstream keys;
  if (!keysPath.empty()) keys.open(keysPath, std::ios::binary);
  CardMaker maker;
  for (int64_t n = 0; n < count; ++n) {
    const Card card = maker.Next();
    cards.write(card.bytes.data(), norvella::kRecordSize);
    if (!keysPath.empty()) keys.write(card.Line(1).data(), norvella::kLineLength).put('\n');
  }
  if (!cards || (!keysPath.empty() && !keys)) {
    std::fprintf(stderr, "could not write the bench files\n");
    std::exit(1);
  }
}

}  // namespace bench
