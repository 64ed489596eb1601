// The cost of the rollback journal on an interactive save: a card rewritten in its own
// record, and a new card saved into a freed record (the card, then the free-slot list),
// each timed through SaveCard, which writes, syncs and removes the journal around the
// change, beside the same writes made without it (CardFile::Write, FreeSlots::Pop).
// A card file of 1,000 cards in a temporary folder on the disk the tests use; medians of
// 200 saves, each durable on disk. Goal: the journal adds under 1 ms per save.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "storage/CardSaving.h"

namespace {

using bench::Median;
using bench::SecondsSince;
using bench::TempFolder;
using norvella::Card;
using norvella::Storage;
using norvella::Target;

constexpr int kSaves = 200;
constexpr int kCards = 1000;

Card Numbered(int k) {
  Card card;
  card.SetLine(1, "card " + std::to_string(k));
  return card;
}

void MakeFiles(const TempFolder& folder, int freed) {
  std::string bytes;
  for (int k = 1; k <= kCards; ++k) {
    Card card = Numbered(k);
    if (k <= freed) card.SetLine(1, norvella::kDeletedLine);
    bytes.append(card.bytes.data(), norvella::kRecordSize);
  }
  std::string list;
  for (int k = 1; k <= freed; ++k) {
    list += ' ';
    list += std::to_string(k);
    list += " \r\n";
  }
  std::FILE* cards = std::fopen(folder.File("vant.m").c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), cards);
  std::fclose(cards);
  std::FILE* slots = std::fopen(folder.File("vant.d").c_str(), "wb");
  std::fwrite(list.data(), 1, list.size(), slots);
  std::fclose(slots);
}

void Open(Storage& state, const TempFolder& folder) {
  state.cardFile.Open(folder.File("vant.m"));
  state.freeSlots.Load(folder.File("vant.d"), state.cardFile);
}

double Milliseconds(const std::vector<double>& seconds) {
  return Median(seconds) * 1000.0;
}

}  // namespace

int main() {
  std::vector<double> editPlain, editJournal, reusePlain, reuseJournal;
  {
    TempFolder folder;
    MakeFiles(folder, 0);
    Storage state;
    Open(state, folder);
    for (int k = 0; k < kSaves; ++k) {
      const int64_t record = 1 + k % kCards;
      auto start = std::chrono::steady_clock::now();
      state.cardFile.Write(record, Numbered(k));
      editPlain.push_back(SecondsSince(start));

      const Card edited = Numbered(k + 1);
      start = std::chrono::steady_clock::now();
      norvella::SaveCard(state, edited, Target::Over(record));
      editJournal.push_back(SecondsSince(start));
    }
  }
  {
    // Two folders with the same freed records, one saved into plainly, one through SaveCard.
    TempFolder plainFolder, journalFolder;
    MakeFiles(plainFolder, kSaves);
    MakeFiles(journalFolder, kSaves);
    Storage plain, journaled;
    Open(plain, plainFolder);
    Open(journaled, journalFolder);
    for (int k = 0; k < kSaves; ++k) {
      auto start = std::chrono::steady_clock::now();
      plain.cardFile.Write(plain.freeSlots.Top(), Numbered(k));
      plain.freeSlots.Pop();
      reusePlain.push_back(SecondsSince(start));

      const Card card = Numbered(k);
      start = std::chrono::steady_clock::now();
      norvella::SaveCard(journaled, card, Target::NewCard());
      reuseJournal.push_back(SecondsSince(start));
    }
  }
  std::printf("save, median of %d, card file of %d cards:\n", kSaves, kCards);
  std::printf("  an edit in its own record   %.3f ms with the journal, %.3f ms without (+%.3f ms)\n",
              Milliseconds(editJournal), Milliseconds(editPlain),
              Milliseconds(editJournal) - Milliseconds(editPlain));
  std::printf("  a new card in a freed record %.3f ms with the journal, %.3f ms without (+%.3f ms)\n",
              Milliseconds(reuseJournal), Milliseconds(reusePlain),
              Milliseconds(reuseJournal) - Milliseconds(reusePlain));
  return 0;
}
