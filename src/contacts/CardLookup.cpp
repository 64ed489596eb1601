// A tab or a line end can never come from a card line: codes below 32 are written as
// their code page 437 pictures, so the query's columns stay where the mail program
// looks for them whatever a record holds.
#include "contacts/CardLookup.h"

#include "base/Cp437.h"
#include "contacts/EmailAddresses.h"
#include "storage/CardFileReader.h"

namespace norvella {

namespace {

std::string TrimmedUtf8(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return Cp437TextToUtf8(line);
}

}  // namespace

int64_t ForEachCardHolding(const std::string& cardPath, std::string_view text, Matching matching,
                           const std::function<void(int64_t record, const Card& card)>& found,
                           std::string* recoveryNote) {
  const CardFileReader file(cardPath);
  if (recoveryNote) *recoveryNote = file.recoveryNote();
  CardScan scan(
      [&file](int64_t first, int64_t count, char* buffer) { return file.ReadBlock(first, count, buffer); },
      text, matching, file.Count());
  Card card;
  int64_t hits = 0;
  for (int64_t hit = scan.Find(1, card); hit != 0; hit = scan.Find(hit + 1, card)) {
    ++hits;
    found(hit, card);
  }
  return hits;
}

std::string QueryLines(const Card& card) {
  std::string lines;
  const std::string name = TrimmedUtf8(card.Line(1));
  const std::string second = TrimmedUtf8(card.Line(2));
  for (const std::string& address : EmailAddressesOf(card)) {
    lines += address + '\t' + name + '\t' + second + '\n';
  }
  return lines;
}

}  // namespace norvella
